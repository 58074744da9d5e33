#include "spritesheet.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "failure.hpp"

SpriteSheet::SpriteSheet(SurfacePtr sheet, Uint32 screen_format, Charge charge)
    : width(sheet->w), height(sheet->h), sheet_(std::move(sheet)), screen_format_(screen_format),
      charge_(std::move(charge))
{
    require_counted(charge_);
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
    const int width = cut.frames_right >= 1 ? sheet.width / cut.frames_right : 0;
    const int height = cut.frames_down >= 1 ? sheet.height / cut.frames_down : 0;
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

    Charge charge = charge_.another(std::uint64_t{static_cast<std::uint32_t>(canvas_w)} *
                                        static_cast<std::uint32_t>(height) * 4,
                                    "cut",
                                    "a frame of " + std::to_string(canvas_w) + " x " +
                                        std::to_string(height) + " pixels");
    SurfacePtr canvas = black_pixels({canvas_w, height}, screen_format_);
    if (canvas_w > 0 && height > 0) {
        // SDL clips the source rectangle to the sheet and moves the target
        // with it, so nothing outside the trimmed cell or the sheet is read.
        SDL_Rect cell{cut.frame * width + trim, (cut.row - 1) * height, canvas_w, height};
        SDL_Rect at{0, 0, 0, 0};
        SDL_ClearError();
        if (SDL_BlitSurface(sheet_.get(), &cell, canvas.get(), &at) < 0) {
            throw Failure("cannot cut a frame: " + sdl_reason());
        }
        make_opaque(*canvas);
    }

    // Keyed and prepared at the cell's size; enlarging keeps both, which is
    // the same as keying and preparing the enlarged frame, only cheaper.
    const Image frame(std::move(canvas), cut.color, true, std::move(charge));
    return frame.resized({canvas_w * scale, height * scale});
}
