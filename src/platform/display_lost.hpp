// What the game says when the display goes away under it.
#pragma once

#include <SDL.h>

#include <string>

// "NAME=value", or "NAME unset": how the game's lines name a display.
std::string environment_entry(const char* name);

// Under X11, from now on a lost connection to the X server ends the game with
// one line of its own on stderr and exit status 1, instead of Xlib's lines.
// Does nothing under other video drivers. Call once the window is open.
void report_a_lost_display();

// SDL's Wayland driver asks the game to close when the compositor goes away,
// as a player's close request does: call this on every close request. Throws
// Failure when the window's Wayland connection has failed. Does nothing under
// other video drivers (X11's loss never gets this far).
void check_display_on_close(SDL_Window& window);
