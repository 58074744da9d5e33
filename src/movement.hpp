// The movement step: wrap-around at the window's edges, then the keypad.
#pragma once

#include "game_state.hpp"

// Directions, counter-clockwise on screen from down-left.
enum Direction : int {
    down_left = 0,
    down = 1,
    down_right = 2,
    right = 3,
    up_right = 4,
    up = 5,
    up_left = 6,
    left = 7,
};

void move_cat(GameState& state, const KeySnapshot& pressed);
