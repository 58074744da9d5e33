// Start-up, the two screens, choosing a cat, and one pass of the main loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "game_state.hpp"

inline constexpr int frame_rate = 60;
inline constexpr int font_size = 90;

// The most that the frames cut from one sheet may take (a cat's 58 frames of
// 160 x 160 take 6 MB).
inline constexpr std::uint64_t max_frames_bytes = 64 * 1024 * 1024;

// Where things stand in the window.
inline constexpr Point tavro_pic_center{600, 550};
inline constexpr Point maus_pic_center{400, 620};
inline constexpr Point clown_pic_center{800, 600};
inline constexpr Point button_top_left{20, 20};
inline constexpr Point coin_start{200, 400};
inline constexpr Point cat_start{400, 300};
inline constexpr Point score_place{700, 30};

// Opens the font and reads and prepares every start-up picture, in this order,
// from "graphics/" under the working directory. The first file that fails
// ends start-up with a Failure naming it. Needs the window's pixel layout.
GameState start_up(Uint32 screen_format);

// Every character the score text can hold.
inline constexpr const char* score_characters = "score: 0123456789";

// Reads "graphics/<filename>" and cuts the cat's 58 frames.
CatSprites create_cat(const std::string& filename, Uint32 screen_format);

// Selection screen.
void selection_press(GameState& state, Point mouse);
void draw_selection(const GameState& state, SDL_Surface& screen);

// Play screen.
void play_press(GameState& state, Point mouse);
void play_step(GameState& state, const KeySnapshot& pressed, std::mt19937& random,
               SDL_Surface& screen);
std::string score_text(int score);

// How many presses an event counts for: one per mouse button, one per step
// of the vertical wheel, none for anything else.
int presses_in(const SDL_Event& event);

enum class PassEnd { keep_running, close_requested };

// One pass without the frame clock: handles the batch oldest first, then runs
// whichever screen is active. `mouse` and `pressed` are the mouse position
// and keypad state after the batch. A close request ends the pass at once.
PassEnd run_pass(GameState& state, std::span<const SDL_Event> events, Point mouse,
                 const KeySnapshot& pressed, std::mt19937& random, SDL_Surface& screen);
