// The movement step: wrap-around at the window's edges, then the keypad.
#pragma once

#include "game_state.hpp"

void move_cat(GameState& state, const KeySnapshot& pressed);
