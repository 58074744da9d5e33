// One pass's input taken from SDL: the events queued since the last pass,
// the mouse position and the keypad keys held.
#pragma once

#include <SDL.h>

#include <span>

#include "input.hpp"
#include "play_state.hpp"
#include "rect.hpp"

// How many presses an event counts for: one per mouse button, one per step
// of the vertical wheel up to max_presses_per_wheel_event (bounds.hpp), none
// for anything else.
int presses_in(const SDL_Event& event);

// Which keypad keys SDL's keyboard state holds. Scancodes name the physical
// keys, so NumLock makes no difference.
KeySnapshot held_keypad_keys(const Uint8* keyboard);

// The input of a batch of events, oldest first: the presses up to the first
// close request (nothing after one counts), with the mouse and keypad as
// they are after the batch.
Input input_of(std::span<const SDL_Event> batch, Point mouse, const KeySnapshot& keypad);

struct Batch {
    Input input;
    // The window lost what it showed (present.hpp): the next frame is drawn whole.
    bool lost_frame = false;
};

// One batch: SDL pumped once, then everything queued taken, the wheel and
// the pointer as each platform reads them (per_platform.hpp).
Batch take_batch();
