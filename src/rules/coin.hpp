// The coin step: spin, pickup and a new random place.
#pragma once

#include <random>

#include "game_state.hpp"

inline constexpr int coin_spin_ticks = 89;

void update_coin(GameState& state, std::mt19937& random, SDL_Surface& screen);
