#include "failing_calls.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

namespace {

struct Bytes {
    const Uint8* data = nullptr;
    std::size_t size = 0;
    std::uint64_t sum = 0;
};

std::uint64_t checksum(const Uint8* data, std::size_t size)
{
    std::uint64_t sum = 1469598103934665603ULL;
    for (std::size_t i = 0; i < size; ++i) {
        sum = (sum ^ data[i]) * 1099511628211ULL;
    }
    return sum;
}

// What the tests have asked for. One program, one set of plans: a global
// of the tests' own.
struct Plans {
    std::array<int, static_cast<std::size_t>(failing::Call::count)> countdown{};  // 0: none
    std::string growing_path;
    std::uintmax_t grown_size = 0;
    int growing_fd = -1;  // the growing file, opened
    std::string fifo_path;
    // The memory of each SDL_RWops that SDL_RWFromConstMem made: SDL_RWops
    // itself keeps it where each SDL (SDL2, sdl2-compat on SDL3) likes.
    std::map<const SDL_RWops*, Bytes> memory_streams;
    std::map<const TTF_Font*, Bytes> open_fonts;
    int fonts_closed_over_lost_bytes = 0;
    int fonts_opened_from_memory = 0;
};

Plans& plans()
{
    static Plans p;
    return p;
}

bool fails_now(failing::Call call)
{
    int& countdown = plans().countdown.at(static_cast<std::size_t>(call));
    return countdown > 0 && --countdown == 0;
}

// The library's own function of that name.
template <typename Function>
Function next(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::fprintf(stderr, "failing_calls: no %s to hand the call on to\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

namespace failing {

Fails::Fails(Call call, int nth) : call_(call)
{
    plans().countdown.at(static_cast<std::size_t>(call)) = nth;
}

Fails::~Fails() { plans().countdown.at(static_cast<std::size_t>(call_)) = 0; }

GrowsOnceOpened::GrowsOnceOpened(std::string path, std::uintmax_t size)
{
    plans().growing_path = std::move(path);
    plans().grown_size = size;
}

GrowsOnceOpened::~GrowsOnceOpened()
{
    plans().growing_path.clear();
    plans().growing_fd = -1;
}

SwappedForFifo::SwappedForFifo(std::string path) { plans().fifo_path = std::move(path); }

SwappedForFifo::~SwappedForFifo() { plans().fifo_path.clear(); }

int fonts_closed_over_lost_bytes() { return plans().fonts_closed_over_lost_bytes; }

int fonts_opened_from_memory() { return plans().fonts_opened_from_memory; }

}  // namespace failing

extern "C" {

int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color)
{
    static const auto library =
        next<int (*)(SDL_Surface*, const SDL_Rect*, Uint32)>("SDL_FillRect");
    if (fails_now(failing::Call::fill_rect)) {
        return SDL_SetError("planted failure");
    }
    return library(dst, rect, color);
}

int SDL_SetColorKey(SDL_Surface* surface, int flag, Uint32 key)
{
    static const auto library = next<int (*)(SDL_Surface*, int, Uint32)>("SDL_SetColorKey");
    if (fails_now(failing::Call::set_color_key)) {
        return SDL_SetError("planted failure");
    }
    return library(surface, flag, key);
}

int SDL_SetSurfacePalette(SDL_Surface* surface, SDL_Palette* palette)
{
    static const auto library = next<int (*)(SDL_Surface*, SDL_Palette*)>("SDL_SetSurfacePalette");
    if (fails_now(failing::Call::set_surface_palette)) {
        return SDL_SetError("planted failure");
    }
    return library(surface, palette);
}

SDL_Surface* SDL_GetWindowSurface(SDL_Window* window)
{
    static const auto library = next<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
    if (fails_now(failing::Call::window_surface)) {
        SDL_SetError("planted failure");
        return nullptr;
    }
    return library(window);
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    static const auto library =
        next<SDL_Renderer* (*)(SDL_Window*, int, Uint32)>("SDL_CreateRenderer");
    if (fails_now(failing::Call::create_renderer)) {
        SDL_SetError("planted failure");
        return nullptr;
    }
    return library(window, index, flags);
}

int open(const char* path, int flags, ...)
{
    static const auto library = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    Plans& p = plans();
    if (!p.fifo_path.empty() && path != nullptr && p.fifo_path == path) {
        std::filesystem::remove(path);
        mkfifo(path, 0600);
    }
    const int fd = library(path, flags, mode);
    if (fd >= 0 && !p.growing_path.empty() && path != nullptr && p.growing_path == path) {
        p.growing_fd = fd;
    }
    return fd;
}

int fstat(int fd, struct stat* status)
{
    static const auto library = next<int (*)(int, struct stat*)>("fstat");
    const int result = library(fd, status);
    Plans& p = plans();
    if (fd >= 0 && fd == p.growing_fd) {
        std::error_code ignored;
        std::filesystem::resize_file(p.growing_path, p.grown_size, ignored);
        p.growing_fd = -1;
    }
    return result;
}

SDL_RWops* SDL_RWFromConstMem(const void* mem, int size)
{
    static const auto library = next<SDL_RWops* (*)(const void*, int)>("SDL_RWFromConstMem");
    SDL_RWops* made = library(mem, size);
    if (made != nullptr && mem != nullptr && size > 0) {
        const auto* data = static_cast<const Uint8*>(mem);
        const auto bytes = static_cast<std::size_t>(size);
        plans().memory_streams[made] = {data, bytes, checksum(data, bytes)};
    }
    return made;
}

TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize)
{
    static const auto library = next<TTF_Font* (*)(SDL_RWops*, int, int)>("TTF_OpenFontRW");
    Plans& p = plans();
    Bytes bytes;
    if (const auto found = p.memory_streams.find(src); found != p.memory_streams.end()) {
        bytes = found->second;
        bytes.sum = checksum(bytes.data, bytes.size);
        p.memory_streams.erase(found);  // SDL_ttf closes or keeps it from here on
    }
    TTF_Font* font = library(src, freesrc, ptsize);
    if (font != nullptr && bytes.data != nullptr) {
        p.open_fonts[font] = bytes;
        ++p.fonts_opened_from_memory;
    }
    return font;
}

void TTF_CloseFont(TTF_Font* font)
{
    static const auto library = next<void (*)(TTF_Font*)>("TTF_CloseFont");
    Plans& p = plans();
    if (const auto found = p.open_fonts.find(font); found != p.open_fonts.end()) {
        const Bytes& bytes = found->second;
        if (checksum(bytes.data, bytes.size) != bytes.sum) {
            ++p.fonts_closed_over_lost_bytes;
        }
        p.open_fonts.erase(found);
    }
    library(font);
}

}  // extern "C"
