// Showing what was drawn into the window's surface: only the areas that changed.
#pragma once

#include <SDL.h>

#include <span>

// Shows the given areas of the window's surface in the window; on the
// desktop nothing at all for none. In the browser they go straight into the
// page's canvas, the rest of it keeping what it shows, with one putImageData
// a pass, also when there is nothing to show. Throws Failure.
void present(SDL_Window& window, std::span<const SDL_Rect> areas);

// The window shows nothing of what it showed before, or may not: it was
// exposed, shown, restored or resized, so the next frame must be presented whole.
bool lost_what_it_showed(const SDL_Event& event);
