// SDL and the window as the game sets them up; the measuring floor
// (bench/floor_loop.cpp) sets them up the same way.
#pragma once

#include <SDL.h>

#include "held_output.hpp"
#include "sdl_handles.hpp"

// Starts SDL's video, events and timer, with the game drawing into the
// window's surface itself through the plain framebuffer where the driver has
// one (see Screen in present.hpp). Throws Failure,
// with what the libraries printed into `held`; SDL_Quit ends it. Hints of
// the caller's own go before it.
void start_sdl(const HeldOutput& held);

// Opens a `width` x `height` window titled `title` on a real display: from
// then on a lost X display ends the program with one line of the game's own,
// and keys are read as held keys, never as text. What the libraries printed
// into `held` until then is quoted by the Failure when it does not open; it
// stays held while the Screen is set up.
WindowPtr open_window(const char* title, int width, int height, const HeldOutput& held);
