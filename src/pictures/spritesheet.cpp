#include "spritesheet.hpp"

#include <algorithm>

#include "failure.hpp"

SpriteSheet::SpriteSheet(const Image& image, Uint32 screen_format)
    : sheet(image), x(image.width()), y(image.height()), screen_format_(screen_format)
{
}

namespace {

struct Cell {
    int width;  // of the grid's cells
    int height;
    int trim;      // columns off each side
    int canvas_w;  // the trimmed cell's width
    int scale;
};

Cell cell_of(const SpriteSheet& sheet, const FrameCut& cut)
{
    const int width = cut.frames_right >= 1 ? sheet.x / cut.frames_right : 0;
    const int height = cut.frames_down >= 1 ? sheet.y / cut.frames_down : 0;
    const int trim = std::max(cut.pixel_to_remove, 0);
    return {width, height, trim, std::max(width - 2 * trim, 0), std::max(cut.scale, 0)};
}

}  // namespace

Size SpriteSheet::frame_size(const FrameCut& cut) const
{
    const Cell c = cell_of(*this, cut);
    return {c.canvas_w * c.scale, c.height * c.scale};
}

Image SpriteSheet::get_img(const FrameCut& cut) const
{
    const auto [width, height, trim, canvas_w, scale] = cell_of(*this, cut);

    Image canvas = Image::black_image({canvas_w, height}, screen_format_);
    if (canvas_w > 0 && height > 0) {
        // SDL clips the source rectangle to the sheet and moves the target
        // with it, so nothing outside the trimmed cell or the sheet is read.
        SDL_Rect cell{cut.frame * width + trim, (cut.row - 1) * height, canvas_w, height};
        SDL_Rect at{0, 0, 0, 0};
        SDL_ClearError();
        if (SDL_BlitSurface(sheet.surface(), &cell, canvas.surface(), &at) < 0) {
            throw Failure("cannot cut a frame: " + sdl_reason());
        }
        canvas.make_opaque();
    }

    // Keyed and prepared at the cell's size; enlarging keeps both, which is
    // the same as keying and preparing the enlarged frame, only cheaper.
    canvas.set_color_key(cut.color);
    canvas.prepare_for_drawing();
    return canvas.resized({canvas_w * scale, height * scale});
}
