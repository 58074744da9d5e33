// Start-up, the two screens, choosing a cat, and one pass of the main loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "game_state.hpp"
#include "spritesheet.hpp"

inline constexpr const char* window_title = "tavro";
inline constexpr int frame_rate = 60;
inline constexpr int font_size = 90;

// How frames are cut from their sheets (the frame and row of each cut are
// set where it is made).
inline constexpr FrameCut back_button_cut{
    .frame = 2, .scale = 3, .frames_right = 6, .frames_down = 3, .row = 2};
inline constexpr int coin_frames = 9;  // one a column, from the left
inline constexpr FrameCut coin_cut{.scale = 2, .frames_right = coin_frames};
inline constexpr FrameCut cat_cut{.scale = 5, .frames_right = 4, .frames_down = 21};
// Where a cat's frames lie on its sheet, rows counted from 1: the sit frames
// from row 5 on, one row of walk frames for each direction from row 7 on,
// the play frames from row 17 on, each run row after row, four to a row.
inline constexpr int sit_first_row = 5;
inline constexpr int sit_frames = 6;
inline constexpr int walk_first_row = 7;
inline constexpr int walk_directions = 8;
inline constexpr int walk_frames = 4;
inline constexpr int play_first_row = 17;
inline constexpr int play_frames = 20;
inline constexpr int cat_frames = sit_frames + walk_directions * walk_frames + play_frames;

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
