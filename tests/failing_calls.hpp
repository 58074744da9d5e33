// Library calls that fail or misbehave on demand, for the tests of the
// game's failure paths. The test program defines these functions itself, so
// that the game's calls reach them first; unless a test asks otherwise they
// hand every call on to the library.
#pragma once

#include <cstdint>
#include <string>

namespace failing {

enum class Call {
    fill_rect,
    set_color_key,
    set_surface_palette,
    window_surface,  // SDL_GetWindowSurface: a driver without a framebuffer
    create_renderer,
    count
};

// While it lives, the `nth` call to `call` from now on (1: the next one)
// fails, with SDL's error "planted failure".
class Fails {
public:
    explicit Fails(Call call, int nth = 1);
    ~Fails();
    Fails(const Fails&) = delete;
    Fails& operator=(const Fails&) = delete;

private:
    Call call_;
};

// While it lives, the file `path`, once opened and asked its size (fstat),
// becomes `size` bytes long: a file that grows between the game taking its
// size and reading it.
class GrowsOnceOpened {
public:
    GrowsOnceOpened(std::string path, std::uintmax_t size);
    ~GrowsOnceOpened();
    GrowsOnceOpened(const GrowsOnceOpened&) = delete;
    GrowsOnceOpened& operator=(const GrowsOnceOpened&) = delete;
};

// While it lives, opening `path` first puts a FIFO in its place: a file
// swapped for a FIFO after the game looked at it by its name.
class SwappedForFifo {
public:
    explicit SwappedForFifo(std::string path);
    ~SwappedForFifo();
    SwappedForFifo(const SwappedForFifo&) = delete;
    SwappedForFifo& operator=(const SwappedForFifo&) = delete;
};

// How many fonts were closed after the bytes SDL_ttf opened them from had
// changed, since the program started. Bytes that are freed change at once
// under M_PERTURB (and AddressSanitizer stops the program instead).
int fonts_closed_over_lost_bytes();
// How many fonts SDL_ttf opened from bytes in memory (and so were watched for
// the count above), since the program started.
int fonts_opened_from_memory();

}  // namespace failing
