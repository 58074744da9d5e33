// Drawing a scene into the window: the only code that writes the window's pixels.
#pragma once

#include <SDL.h>

#include "scene.hpp"

// Draws each picture of `scene` onto `target` in turn, its top-left corner
// at its place: blended by its alpha, the pixels of its colour key skipped,
// clipped to the target. Prepared pictures are copied where that gives the
// very pixels SDL's blending and keying would.
void render(const Scene& scene, SDL_Surface& target);
