// The movement step: wrap-around at the window's edges, then the keypad.
#pragma once

#include "play_state.hpp"

inline constexpr int cat_speed = 4;  // pixels a pass along each axis a key moves the cat

void move_cat(PlayState& state, const KeySnapshot& pressed);
