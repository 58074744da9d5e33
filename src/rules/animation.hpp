// The animation step: walk, sit and play share one tick counter, `e`.
#pragma once

#include "game_state.hpp"

inline constexpr int ticks_per_frame = 10;
inline constexpr int after_play_sit = 59;  // shows the last, resting sit frame

// Advances the animation by one tick and draws one frame of the cat at `rect`.
void animate_cat(GameState& state, SDL_Surface& screen);
