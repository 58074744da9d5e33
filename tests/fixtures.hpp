// Small in-memory pictures and helpers shared by the tests.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "budget.hpp"
#include "failure.hpp"
#include "image.hpp"
#include "renderer.hpp"
#include "sdl_handles.hpp"
#include "spritesheet.hpp"

namespace fixture {

inline constexpr Uint32 argb = SDL_PIXELFORMAT_ARGB8888;
inline constexpr Uint32 window_layout = SDL_PIXELFORMAT_RGB888;  // X11 at depth 24

struct Rgba {
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// New pixels, all 0 (transparent black where there is alpha).
inline SurfacePtr blank(int w, int h, Uint32 format = argb)
{
    return made(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), "test pixels");
}

inline void put(SDL_Surface& s, int x, int y, Rgba c)
{
    auto* row = static_cast<Uint8*>(s.pixels) + y * s.pitch;
    reinterpret_cast<Uint32*>(row)[x] = SDL_MapRGBA(s.format, c.r, c.g, c.b, c.a);
}

inline Rgba at(const SDL_Surface& s, int x, int y)
{
    const auto* row = static_cast<const Uint8*>(s.pixels) + y * s.pitch;
    const Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    Rgba c;
    SDL_GetRGBA(v, s.format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

inline Rgba at(const Image& image, int x, int y) { return at(image.pixels(), x, y); }

// Pixels each painted by `paint(x, y)`.
inline SurfacePtr painted(int w, int h, const std::function<Rgba(int, int)>& paint)
{
    SurfacePtr pixels = blank(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put(*pixels, x, y, paint(x, y));
        }
    }
    return pixels;
}

inline SurfacePtr solid(int w, int h, Rgba c)
{
    return painted(w, h, [c](int, int) { return c; });
}

// The same pixels in the alpha layout of `screen_format`, as start-up
// converts the pictures it reads.
inline SurfacePtr in_alpha_layout(const SDL_Surface& pixels, Uint32 screen_format = window_layout)
{
    return made(SDL_ConvertSurfaceFormat(sdl_source(pixels), with_alpha(screen_format), 0),
                "converting test pixels");
}

// What the tests' own pictures are counted on, as every picture must be: a
// budget of their own, larger than all the tests of a run take.
inline PictureBudget& test_budget()
{
    static PictureBudget budget(std::uint64_t{1} << 40);
    return budget;
}

inline Charge charge_for(const SDL_Surface& pixels)
{
    return test_budget().take(std::uint64_t(static_cast<std::uint32_t>(pixels.pitch)) *
                                  static_cast<std::uint32_t>(pixels.h),
                              "a test picture", "make", "its pixels");
}

// `pixels` made a picture, counted on the tests' budget.
inline Image picture(SurfacePtr pixels, std::optional<Color> key = std::nullopt,
                     bool opaque = false)
{
    Charge charge = charge_for(*pixels);
    return {std::move(pixels), key, opaque, std::move(charge)};
}

// A sheet of `pixels`, counted on the tests' budget.
inline SpriteSheet sheet_of(SurfacePtr pixels, Uint32 screen_format)
{
    Charge charge = charge_for(*pixels);
    return {std::move(pixels), screen_format, std::move(charge)};
}

// A picture of one colour in the window's alpha layout, keyed black.
inline Image frame_of(Rgba c, Size size)
{
    return picture(in_alpha_layout(*solid(size.w, size.h, c)), black);
}

// A window-like drawing surface (no alpha), filled with one colour.
inline SurfacePtr screen(Rgba fill = {255, 255, 255, 255}, int w = 1276, int h = 740)
{
    SurfacePtr s = blank(w, h, window_layout);
    SDL_FillRect(s.get(), nullptr, SDL_MapRGB(s->format, fill.r, fill.g, fill.b));
    return s;
}

// Draws one picture as the renderer draws every picture of a scene.
inline void draw(const Image& picture, SDL_Surface& target, Point at)
{
    render({{picture, at}}, target);
}

inline void save_png(const SDL_Surface& pixels, const std::filesystem::path& path)
{
    if (IMG_SavePNG(sdl_source(pixels), path.string().c_str()) != 0) {
        throw Failure("cannot save " + path.string() + ": " + SDL_GetError());
    }
}

// A fresh directory that is the working directory for the fixture's life.
class TempWorkDir {
public:
    TempWorkDir() : old_(std::filesystem::current_path())
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw Failure("cannot make a temporary directory");
        }
        path_ = pattern;
        std::filesystem::create_directory(path_ / "graphics");
        std::filesystem::current_path(path_);
    }
    ~TempWorkDir()
    {
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path graphics() const { return path_ / "graphics"; }

private:
    std::filesystem::path old_;
    std::filesystem::path path_;
};

using ::TtfSession;  // src/platform/sdl_handles.hpp

// The message the call fails with, or "" when it does not fail.
template <typename Call>
std::string failure_of(Call call)
{
    try {
        call();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace fixture
