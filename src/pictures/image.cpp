#include "image.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "failure.hpp"

namespace {

// Runs one of SDL's calls that report a failure by a negative result.
template <typename Call>
void check(const char* what, Call call)
{
    SDL_ClearError();
    if (call() < 0) {
        throw Failure(std::string(what) + ": " + sdl_reason());
    }
}

// Calls run(y, x, w) for each stretch of a row of `s` whose colour is not
// `keyed` (colours compared under `colour`), row by row, left to right.
template <typename OnRun>
void for_each_run(const SDL_Surface& s, Uint32 colour, Uint32 keyed, OnRun run)
{
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(row_of(s, y));
        for (int x = 0; x < s.w;) {
            if ((row[x] & colour) == keyed) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < s.w && (row[x] & colour) != keyed) {
                ++x;
            }
            run(y, start, x - start);
        }
    }
}

}  // namespace

void require_counted(const Charge& charge)
{
    if (!charge.counted()) {
        throw std::logic_error("a picture made without a charge on the picture budget");
    }
}

namespace {

// The identity of the next picture made. The one count that the whole run
// shares, so that no two pictures ever have one identity; 64 bits never run
// out (a picture a nanosecond would take five centuries).
PictureId next_picture_id()
{
    static std::atomic<PictureId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t pixel_bytes(int w, int h) { return std::uint64_t(w) * std::uint64_t(h) * 4; }

// Whether a keyed picture of `size` keeps `count` runs: only when they take
// no more than its pixels, and when the budget of its pixels' `charge` has
// them left (their charge then goes to `runs_charge`).
bool may_keep_runs(std::uint64_t count, Size size, const Charge& charge, Charge& runs_charge)
{
    if (count * sizeof(Run) > pixel_bytes(size.w, size.h)) {
        return false;
    }
    runs_charge = charge.another_if_left(count * sizeof(Run));
    return runs_charge.counted();
}

}  // namespace

Uint32 with_alpha(Uint32 screen_format)
{
    if (SDL_ISPIXELFORMAT_ALPHA(screen_format)) {
        return screen_format;
    }
    int bpp = 0;
    Uint32 r = 0;
    Uint32 g = 0;
    Uint32 b = 0;
    Uint32 a = 0;
    if (SDL_PixelFormatEnumToMasks(screen_format, &bpp, &r, &g, &b, &a) == SDL_TRUE && bpp == 32 &&
        r != 0) {
        const Uint32 format = SDL_MasksToPixelFormatEnum(32, r, g, b, ~(r | g | b));
        if (format != SDL_PIXELFORMAT_UNKNOWN) {
            return format;
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

SurfacePtr black_pixels(Size size, Uint32 screen_format)
{
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    SDL_ClearError();
    SurfacePtr pixels = made(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, with_alpha(screen_format)),
                             "cannot make a picture");
    if (w > 0 && h > 0) {
        check("cannot make a picture black", [&] {
            return SDL_FillRect(pixels.get(), nullptr, SDL_MapRGBA(pixels->format, 0, 0, 0, 255));
        });
    }
    return pixels;
}

void make_opaque(SDL_Surface& pixels)
{
    const Uint32 amask = pixels.format->Amask;
    if (amask == 0 || pixels.format->BytesPerPixel != 4) {
        return;
    }
    for (int y = 0; y < pixels.h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(row_of(pixels, y));
        for (int x = 0; x < pixels.w; ++x) {
            row[x] |= amask;
        }
    }
}

Image::Image(SurfacePtr pixels, std::optional<Color> key, bool opaque, Charge charge)
    : surface_(std::move(pixels)), opaque_(opaque), charge_(std::move(charge))
{
    if (!surface_) {
        return;
    }
    require_counted(charge_);
    id_ = next_picture_id();
    if (key) {
        SDL_Surface* s = surface_.get();
        check("cannot key a picture", [&] {
            return SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, key->r, key->g, key->b));
        });
    }
    prepare();
}

Image::Image(SurfacePtr pixels, bool opaque, std::vector<Run> runs, Charge charge,
             Charge runs_charge)
    : id_(next_picture_id()), surface_(std::move(pixels)), opaque_(opaque),
      charge_(std::move(charge)), runs_(std::move(runs)), runs_charge_(std::move(runs_charge)),
      has_runs_(true)
{
}

Image Image::resized(Size size) const
{
    const SDL_Surface& source = *surface_;
    const int w = std::max(size.w, 0);
    const int h = std::max(size.h, 0);
    Charge charge =
        charge_.another(pixel_bytes(w, h), "resize",
                        "its copy of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    SDL_ClearError();
    SurfacePtr out = made(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, source.format->BitsPerPixel, source.format->format),
        "cannot resize a picture");
    if (source.format->palette != nullptr) {
        check("cannot resize a picture",
              [&] { return SDL_SetSurfacePalette(out.get(), source.format->palette); });
    }
    bool enlarged = false;
    if (w > 0 && h > 0 && source.w > 0 && source.h > 0) {
        enlarged = enlarge_by_whole_factors(source, *out);
        if (!enlarged) {
            // Every pixel copied, no blending, no key: what SDL_BlitScaled
            // does for such a picture.
            check("cannot resize a picture",
                  [&] { return SDL_SoftStretch(sdl_source(source), nullptr, out.get(), nullptr); });
        }
    }
    // The same blending and key as this one.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    check("cannot resize a picture",
          [&] { return SDL_GetSurfaceBlendMode(sdl_source(source), &mode); });
    check("cannot resize a picture", [&] { return SDL_SetSurfaceBlendMode(out.get(), mode); });
    Uint32 key = 0;
    if (SDL_GetColorKey(sdl_source(source), &key) == 0) {
        check("cannot resize a picture", [&] { return SDL_SetColorKey(out.get(), SDL_TRUE, key); });
    }
    Charge runs_charge;
    if (enlarged && has_runs_ &&
        may_keep_runs(runs_.size() * std::uint64_t(h / source.h), {w, h}, charge, runs_charge)) {
        // Each run of a row becomes as many runs, as many times wider.
        const int kx = w / source.w;
        const int ky = h / source.h;
        std::vector<Run> runs;
        runs.reserve(runs_.size() * static_cast<std::size_t>(ky));
        for (const Run& run : runs_) {
            for (int k = 0; k < ky; ++k) {
                runs.push_back({run.y * ky + k, run.x * kx, run.w * kx});
            }
        }
        return {std::move(out), opaque_, std::move(runs), std::move(charge),
                std::move(runs_charge)};
    }
    return Image(std::move(out), std::nullopt, opaque_, std::move(charge));
}

std::optional<Color> Image::color_key() const
{
    Uint32 key = 0;
    if (!surface_ || SDL_GetColorKey(surface_.get(), &key) != 0) {
        return std::nullopt;
    }
    Color c;
    SDL_GetRGB(key, surface_->format, &c.r, &c.g, &c.b);
    return c;
}

Size Image::size() const
{
    if (!surface_) {
        return {};
    }
    return {surface_->w, surface_->h};
}

bool Image::every_pixel_opaque() const
{
    if (opaque_) {
        return true;
    }
    const SDL_Surface& s = *surface_;
    const Uint32 amask = s.format->Amask;
    for (int y = 0; y < s.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(row_of(s, y));
        Uint32 all = amask;
        for (int x = 0; x < s.w; ++x) {
            all &= row[x];
        }
        if (all != amask) {
            return false;
        }
    }
    return true;
}

void Image::drop_alpha_channel()
{
    SDL_Surface* s = surface_.get();
    const SDL_PixelFormat& f = *s->format;
    const Uint32 plain = SDL_MasksToPixelFormatEnum(32, f.Rmask, f.Gmask, f.Bmask, 0);
    if (plain == SDL_PIXELFORMAT_UNKNOWN) {
        // No such layout: copying the alpha layout still gives the same picture.
        check("cannot prepare a picture",
              [&] { return SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE); });
        return;
    }
    SDL_ClearError();
    SurfacePtr out = made(SDL_ConvertSurfaceFormat(s, plain, 0), "cannot prepare a picture");
    check("cannot prepare a picture",
          [&] { return SDL_SetSurfaceBlendMode(out.get(), SDL_BLENDMODE_NONE); });
    surface_ = std::move(out);
}

void Image::prepare()
{
    SDL_Surface* s = surface_.get();
    if (s->w == 0 || s->h == 0 || !four_bytes_a_pixel(*s)) {
        return;
    }
    const bool alpha = s->format->Amask != 0;
    if (alpha && !every_pixel_opaque()) {
        return;  // alpha that has to be blended
    }
    const std::optional<Color> key = color_key();
    if (!key) {
        if (alpha) {
            drop_alpha_channel();  // the screen's own layout: drawn by copying rows
        }
        return;
    }
    // Opaque and keyed: drawing it without blending gives the same picture.
    check("cannot prepare a picture",
          [&] { return SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE); });
    const SDL_PixelFormat& f = *s->format;
    const Uint32 colour = f.Rmask | f.Gmask | f.Bmask;
    const Uint32 keyed = SDL_MapRGB(s->format, key->r, key->g, key->b) & colour;
    // Counted first: runs that would take more than the pixels (a
    // checkerboard has one for every other pixel) are not kept, and the
    // picture is drawn by comparing each pixel with the key instead.
    std::uint64_t count = 0;
    for_each_run(*s, colour, keyed, [&](int, int, int) { ++count; });
    if (!may_keep_runs(count, size(), charge_, runs_charge_)) {
        return;
    }
    runs_.reserve(static_cast<std::size_t>(count));
    for_each_run(*s, colour, keyed, [&](int y, int x, int w) { runs_.push_back({y, x, w}); });
    has_runs_ = true;
}
