// Showing what was drawn into the window's surface: only the areas that changed.
#pragma once

#include <SDL.h>

#include <span>

// Shows the given areas of the window's surface in the window; nothing at
// all for none. In the browser they go straight into the page's canvas, the
// rest of the canvas keeping what it shows. Throws Failure.
void present(SDL_Window& window, std::span<const SDL_Rect> areas);

// The window shows nothing of what it showed before, or may not: it was
// exposed, shown, restored or resized, so the next frame must be presented whole.
bool lost_what_it_showed(const SDL_Event& event);
