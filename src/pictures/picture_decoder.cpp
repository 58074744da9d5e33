#include "picture_decoder.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "decoder_parts.hpp"
#include "failure.hpp"
#include "process.hpp"

namespace decoding {

namespace {

bool starts_with(std::span<const unsigned char> bytes, std::span<const unsigned char> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

ByteOrder byte_order(Uint32 format)
{
    if (format == SDL_PIXELFORMAT_RGBA32 || format == SDL_PIXELFORMAT_XBGR8888) {
        return ByteOrder::rgba;
    }
    if (format == SDL_PIXELFORMAT_BGRA32 || format == SDL_PIXELFORMAT_XRGB8888) {
        return ByteOrder::bgra;
    }
    return ByteOrder::other;
}

}  // namespace

bool is_png(std::span<const unsigned char> bytes)
{
    constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return starts_with(bytes, signature);
}

bool is_jpeg(std::span<const unsigned char> bytes)
{
    constexpr std::array<unsigned char, 3> soi{0xFF, 0xD8, 0xFF};
    return starts_with(bytes, soi);
}

std::string size_refusal(std::uint64_t w, std::uint64_t h)
{
    if (w == 0 || h == 0) {
        return "the picture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    }
    if (w > max_picture_side || h > max_picture_side || w * h > max_picture_pixels) {
        return "the picture is too large (" + std::to_string(w) + " x " + std::to_string(h) +
               " pixels; at most " + std::to_string(max_picture_side) + " a side and " +
               std::to_string(max_picture_pixels) + " in all)";
    }
    return "";
}

std::string charge_pixels(PictureBudget& budget, const std::string& path, std::uint64_t w,
                          std::uint64_t h, Charge& charge)
{
    const std::uint64_t bytes = pixel_bytes(w, h);
    std::string refusal =
        budget.shortfall(bytes, "its " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    if (refusal.empty()) {
        charge = budget.take_if_left(bytes, path);
    }
    return refusal;
}

Output output_for(Uint32 format)
{
    const ByteOrder order = byte_order(format);
    if (order == ByteOrder::other) {
        return {SDL_PIXELFORMAT_RGBA32, ByteOrder::rgba};
    }
    return {format, order};
}

SDL_Surface* make_surface(std::uint32_t w, std::uint32_t h, const Output& output,
                          std::string& refusal)
{
    SDL_ClearError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w),
                                                          static_cast<int>(h), 32, output.format);
    if (surface == nullptr) {
        refusal = "cannot make a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels: " + sdl_reason();
    }
    return surface;
}

void fail_decoding(const std::string& path, const std::string& refusal, const char* library_message,
                   const char* no_message)
{
    const std::string reason = !refusal.empty()             ? refusal
                               : library_message[0] != '\0' ? std::string(library_message)
                                                            : std::string(no_message);
    throw Failure("cannot decode " + path + ": " + reason);
}

bool interrupted(const PictureBudget& budget, bool& stopped, std::string& refusal)
{
    if (stop_requested()) {
        stopped = true;
        return true;
    }
    if (std::string late = budget.overdue(); !late.empty()) {
        refusal = std::move(late);
        return true;
    }
    return false;
}

}  // namespace decoding

DecodedPicture decode_picture(std::span<const unsigned char> bytes, const std::string& path,
                              PictureLayouts layouts, PictureBudget& budget)
{
    using namespace decoding;
    const bool png = is_png(bytes);
    if (!png && !is_jpeg(bytes)) {
        throw Failure("cannot decode " + path + ": not a PNG or JPEG picture");
    }
    DecodedPicture picture =
        png ? decode_png(bytes, layouts, path, budget) : decode_jpeg(bytes, layouts, path, budget);
    const Uint32 wanted = picture.opaque ? layouts.opaque : layouts.with_alpha;
    if (picture.surface->format->format != wanted) {
        Charge charge = picture.charge.another(
            pixel_bytes(std::uint64_t(picture.surface->w), std::uint64_t(picture.surface->h)),
            "decode", "its pixels in the window's layout");
        SDL_ClearError();
        SurfacePtr converted(SDL_ConvertSurfaceFormat(picture.surface.get(), wanted, 0));
        if (!converted) {
            throw Failure("cannot decode " + path + ": " + sdl_reason());
        }
        picture.surface = std::move(converted);
        picture.charge = std::move(charge);
    }
    return picture;
}
