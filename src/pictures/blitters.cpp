#include "blitters.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "sdl_handles.hpp"

namespace {

// The part of `source` that lands inside the target's clip rectangle when
// its top-left corner is put at `at`, as SDL_BlitSurface clips it.
struct Overlap {
    int sx, sy;  // first source pixel drawn
    int dx, dy;  // where it lands
    int w, h;
};

std::optional<Overlap> overlap(const SDL_Surface& source, const SDL_Surface& target, Point at)
{
    const SDL_Rect& clip = target.clip_rect;
    Overlap o{0, 0, at.x, at.y, source.w, source.h};
    if (o.dx < clip.x) {
        o.sx += clip.x - o.dx;
        o.w -= clip.x - o.dx;
        o.dx = clip.x;
    }
    if (o.dy < clip.y) {
        o.sy += clip.y - o.dy;
        o.h -= clip.y - o.dy;
        o.dy = clip.y;
    }
    o.w = std::min(o.w, clip.x + clip.w - o.dx);
    o.h = std::min(o.h, clip.y + clip.h - o.dy);
    if (o.w <= 0 || o.h <= 0) {
        return std::nullopt;
    }
    return o;
}

const Uint32* source_row(const SDL_Surface& s, const Overlap& o, int y)
{
    return reinterpret_cast<const Uint32*>(row_of(s, o.sy + y)) + o.sx;
}

Uint32* target_row(const SDL_Surface& s, const Overlap& o, int y)
{
    return reinterpret_cast<Uint32*>(row_of(s, o.dy + y)) + o.dx;
}

// SDL's blend mode, modulation and RLE state of `s` leave its pixels as they are.
bool unmodified(const SDL_Surface& s)
{
    SDL_Surface* surface = sdl_source(s);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    return (s.flags & SDL_RLEACCEL) == 0 && SDL_GetSurfaceBlendMode(surface, &mode) == 0 &&
           mode == SDL_BLENDMODE_NONE && SDL_GetSurfaceColorMod(surface, &r, &g, &b) == 0 &&
           r == 255 && g == 255 && b == 255 && SDL_GetSurfaceAlphaMod(surface, &a) == 0 && a == 255;
}

bool keyed(const SDL_Surface& s) { return SDL_HasColorKey(sdl_source(s)) == SDL_TRUE; }

// A keyed source's pixels may be copied into the target as they are: the
// same colour channels in the same places, an alpha channel in the target
// only when it is the source's own, nothing that SDL would change.
bool keyed_copy_fits(const SDL_Surface& source, const SDL_Surface& target)
{
    const SDL_PixelFormat& from = *source.format;
    const SDL_PixelFormat& to = *target.format;
    return four_bytes_a_pixel(source) && four_bytes_a_pixel(target) && from.Rmask == to.Rmask &&
           from.Gmask == to.Gmask && from.Bmask == to.Bmask &&
           (to.Amask == 0 || from.format == to.format) && keyed(source) && unmodified(source) &&
           !SDL_MUSTLOCK(&target);
}

}  // namespace

bool copy_rows(const SDL_Surface& source, SDL_Surface& target, Point at)
{
    if (source.format->format != target.format->format || !four_bytes_a_pixel(source) ||
        keyed(source) || !unmodified(source) || SDL_MUSTLOCK(&target)) {
        return false;
    }
    const std::optional<Overlap> o = overlap(source, target, at);
    if (!o) {
        return true;
    }
    const auto bytes = static_cast<std::size_t>(o->w) * 4;
    if (bytes == static_cast<std::size_t>(source.pitch) && source.pitch == target.pitch) {
        std::memcpy(target_row(target, *o, 0), source_row(source, *o, 0),
                    bytes * static_cast<std::size_t>(o->h));
        return true;
    }
    for (int y = 0; y < o->h; ++y) {
        std::memcpy(target_row(target, *o, y), source_row(source, *o, y), bytes);
    }
    return true;
}

bool copy_keyed(const SDL_Surface& source, SDL_Surface& target, Point at)
{
    Uint32 key = 0;
    if (!keyed_copy_fits(source, target) || SDL_GetColorKey(sdl_source(source), &key) != 0) {
        return false;
    }
    const std::optional<Overlap> o = overlap(source, target, at);
    if (!o) {
        return true;
    }
    // SDL compares only the colour channels with the key, whatever the alpha.
    const SDL_PixelFormat& from = *source.format;
    const Uint32 colour = from.Rmask | from.Gmask | from.Bmask;
    key &= colour;
    for (int y = 0; y < o->h; ++y) {
        const Uint32* in = source_row(source, *o, y);
        Uint32* out = target_row(target, *o, y);
        for (int x = 0; x < o->w; ++x) {
            const Uint32 p = in[x];
            out[x] = (p & colour) != key ? p : out[x];
        }
    }
    return true;
}

bool copy_runs(const SDL_Surface& source, std::span<const Run> runs, SDL_Surface& target, Point at)
{
    if (!keyed_copy_fits(source, target)) {
        return false;
    }
    const SDL_Rect& clip = target.clip_rect;
    for (const Run& run : runs) {
        const int y = at.y + run.y;
        if (y < clip.y || y >= clip.y + clip.h) {
            continue;
        }
        const int left = std::max(at.x + run.x, clip.x);
        const int right = std::min(at.x + run.x + run.w, clip.x + clip.w);
        if (left >= right) {
            continue;
        }
        std::memcpy(row_of(target, y) + static_cast<std::ptrdiff_t>(left) * 4,
                    row_of(source, run.y) + static_cast<std::ptrdiff_t>(left - at.x) * 4,
                    static_cast<std::size_t>(right - left) * 4);
    }
    return true;
}

bool enlarge_by_whole_factors(const SDL_Surface& source, SDL_Surface& target)
{
    if (source.format->format != target.format->format || !four_bytes_a_pixel(source) ||
        source.w <= 0 || source.h <= 0 || target.w % source.w != 0 || target.h % source.h != 0 ||
        SDL_MUSTLOCK(&source) || SDL_MUSTLOCK(&target)) {
        return false;
    }
    const int kx = target.w / source.w;
    const int ky = target.h / source.h;
    const auto row_bytes = static_cast<std::size_t>(target.w) * 4;
    for (int y = 0; y < source.h; ++y) {
        const auto* in = reinterpret_cast<const Uint32*>(row_of(source, y));
        auto* first = reinterpret_cast<Uint32*>(row_of(target, y * ky));
        Uint32* out = first;
        for (int x = 0; x < source.w; ++x) {
            out = std::fill_n(out, kx, in[x]);
        }
        for (int copy = 1; copy < ky; ++copy) {
            std::memcpy(row_of(target, y * ky + copy), first, row_bytes);
        }
    }
    return true;
}
