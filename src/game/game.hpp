// Start-up, the two screens, choosing a cat, and one pass of the main loop.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "animation.hpp"
#include "coin.hpp"
#include "facts.hpp"
#include "game_state.hpp"
#include "input.hpp"
#include "scene.hpp"
#include "spritesheet.hpp"

// ---- the art: the game's facts (facts.hpp) as the cuts of its sheets ----

// How a cell of a grid of the facts is cut: keyed black, untrimmed.
constexpr FrameCut frame_cut(const SheetGrid& grid, SheetCell cell = {0, 1})
{
    return {.frame = cell.column,
            .scale = grid.scale,
            .frames_right = grid.columns,
            .frames_down = grid.rows,
            .row = cell.row};
}
inline constexpr FrameCut back_button_cut = frame_cut(button_grid, back_button_cell);
inline constexpr FrameCut coin_cut = frame_cut(coin_grid);  // frame k: column k
inline constexpr FrameCut cat_cut = frame_cut(cat_grid);

// Where a frame lies on a cat's sheet.
SheetCell cat_cell(const CatFrame& frame);

// ---- start-up and the screens ----------------------------------------------------

// Opens the font and reads and prepares every start-up picture, in the order
// of startup_files (facts.hpp), from "graphics/" under the working directory,
// or where the working directory has none, from the graphics folder beside
// the program (graphics_folder.hpp); so do the cats' sheets. The first file
// that fails ends start-up with a Failure naming it. Needs the window's pixel
// layout. Every picture of the game, the chosen cats' frames too, is taken
// from one budget of `budget_bytes`, which the start-up pictures hold.
GameState start_up(Uint32 screen_format, std::uint64_t budget_bytes = picture_budget_bytes);

// Reads "graphics/<filename>" and cuts the cat's frames (cat_frames), taking the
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
