#include "coin.hpp"

namespace {

// Where a collected coin may reappear: its centre, limits included.
constexpr int min_x = 50;
constexpr int max_x = 1100;
constexpr int min_y = 50;
constexpr int max_y = 700;

}  // namespace

int update_coin(PlayState& state, const RandomSource& random)
{
    if (state.coin_ticks >= coin_spin_ticks) {
        state.coin_ticks = 0;
    }
    state.coin_ticks += 1;

    if (state.cat_rect.overlaps(state.coin_rect)) {
        state.score += 1;
        const int x = random(min_x, max_x);
        const int y = random(min_y, max_y);
        state.coin_rect.set_center({x, y});
    }
    return state.coin_ticks / ticks_per_coin_frame;
}
