// Drawing a scene into the window: the only code that writes the window's pixels.
#pragma once

#include <SDL.h>

#include <vector>

#include "damage.hpp"
#include "rect.hpp"
#include "scene.hpp"

// Draws each picture of `scene` onto `target` in turn, its top-left corner
// at its place: blended by its alpha, the pixels of its colour key skipped,
// clipped to the target. Prepared pictures are copied where that gives the
// very pixels SDL's blending and keying would.
void render(const Scene& scene, SDL_Surface& target);

// Draws the frame of pass after pass into one surface, each only where it
// differs from the frame before (damage.hpp), with every picture of the
// scene stacked there in its order, and says which areas changed. The whole
// frame is drawn on the first pass, after redraw_whole(), when the surface
// is another one (or its size, layout or pixels moved), when the scene does
// not start with a picture that covers the whole surface, and when the
// changed areas add up to so much of the frame that drawing all of it costs
// no more.
class Renderer {
public:
    // Draws `scene` onto `target`; the areas of `target` that changed, to
    // be presented: none when nothing did.
    std::vector<Rect> draw(const Scene& scene, SDL_Surface& target);

    // The window lost what it showed (exposed, restored): the next frame is drawn whole.
    void redraw_whole() { whole_ = true; }

private:
    // What identifies the surface drawn on last.
    struct Target {
        const SDL_Surface* surface = nullptr;
        const void* pixels = nullptr;
        int w = 0;
        int h = 0;
        int pitch = 0;
        Uint32 format = 0;
        friend bool operator==(const Target&, const Target&) = default;
    };

    DrawnFrame last_;
    Target target_;
    bool whole_ = true;
};

// From this share of the frame on (in per cent), changed areas are drawn and
// presented as one whole frame: drawing costs the same per pixel either way,
// and the few pixels left over cost less than drawing the scene once more
// for each area and presenting them one by one.
inline constexpr long long whole_frame_from_percent = 75;
