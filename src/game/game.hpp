// Start-up, the two screens, choosing a cat, and one pass of the main loop.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "animation.hpp"
#include "coin.hpp"
#include "game_state.hpp"
#include "input.hpp"
#include "scene.hpp"
#include "spritesheet.hpp"

inline constexpr const char* window_title = "tavro";
inline constexpr int frame_rate = 60;
inline constexpr int font_size = 90;

// ---- the art: which file holds what, how its frames are cut, where it stands ----

// The three cats, in the order the selection screen draws their pictures,
// which is also the order a press is tested in: where two pictures overlap,
// the one drawn underneath wins.
struct Cat {
    const char* picture;  // in graphics/, shown on the selection screen
    const char* sheet;    // in graphics/, the cat's frames, read at every choice
    Point picture_center;
};
inline constexpr std::array<Cat, 3> cats{{
    {"tavro_pic.png", "creme.png", {600, 550}},
    {"maus_pic.png", "mauschen.png", {400, 620}},
    {"clown_pic.png", "clown.png", {800, 600}},
}};
// Start-up reads the three pictures in this order of `cats`, the mouse's first.
inline constexpr std::array<std::size_t, 3> cat_pictures_read_order{1, 0, 2};

inline constexpr const char* buttons_file = "buttons.png";
inline constexpr FrameCut back_button_cut{
    .frame = 2, .scale = 3, .frames_right = 6, .frames_down = 3, .row = 2};
inline constexpr const char* coin_file = "coin.png";
inline constexpr FrameCut coin_cut{.scale = 2, .frames_right = coin_frames};  // frame k: column k

// A cat's sheet: a grid of 4 x 21 cells. The sit frames lie from row 5 on,
// one row of walk frames for each direction from row 7 on, the play frames
// from row 17 on, each run row after row, four to a row.
inline constexpr FrameCut cat_cut{.scale = 5, .frames_right = 4, .frames_down = 21};
inline constexpr int sit_first_row = 5;
inline constexpr int walk_first_row = 7;
inline constexpr int play_first_row = 17;
inline constexpr int cat_frames = sit_frames + walk_directions * walk_frames + play_frames;

// Where a frame lies on a cat's sheet: its column, from 0, and its row, from 1.
struct SheetCell {
    int column;
    int row;
};
SheetCell cat_cell(const CatFrame& frame);

// The most that the frames cut from one sheet may take (a cat's 58 frames of
// 160 x 160 take 6 MB).
inline constexpr std::uint64_t max_frames_bytes = 64 * 1024 * 1024;

// What all pictures together may take: the files while they are read, the
// decoders' work, the pixels, the colour-key runs and the frames. The game
// promises a peak of 256 MB whatever graphics/ holds. Without its pictures it
// takes about 18 MB (code, libraries, the window, the score text), so 192 MiB
// (201 MB) leaves some 37 MB for that and for allocators' slack: with the
// budget all taken the game peaks at about 220 MB. The budget still holds the
// costliest picture a file may hold next to the real art: a 4096 x 4096
// progressive JPEG of 25 MB keeps 96 MiB of coefficients and 64 MiB of pixels
// while it is decoded, 189 MiB with its file and libjpeg's rows. The real
// art takes 20 MiB at its peak: 8 MiB of start-up pictures, a cat's sheet,
// and two cats' frames of 6 MiB (the new ones are cut before the old go).
inline constexpr std::uint64_t picture_budget_bytes = 192 * 1024 * 1024;

// Where things stand in the window.
inline constexpr Point button_top_left{20, 20};
inline constexpr Point coin_start{200, 400};
inline constexpr Point cat_start{400, 300};
inline constexpr Point score_place{700, 30};

// Every character the score text can hold.
inline constexpr const char* score_characters = "score: 0123456789";

// ---- start-up and the screens ----------------------------------------------------

// Opens the font and reads and prepares every start-up picture, in this order,
// from "graphics/" under the working directory, or where the working
// directory has none, from the graphics folder beside the program
// (graphics_folder.hpp); so do the cats' sheets. The first file that fails
// ends start-up with a Failure naming it. Needs the window's pixel layout.
// Every picture of the game, the chosen cats' frames too, is taken from one
// budget of `budget_bytes`, which the start-up pictures hold.
GameState start_up(Uint32 screen_format, std::uint64_t budget_bytes = picture_budget_bytes);

// Reads "graphics/<filename>" and cuts the cat's 58 frames, taking the
// sheet's file and pixels (until the frames are cut) and the frames (for as
// long as they live) from `budget`.
CatSprites create_cat(const std::string& filename, Uint32 screen_format, PictureBudget& budget);

// Selection screen.
void selection_press(GameState& state, Point mouse);
Scene selection_scene(const GameState& state);

// Play screen: a press on the back button, and the play step, which moves,
// turns and animates everything by one tick and says what the window shows.
void play_press(GameState& state, Point mouse);
Scene play_step(GameState& state, const KeySnapshot& pressed, const RandomSource& random);
std::string score_text(int score);

// One pass without the frame clock: hands the input's presses, in turn, to
// whichever screen is active at each, then runs whichever screen is active
// and gives its scene. A close request ends the pass after the presses
// before it, with no scene.
std::optional<Scene> run_pass(GameState& state, const Input& input, const RandomSource& random);
