// What the desktop (Linux and Windows) and the browser do differently. Each
// is declared here once and defined once for each in a folder of its own,
// which CMake picks: desktop/ or web/, and for the report on Windows,
// windows/report.cpp in place of report.cpp. Nothing else of the game tells
// the platforms apart.
#pragma once

#include <SDL.h>

#include <exception>
#include <functional>

#include "rect.hpp"

// One pass of the main loop: false once the game is over. `shown` is false
// for a pass that another follows in the same display frame (in the browser,
// below the game's rate): nobody would see its frame, so it is not drawn.
using Pass = std::function<bool(bool shown)>;

// Runs the game called `name`: start() starts it and gives its pass, which
// then runs `rate` times a second until it says the game is over. Whatever
// fails, in start-up or in a pass, ends the game: report_failure says why,
// once, and the exit status is 1. On the desktop it returns when the game is
// over (0 when the player closed it); in the browser, where the page runs
// the loop, it returns once the game has started, and the loop goes on.
int run_game(const char* name, const std::function<Pass()>& start, int rate);

// The failure's one line on stderr, "<name>: <what failed>"; on Windows also
// in a message box when nobody reads stderr (a program started from Explorer).
void report_failure(const char* name, const std::exception& failure);

// SDL's hints about input, set before SDL starts.
void set_input_hints();

// The steps of the vertical wheel in one wheel event, as the game counts them.
int wheel_steps(const SDL_MouseWheelEvent& wheel);

// The mouse position in window pixels, given SDL's.
Point pointer_position(Point sdl_mouse);

// Where the game's back button is, in window pixels: in the browser, for the
// page's own control beside the game that presses it; nothing on the desktop.
void show_back_button(const Rect& button);
