#include "coin.hpp"

namespace {

// Where a collected coin may reappear: its centre, limits included.
constexpr int min_x = 50;
constexpr int max_x = 1100;
constexpr int min_y = 50;
constexpr int max_y = 700;

}  // namespace

int update_coin(PlayState& s, const RandomSource& random)
{
    if (s.coin_ticks >= coin_spin_ticks) {
        s.coin_ticks = 0;
    }
    s.coin_ticks += 1;

    if (s.cat_rect.overlaps(s.coin_rect)) {
        s.score += 1;
        const int x = random(min_x, max_x);
        const int y = random(min_y, max_y);
        s.coin_rect.set_center({x, y});
    }
    return s.coin_ticks / ticks_per_coin_frame;
}
