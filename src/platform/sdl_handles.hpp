// Owners of SDL objects: each frees its object with SDL's own function.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

#include "failure.hpp"

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// SDL's message for the call that just failed. SDL keeps its last message
// until the next one, so callers clear it before the call they check; a
// failure that set no message still gets a reason.
inline std::string sdl_reason()
{
    const char* message = SDL_GetError();
    return message != nullptr && *message != '\0' ? message : "SDL gave no reason";
}

// The video driver SDL runs on ("x11", "wayland", ...), for failure lines.
inline std::string video_driver_name()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "(none)";
}

// Takes ownership of a surface that SDL has just made; none at all is a
// failure, described by `what` and SDL's reason.
inline SurfacePtr made(SDL_Surface* surface, const std::string& what)
{
    if (surface == nullptr) {
        throw Failure(what + ": " + sdl_reason());
    }
    return SurfacePtr(surface);
}

// SDL's calls that only read a surface still take a pointer to a mutable one
// (they may cache how to blit it): for handing them a picture's pixels.
inline SDL_Surface* sdl_source(const SDL_Surface& surface)
{
    return const_cast<SDL_Surface*>(&surface);
}

// Keeps SDL_ttf running while fonts are open; make it the first member.
// A failure's reason ends with `said` (what else there is to say about it).
struct TtfSession {
    explicit TtfSession(const std::string& said = "")
    {
        SDL_ClearError();
        if (TTF_Init() != 0) {
            throw Failure("cannot start font rendering: " + sdl_reason() + said);
        }
    }
    ~TtfSession() { TTF_Quit(); }
    TtfSession(const TtfSession&) = delete;
    TtfSession& operator=(const TtfSession&) = delete;
};
