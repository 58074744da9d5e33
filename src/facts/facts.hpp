// The game's facts: its window, its art (which file holds what, how sheets
// are cut, how many frames each animation has), where things stand, and the
// bounds of what it takes from graphics/ (bounds.hpp). Each once, here, in
// plain C++: the game includes it, and everything else reads it from its
// export, `tavro_reference facts` (or tools/reference/facts.py, which
// compiles the same export where no build is at hand): the tests in every
// language, the art tool, the benchmark and CMake.
//
// A fourth cat is one more entry of `cats` (and its place in
// `cat_pictures_read_order`), and its art: see the README ("Add a cat").
#pragma once

#include <array>
#include <cstddef>

#include "bounds.hpp"
#include "rect.hpp"

// ---- the window -------------------------------------------------------------------
inline constexpr const char* window_title = "tavro";
// The window, which is also the field the cat walks on.
inline constexpr int screen_width = 1276;
inline constexpr int screen_height = 740;
inline constexpr int frame_rate = 60;  // passes a second

// ---- the files of graphics/ -------------------------------------------------------
inline constexpr const char* font_file = "Pixeltype.ttf";  // the score's
inline constexpr int font_size = 90;
inline constexpr const char* score_characters = "score: 0123456789";  // all the text can hold
inline constexpr const char* meadow_file = "grass_with_chicken.jpg";  // the play screen
inline constexpr const char* forest_file = "forst_for_cats.png";      // the selection screen
inline constexpr const char* buttons_file = "buttons.png";
inline constexpr const char* coin_file = "coin.png";

// The cats, in the order the selection screen draws their pictures, which is
// also the order a press is tested in: where two pictures overlap, the one
// drawn underneath wins.
struct Cat {
    const char* name;     // the art tool's name of its coat
    const char* picture;  // in graphics/, shown on the selection screen
    const char* sheet;    // in graphics/, the cat's frames, read at every choice
    Point picture_center;
};
inline constexpr std::array cats{
    Cat{"creme", "tavro_pic.png", "creme.png", {600, 550}},
    Cat{"mauschen", "maus_pic.png", "mauschen.png", {400, 620}},
    Cat{"clown", "clown_pic.png", "clown.png", {800, 600}},
};
// Start-up reads the cats' pictures in this order of `cats`, the mouse's first.
inline constexpr std::array<std::size_t, cats.size()> cat_pictures_read_order{1, 0, 2};

// Every file start-up reads, in the order it reads them.
inline constexpr std::array<const char*, 5 + cats.size()> startup_files = [] {
    std::array<const char*, 5 + cats.size()> files{font_file, meadow_file, forest_file};
    std::size_t n = 3;
    for (const std::size_t k : cat_pictures_read_order) {
        files.at(n++) = cats.at(k).picture;
    }
    files.at(n++) = buttons_file;
    files.at(n) = coin_file;
    return files;
}();

// ---- the frames -------------------------------------------------------------------
inline constexpr int walk_directions = 8;
inline constexpr int walk_frames = 4;  // a cycle, for each direction
inline constexpr int sit_frames = 6;
inline constexpr int play_frames = 20;
inline constexpr int cat_frames = sit_frames + walk_directions * walk_frames + play_frames;
inline constexpr int coin_frames = 9;  // the coin's turn, frame after frame

// A sheet is a grid of equal cells, each cut out and enlarged `scale` times.
struct SheetGrid {
    int columns;
    int rows;
    int scale;
};
// A cell of a grid: its column, from 0, and its row, from 1.
struct SheetCell {
    int column;
    int row;
};

// A cat's sheet: a grid of 4 x 21 cells. The sit frames lie from row 5 on,
// one row of walk frames for each direction from row 7 on, the play frames
// from row 17 on, each run row after row, four to a row.
inline constexpr SheetGrid cat_grid{.columns = 4, .rows = 21, .scale = 5};
inline constexpr int sit_first_row = 5;
inline constexpr int walk_first_row = 7;
inline constexpr int play_first_row = 17;
// Frame k of a run of a cat's frames that starts at the left of `first_row`.
constexpr SheetCell cat_cell_in_run(int first_row, int k)
{
    return {k % cat_grid.columns, first_row + k / cat_grid.columns};
}

inline constexpr SheetGrid button_grid{.columns = 6, .rows = 3, .scale = 3};
inline constexpr SheetCell back_button_cell{.column = 2, .row = 2};
// Frame k of the coin's turn is column k of its one row.
inline constexpr SheetGrid coin_grid{.columns = coin_frames, .rows = 1, .scale = 2};

// ---- where things stand in the window ------------------------------------------------
inline constexpr Point button_top_left{20, 20};
inline constexpr Point coin_start{200, 400};
inline constexpr Point cat_start{400, 300};
inline constexpr Point score_place{700, 30};
inline constexpr int cat_speed = 4;  // pixels a pass along each axis a key moves the cat
