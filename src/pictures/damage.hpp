// Where the next frame differs from the last one drawn.
#pragma once

#include <vector>

#include "rect.hpp"
#include "scene.hpp"

// One picture of a frame as it was drawn: which picture it was, and the
// area of the window it covered then. Nothing of the picture itself is kept,
// for it may be gone by the next pass (the frames of an earlier cat, an
// earlier score text).
struct Drawn {
    PictureId picture = 0;
    Rect area;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};
using DrawnFrame = std::vector<Drawn>;

DrawnFrame drawn(const Scene& scene);

// The areas of a `frame`-sized window that must be drawn again for it to
// show `next` where it showed `last`: wherever a picture moved, appeared,
// went away, changed or changed its place in the stacking, both where it
// was and where it is now. Pictures are matched by their place in the
// order, so outside these areas every pixel has the same pictures stacked
// on it in both frames. Clipped to the window; areas that overlap or touch
// are merged into one. None when both frames show the same.
std::vector<Rect> damage(const DrawnFrame& last, const DrawnFrame& next, Size frame);

// How many pixels the areas cover (they never overlap).
long long area_of(const std::vector<Rect>& areas);
