#include "movement.hpp"

#include <array>

namespace {

struct KeyMove {
    int key;
    Direction direction;
    int dx;  // in units of cat_speed
    int dy;
};

// Tested in this order; the first held key acts.
constexpr std::array<KeyMove, 8> key_moves{{
    {9, Direction::up_right, +1, -1},
    {8, Direction::up, 0, -1},
    {7, Direction::up_left, -1, -1},
    {6, Direction::right, +1, 0},
    {4, Direction::left, -1, 0},
    {3, Direction::down_right, +1, +1},
    {2, Direction::down, 0, +1},
    {1, Direction::down_left, -1, +1},
}};
constexpr int play_key = 5;

// A cat wholly outside the window goes just outside the opposite edge.
// Strict tests, at most one edge per pass, top and bottom first.
void wrap_around(Rect& r)
{
    if (r.bottom() < 0) {
        r.set_top(screen_height);
    } else if (r.top() > screen_height) {
        r.set_bottom(0);
    } else if (r.left() > screen_width) {
        r.set_right(0);
    } else if (r.right() < 0) {
        r.set_left(screen_width);
    }
}

void apply_keypad(PlayState& state, const KeySnapshot& pressed)
{
    for (const KeyMove& move : key_moves) {
        if (pressed.held(move.key)) {
            state.walking = true;
            state.direction = move.direction;
            state.cat_rect.x += move.dx * cat_speed;
            state.cat_rect.y += move.dy * cat_speed;
            return;
        }
    }
    if (pressed.held(play_key)) {
        state.animation_ticks = 0;
        state.playing = true;
    }
}

}  // namespace

void move_cat(PlayState& state, const KeySnapshot& pressed)
{
    wrap_around(state.cat_rect);
    apply_keypad(state, pressed);
    // A running walk cycle wins over a play request.
    if (state.walking) {
        state.playing = false;
    }
}
