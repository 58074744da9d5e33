// The coin step: spin, pickup and a new random place.
#pragma once

#include <functional>

#include "play_state.hpp"

// coin_frames, the frames of the coin's turn, is one of the game's facts (facts.hpp).
inline constexpr int ticks_per_coin_frame = 10;
inline constexpr int coin_spin_ticks = ticks_per_coin_frame * coin_frames - 1;  // one turn

// A uniform whole number from low to high, both included: the game's source
// of chance, never given a fixed seed.
using RandomSource = std::function<int(int low, int high)>;

// Advances the spin; when the cat's rectangle overlaps the coin's, adds a
// point and moves the coin to a random centre (x drawn first, then y).
// Says which frame of the coin's turn shows at its rectangle.
int update_coin(PlayState& state, const RandomSource& random);
