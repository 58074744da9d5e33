#include "coin.hpp"

namespace {

constexpr int ticks_per_coin_frame = 10;

// Where a collected coin may reappear: its centre, limits included.
constexpr int min_x = 50;
constexpr int max_x = 1100;
constexpr int min_y = 50;
constexpr int max_y = 700;

}  // namespace

void update_coin(GameState& s, std::mt19937& random, SDL_Surface& screen)
{
    if (s.j >= coin_spin_ticks) {
        s.j = 0;
    }
    s.j += 1;

    if (s.rect.overlaps(s.coin_rec)) {
        s.score += 1;
        // x is drawn before y.
        const int x = std::uniform_int_distribution<int>(min_x, max_x)(random);
        const int y = std::uniform_int_distribution<int>(min_y, max_y)(random);
        s.coin_rec.set_center({x, y});
    }

    s.coins.at(static_cast<std::size_t>(s.j / ticks_per_coin_frame))
        .draw(screen, {s.coin_rec.x, s.coin_rec.y});
}
