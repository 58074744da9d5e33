// The play values: everything the play rules keep from one pass to the next.
// Plain values only: nothing here knows of pictures, windows or SDL.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "facts.hpp"  // screen_width, screen_height: the field the cat walks on
#include "rect.hpp"

// Which keypad keys 1 to 9 are held, taken once per play step.
struct KeySnapshot {
    std::array<bool, 10> keypad{};  // index = key digit; index 0 unused

    [[nodiscard]] bool held(int digit) const { return keypad.at(static_cast<std::size_t>(digit)); }
    static KeySnapshot with(std::initializer_list<int> digits);
};

// The eight walk directions, counter-clockwise on screen from down-left; the
// value is also the index of the direction's walk cycle.
enum class Direction : int {
    down_left = 0,
    down = 1,
    down_right = 2,
    right = 3,
    up_right = 4,
    up = 5,
    up_left = 6,
    left = 7,
};

struct PlayState {
    // The play screen shows; otherwise the selection screen.
    bool game_active = false;
    // Coins collected since the game started.
    int score = 0;
    // The one count of the cat's walk, sit and play animations.
    int animation_ticks = 0;
    // The count of the coin's spin.
    int coin_ticks = 0;
    // Whose walk cycle shows.
    Direction direction = Direction::down_left;
    // A walk cycle runs.
    bool walking = true;
    // The play animation runs, or keypad 5 has just asked for it.
    bool playing = false;
    // A play ran to its end and the cat has not sat since.
    bool played = false;
    // Where the chosen cat is; each choice puts it at its start.
    Rect cat_rect;
    // Where the coin lies.
    Rect coin_rect;
};
