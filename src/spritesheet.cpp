#include "spritesheet.hpp"

#include <algorithm>

SpriteSheet::SpriteSheet(const Image& image, Uint32 screen_format)
    : sheet(image), x(image.width()), y(image.height()), screen_format_(screen_format)
{
}

Image SpriteSheet::get_img(const FrameCut& cut) const
{
    const int width = cut.frames_right >= 1 ? x / cut.frames_right : 0;
    const int height = cut.frames_down >= 1 ? y / cut.frames_down : 0;
    const int trim = std::max(cut.pixel_to_remove, 0);
    const int canvas_w = std::max(width - 2 * trim, 0);
    const int scale = std::max(cut.scale, 0);

    Image canvas = Image::black_image({canvas_w, height}, screen_format_);
    if (canvas_w > 0 && height > 0) {
        // SDL clips the source rectangle to the sheet and moves the target
        // with it, so nothing outside the trimmed cell or the sheet is read.
        SDL_Rect cell{cut.frame * width + trim, (cut.row - 1) * height, canvas_w, height};
        SDL_Rect at{0, 0, 0, 0};
        if (SDL_BlitSurface(sheet.surface(), &cell, canvas.surface(), &at) < 0) {
            throw Failure(std::string("cannot cut a frame: ") + SDL_GetError());
        }
        canvas.make_opaque();
    }

    Image frame = canvas.resized({canvas_w * scale, height * scale});
    frame.set_color_key(cut.color);
    frame.prepare_for_drawing();
    return frame;
}
