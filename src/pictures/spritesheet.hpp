// Cuts single frames out of a sheet laid out as a grid of equal cells.
#pragma once

#include <SDL.h>

#include <optional>

#include "image.hpp"
#include "sdl_handles.hpp"

// Which cell to cut and how. Columns count from 0 at the left, rows from 1 at
// the top; `row` can be given on its own with designated initialisers:
//   sheet.get_img({.frame = 2, .scale = 3, .frames_right = 6, .frames_down = 3, .row = 2})
struct FrameCut {
    int frame = 0;
    int scale = 1;
    int frames_right = 1;
    int frames_down = 1;
    std::optional<Color> color = black;  // colour key of the frame; nullopt: none
    int pixel_to_remove = 0;             // columns trimmed off each side of the cell
    int row = 1;
};

class SpriteSheet {
public:
    // Takes the sheet's pixels, which it only reads, and their charge on a
    // budget (required, as for every picture: std::logic_error for an empty
    // one), which the frames are taken from too. `screen_format` is the
    // window's layout: frames are made in its alpha version, ready to draw.
    SpriteSheet(SurfacePtr sheet, Uint32 screen_format, Charge charge);

    // A new, fully opaque frame of (cell width - 2 * trim) * scale by
    // cell height * scale pixels, keyed with `color` when one is given.
    // Failure ("cannot cut <file>: ..." or "cannot resize <file>: ...") when
    // the sheet's budget has not that much left.
    // Parts of the cell outside the sheet stay black; odd arguments (no
    // columns, a trim of half the cell, a scale below 1) give an empty frame.
    [[nodiscard]] Image get_img(const FrameCut& cut) const;

    // The size of the frame that get_img(cut) makes, computed without making it.
    [[nodiscard]] Size frame_size(const FrameCut& cut) const;

    const int width;  // the sheet's
    const int height;

private:
    SurfacePtr sheet_;
    Uint32 screen_format_;
    Charge charge_;
};
