// SDL and the window as the game sets them up; the measuring floor
// (bench/floor_loop.cpp) sets them up the same way.
#pragma once

#include <SDL.h>

#include "sdl_handles.hpp"

// Starts SDL's video, events and timer, with the game drawing into the
// window's surface itself through the plain framebuffer. Throws Failure;
// SDL_Quit ends it. Hints of the caller's own go before it.
void start_sdl();

// Opens a `width` x `height` window titled `title` on a real display: from
// then on a lost display ends the program with one line of the game's own,
// and keys are read as held keys, never as text. Throws Failure.
WindowPtr open_window(const char* title, int width, int height);

// The window's drawing surface. Throws Failure.
SDL_Surface& window_surface(SDL_Window& window);
