// Copying pictures into a surface by hand where that gives exactly the
// pixels that SDL's own drawing gives, only faster. Each returns false,
// having drawn nothing, when its case does not apply; the caller then lets
// SDL draw.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <span>

#include "rect.hpp"

// A stretch of one row that a keyed picture drawn without blending shows.
struct Run {
    int y;
    int x;
    int w;
};

inline Uint8* row_of(const SDL_Surface& s, int y)
{
    return static_cast<Uint8*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// 32-bit pixels without a palette: what every copy here needs.
inline bool four_bytes_a_pixel(const SDL_Surface& s)
{
    return s.format->BytesPerPixel == 4 && s.format->palette == nullptr;
}

// Draws `source` at `at` by copying rows when SDL_BlitSurface would copy
// them too: same layout, no key, no blending, no modulation.
bool copy_rows(const SDL_Surface& source, SDL_Surface& target, Point at);

// Draws a colour-keyed `source` without blending at `at`: every pixel but
// those of the key colour, whatever their alpha.
bool copy_keyed(const SDL_Surface& source, SDL_Surface& target, Point at);

// The same for a keyed `source` whose `runs` list every pixel that is not of
// the key colour: only those are read and written.
bool copy_runs(const SDL_Surface& source, std::span<const Run> runs, SDL_Surface& target, Point at);

// Enlarges `source` by whole factors into `target`, which has the same
// layout and kx and ky times its size, exactly as SDL_BlitScaled without
// blending does.
bool enlarge_by_whole_factors(const SDL_Surface& source, SDL_Surface& target);
