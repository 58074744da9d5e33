// Turning the bytes of a PNG or JPEG file into pixels, with libpng and
// libjpeg-turbo and our own handlers for what they report.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "budget.hpp"
#include "sdl_handles.hpp"

// Generous for a 1276 x 740 game, and small enough that one decoded picture
// (64 MiB of pixels at most) leaves room for everything else.
inline constexpr std::uint32_t max_picture_side = 16384;
inline constexpr std::uint64_t max_picture_pixels = 16 * 1024 * 1024;

// A JPEG decodes scan by scan, and each scan goes over every block of the
// components it holds, so a file of a hundred kilobytes can make the decoder
// go over the picture thousands of times. Real progressive files have about
// ten scans (libjpeg's own script writes 10 for a colour picture and 6 for a
// grey one; a sequential file has at most one a component): ten times that
// leaves room for any encoder's script. A scan may hold several components,
// so the blocks of 8 x 8 pixels that the scans go over are bounded too: at
// most as many as that many scans over a component of the largest picture
// (about a second here, for the most a file can ask).
inline constexpr int max_jpeg_scans = 100;
inline constexpr std::uint64_t max_jpeg_scan_blocks = max_jpeg_scans * (max_picture_pixels / 64);
// Arithmetic-coded data decodes about seventeen times slower than
// Huffman-coded data (7 MB a second here, against 120): a file at the bound
// of every file would take over four seconds on its own, one of 8 MiB about one.
inline constexpr std::size_t max_arithmetic_jpeg_bytes = 8 * 1024 * 1024;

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
// surface of one of `layouts`. The size is checked against the bounds above
// before any pixel is made, and a JPEG's scans against the bounds above as
// they come. A decoder's error, and any warning of libjpeg's (a picture that
// ends early, damaged data), is a failure:
// Failure("cannot decode <path>: <reason>"). Nothing is printed.
// The pixels, and libjpeg's work while it decodes, are taken from `budget`
// before they are made; a picture they do not fit is refused the same way.
DecodedPicture decode_picture(std::span<const unsigned char> bytes, const std::string& path,
                              PictureLayouts layouts, PictureBudget& budget);
