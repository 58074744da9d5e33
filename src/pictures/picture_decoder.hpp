// Turning the bytes of a PNG or JPEG file into pixels, with libpng and
// libjpeg-turbo and our own handlers for what they report.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bounds.hpp"
#include "budget.hpp"
#include "sdl_handles.hpp"

struct DecodedPicture {
    SurfacePtr surface;
    bool opaque = false;  // the file has no transparency: every alpha is 255
    Charge charge;        // the pixels' bytes on the budget they were decoded with
};

// The 32-bit layouts a picture is decoded into: one with an alpha channel,
// and one for pictures without transparency, which may have none (the
// window's own layout, so that such pictures need no conversion at all).
struct PictureLayouts {
    Uint32 with_alpha;
    Uint32 opaque;
};

// Decodes `bytes`, a PNG or a JPEG told apart by its signature, into a new
// surface of one of `layouts`. The size is checked against the bounds of
// bounds.hpp before any pixel is made, and a JPEG's scans against them as
// they come. A decoder's error, and any warning of libjpeg's (a picture that
// ends early, damaged data), is a failure:
// Failure("cannot decode <path>: <reason>"). Nothing is printed.
// The pixels, and libjpeg's work while it decodes, are taken from `budget`
// before they are made; a picture they do not fit is refused the same way.
DecodedPicture decode_picture(std::span<const unsigned char> bytes, const std::string& path,
                              PictureLayouts layouts, PictureBudget& budget);
