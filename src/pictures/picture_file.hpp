// Reading a picture file of graphics/ (PNG or JPEG, untrusted like every
// file there) into pixels or into a picture ready to draw.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "budget.hpp"
#include "image.hpp"
#include "picture_decoder.hpp"
#include "sdl_handles.hpp"

// The file's pixels in the alpha layout of `screen_format` or, for a picture
// without transparency, in `screen_format` itself: the same colours, drawn
// alike, and nothing to convert later. The file's bytes while it is read,
// the decoder's work and the pixels are taken from `budget`, the pixels'
// charge given with them. Throws Failure naming the file.
DecodedPicture read_pixels(const std::string& path, Uint32 screen_format, PictureBudget& budget);

// The same made a picture, keyed with `key` when one is given.
Image read_picture(const std::string& path, Uint32 screen_format, PictureBudget& budget,
                   std::optional<Color> key = std::nullopt);
