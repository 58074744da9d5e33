// Where the game draws, and showing what it drew: only the areas that changed.
#pragma once

#include <SDL.h>

#include <span>

#include "held_output.hpp"
#include "sdl_handles.hpp"

// The surface the game draws into and its way to the window, chosen by what
// the video driver can do:
//   - the driver's own window framebuffer where it has one (X11, Windows,
//     the browser): the game draws into the window's surface, and the areas
//     it changed are shown as they are, nothing else;
//   - else (Wayland, KMSDRM) a surface of the game's own in the layout of
//     the X11 window's (32-bit RGB), shown through a streaming texture of
//     SDL's renderer: only the changed areas are copied into the texture,
//     and the texture is shown whole, pixel for pixel, once a pass that
//     changed anything (SDL's renderer shows whole frames only).
class Screen {
public:
    // Throws Failure, naming the driver and SDL's reasons, when the driver
    // gives neither. What the libraries printed into `held` until then is
    // quoted by that Failure; once drawing is set up it is dropped (a good
    // start says nothing) and stderr is the game's again.
    Screen(SDL_Window& window, HeldOutput& held);

    // Where the pass draws. Throws Failure.
    SDL_Surface& surface();

    // Shows the given areas of the surface in the window; on the desktop
    // nothing at all for none. In the browser they go straight into the
    // page's canvas, the rest of it keeping what it shows, with one
    // putImageData a pass, also when there is nothing to show. Throws
    // Failure.
    void present(std::span<const SDL_Rect> areas);

    // Whether the surface is the game's own, shown through SDL's renderer.
    [[nodiscard]] bool through_renderer() const { return renderer_ != nullptr; }

private:
    SDL_Window* window_;
    RendererPtr renderer_;  // these three only where the driver has no framebuffer
    TexturePtr texture_;
    SurfacePtr canvas_;
};

// The window shows nothing of what it showed before, or may not: it was
// exposed, shown, restored or resized, so the next frame must be presented whole.
bool lost_what_it_showed(const SDL_Event& event);
