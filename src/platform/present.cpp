#include "present.hpp"

#include <string>

#include "failure.hpp"
#include "sdl_handles.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

#ifdef __EMSCRIPTEN__
// SDL's own present in the page converts every pixel of the window in
// JavaScript on each call, whatever areas it is given. This copies only the
// areas from the surface (32 bits a pixel, red first in memory, the fourth
// byte unused) into an ImageData of the canvas's size, kept between calls,
// and makes them opaque; then one putImageData a pass puts the box around
// them on the canvas (an empty one when nothing changed), which the browser
// copies natively.
// clang-format off
EM_JS(void, put_areas_on_canvas, (const void* pixels, int width, int height, int pitch,
                                  const void* areas, int count), {
    const canvas = Module["canvas"];
    let shown = Module["tavroShown"];
    if (!shown || shown.canvas !== canvas || shown.image.width !== width ||
        shown.image.height !== height) {
        const context = canvas.getContext("2d");
        const image = context.createImageData(width, height);
        shown = { canvas, context, image, words: new Uint32Array(image.data.buffer),
                  restored: false };
        // A browser may drop a canvas's pixels and give it back blank: the
        // kept picture, always the whole frame, goes on it again.
        canvas.addEventListener("contextrestored", () => { shown.restored = true; });
        Module["tavroShown"] = shown;
    }
    const words = shown.words;
    const stride = pitch >> 2;
    const first = pixels >> 2;
    let left = width;
    let top = height;
    let right = 0;
    let bottom = 0;
    for (let k = 0; k < count; ++k) {
        const x = HEAP32[(areas >> 2) + 4 * k];
        const y = HEAP32[(areas >> 2) + 4 * k + 1];
        const w = HEAP32[(areas >> 2) + 4 * k + 2];
        const h = HEAP32[(areas >> 2) + 4 * k + 3];
        for (let row = y; row < y + h; ++row) {
            const from = first + row * stride + x;
            const to = row * width + x;
            words.set(HEAPU32.subarray(from, from + w), to);
            for (let i = to; i < to + w; ++i) {
                words[i] |= 0xff000000;
            }
        }
        left = Math.min(left, x);
        top = Math.min(top, y);
        right = Math.max(right, x + w);
        bottom = Math.max(bottom, y + h);
    }
    if (shown.restored) {
        shown.restored = false;
        left = 0;
        top = 0;
        right = width;
        bottom = height;
    }
    shown.context.putImageData(shown.image, 0, 0, left, top, Math.max(right - left, 0),
                               Math.max(bottom - top, 0));
});
// clang-format on
#endif

// The layout of the game's own surface where the driver has no framebuffer:
// the X11 window's, which the game's pictures are made for.
constexpr Uint32 canvas_format = SDL_PIXELFORMAT_RGB888;

}  // namespace

Screen::Screen(SDL_Window& window, HeldOutput& held) : window_(&window)
{
    // The plain framebuffer (start_sdl turns SDL's own texture in it off).
    SDL_ClearError();
    if (SDL_GetWindowSurface(&window) == nullptr) {
        const std::string no_surface = sdl_reason();
        SDL_ClearError();
        renderer_.reset(SDL_CreateRenderer(&window, -1, 0));
        if (!renderer_) {
            throw Failure("cannot draw into the window: the " + video_driver_name() +
                          " video driver gives no window surface (" + no_surface +
                          ") and no renderer (" + sdl_reason() + ")" + held.as_reason());
        }
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(&window, &width, &height);
        SDL_ClearError();
        texture_.reset(SDL_CreateTexture(renderer_.get(), canvas_format,
                                         SDL_TEXTUREACCESS_STREAMING, width, height));
        if (!texture_ || SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE) != 0) {
            throw Failure("cannot draw into the window: no texture for it: " + sdl_reason() +
                          held.as_reason());
        }
        canvas_ = made(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, canvas_format),
                       "cannot draw into the window");
    }
    held.drop();
}

SDL_Surface& Screen::surface()
{
    if (canvas_) {
        return *canvas_;
    }
    SDL_ClearError();
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) {
        throw Failure("cannot draw into the window: " + sdl_reason());
    }
    return *screen;
}

void Screen::present(std::span<const SDL_Rect> areas)
{
#ifdef __EMSCRIPTEN__
    const SDL_Surface& screen = surface();
    put_areas_on_canvas(screen.pixels, screen.w, screen.h, screen.pitch, areas.data(),
                        static_cast<int>(areas.size()));
#else
    if (areas.empty()) {
        return;
    }
    SDL_ClearError();
    if (!renderer_) {
        if (SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size())) !=
            0) {
            throw Failure("cannot show the window: " + sdl_reason());
        }
        return;
    }
    const SDL_Surface& canvas = *canvas_;
    for (const SDL_Rect& area : areas) {
        const auto* first = static_cast<const Uint8*>(canvas.pixels) +
                            static_cast<std::ptrdiff_t>(area.y) * canvas.pitch +
                            static_cast<std::ptrdiff_t>(area.x) * canvas.format->BytesPerPixel;
        if (SDL_UpdateTexture(texture_.get(), &area, first, canvas.pitch) != 0) {
            throw Failure("cannot show the window: " + sdl_reason());
        }
    }
    if (SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr) != 0) {
        throw Failure("cannot show the window: " + sdl_reason());
    }
    SDL_RenderPresent(renderer_.get());
#endif
}

bool lost_what_it_showed(const SDL_Event& event)
{
    if (event.type != SDL_WINDOWEVENT) {
        return false;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return true;
    default:
        return false;
    }
}
