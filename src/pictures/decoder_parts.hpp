// What the PNG and the JPEG decoders (png_decoder.cpp, jpeg_decoder.cpp)
// share, and what decode_picture (picture_decoder.cpp) asks of them: inside
// the pictures library only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>

#include "budget.hpp"
#include "picture_decoder.hpp"

namespace decoding {

// The reason a picture of w x h pixels is refused, or "" when it may be made.
std::string size_refusal(std::uint64_t w, std::uint64_t h);

// What a picture of w x h pixels takes: 4 bytes a pixel, and SDL's rows of
// 32-bit pixels need no padding.
inline std::uint64_t pixel_bytes(std::uint64_t w, std::uint64_t h) { return w * h * 4; }

// Takes the pixels of a picture of w x h from the decoding's budget: "" and
// `charge` set, or why not.
std::string charge_pixels(PictureBudget& budget, const std::string& path, std::uint64_t w,
                          std::uint64_t h, Charge& charge);

// The byte order in memory of the surface's pixels, when a decoder can write
// it directly: R G B and then alpha (or a spare byte), or B G R and then it.
enum class ByteOrder { rgba, bgra, other };

// Where a decoder writes: a layout it can write directly, and that layout's
// byte order. A layout it cannot write is made from R G B A afterwards.
struct Output {
    Uint32 format;
    ByteOrder order;
};

Output output_for(Uint32 format);

// A surface of w x h pixels for the decoder to write, in `output`'s layout;
// null with `refusal` set when SDL cannot make it.
SDL_Surface* make_surface(std::uint32_t w, std::uint32_t h, const Output& output,
                          std::string& refusal);

// Throws Failure("cannot decode <path>: <reason>"): the decoder's own
// refusal, else the library's message, else `no_message`.
[[noreturn]] void fail_decoding(const std::string& path, const std::string& refusal,
                                const char* library_message, const char* no_message);

// True when the decoder is to stop now, from inside the library (where no
// exception may pass): `stopped` when a stop was requested, else `refusal`
// says why the time is up.
bool interrupted(const PictureBudget& budget, bool& stopped, std::string& refusal);

// Whether the bytes start as a PNG file does (its signature), or as a JPEG
// file does (its start of image and a marker).
bool is_png(std::span<const unsigned char> bytes);
bool is_jpeg(std::span<const unsigned char> bytes);

// The decoders. Each checks the size against the bounds before any pixel
// is made and takes the pixels (and libjpeg's work) from `budget`; each
// throws Failure("cannot decode <path>: <reason>"). The pixels come out in
// a layout the decoder writes directly, which may not be the one wanted.
DecodedPicture decode_png(std::span<const unsigned char> bytes, PictureLayouts layouts,
                          const std::string& path, PictureBudget& budget);
DecodedPicture decode_jpeg(std::span<const unsigned char> bytes, PictureLayouts layouts,
                           const std::string& path, PictureBudget& budget);

}  // namespace decoding
