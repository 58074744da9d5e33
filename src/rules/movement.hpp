// The movement step: wrap-around at the window's edges, then the keypad.
#pragma once

#include "play_state.hpp"

// cat_speed, the pixels a pass along each axis that a key moves the cat, is
// one of the game's facts (facts.hpp).

void move_cat(PlayState& state, const KeySnapshot& pressed);
