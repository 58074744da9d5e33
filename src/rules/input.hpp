// What one pass of the loop takes from the player: plain values, which the
// platform gathers from the window's events and the keyboard
// (src/platform/event_batch.*) and the game's pass reads (run_pass).
#pragma once

#include "play_state.hpp"
#include "rect.hpp"

struct Input {
    // The player asked to close: the pass ends the game, showing nothing.
    bool quit = false;
    // The presses (mouse buttons, steps of the vertical wheel) that came
    // before the close request, if there is one; each goes to the screen
    // that is active at its turn.
    int presses = 0;
    // Where the mouse is, in window pixels: every press of the pass is there.
    Point mouse;
    // The keypad keys held.
    KeySnapshot keypad;
};
