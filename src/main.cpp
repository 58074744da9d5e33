// tavro: pick a cat in the forest, then walk it around the meadow.
//
// Start-up and the loop: SDL, the window with its title and icon, the
// game's pictures, the random source and the renderer, then pass after pass
// of input, the game's pass and its frame shown. What differs between the
// desktop and the browser, the loop itself included, is the platform's
// (src/platform/per_platform.hpp).
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "display_lost.hpp"
#include "event_batch.hpp"
#include "game.hpp"
#include "held_output.hpp"
#include "per_platform.hpp"
#include "picture_decoder.hpp"
#include "present.hpp"
#include "renderer.hpp"
#include "sdl_handles.hpp"
#include "sdl_session.hpp"
#include "window.hpp"
#include "window_icon.hpp"

namespace {

// The cat of the launcher icon, built into the game, decoded against a budget
// of its own, as large as its pixels: it takes nothing from the pictures' of
// graphics/, and cannot take more than itself.
void set_window_icon(SDL_Window& window)
{
    PictureBudget budget(std::uint64_t{window_icon_width} * window_icon_height * 4);
    const DecodedPicture icon =
        decode_picture(window_icon_png, "the built-in window icon",
                       {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888}, budget);
    SDL_SetWindowIcon(&window, icon.surface.get());
}

WindowPtr open_game_window(const HeldOutput& held)
{
    WindowPtr window = open_window(window_title, screen_width, screen_height, held);
    SDL_SetWindowTitle(window.get(), window_title);
    set_window_icon(*window);
    return window;
}

// Uniform whole numbers in a range, from a generator seeded afresh each run.
RandomSource fresh_random_source()
{
    return [engine = std::mt19937{std::random_device{}()}](int low, int high) mutable {
        return std::uniform_int_distribution<int>(low, high)(engine);
    };
}

// Everything the main loop works on, opened in this order and closed in
// reverse: state, window, SDL.
struct Session {
    HeldOutput held;  // until the window can be drawn into
    SdlSession sdl{held};
    WindowPtr window = open_game_window(held);
    Screen screen{*window, held};
    GameState state = start_up(screen.surface().format->format);
    RandomSource random = fresh_random_source();
    Renderer renderer;
};

// Draws the frame where it changed and shows those areas.
void show(Session& session, const Scene& scene)
{
    const std::vector<Rect> changed = session.renderer.draw(scene, session.screen.surface());
    std::vector<SDL_Rect> areas;
    areas.reserve(changed.size());
    for (const Rect& r : changed) {
        areas.push_back({r.x, r.y, r.w, r.h});
    }
    session.screen.present(areas);
}

// One pass of the main loop without the clock: the input, the game's pass,
// and, when it is `shown`, its frame. False once the player asked to close.
bool run_one_pass(Session& session, bool shown)
{
    check_display(*session.window);
    const Batch batch = take_batch();
    if (batch.input.quit) {
        check_display(*session.window);
    }
    if (batch.lost_frame) {
        session.renderer.redraw_whole();
    }
    const std::optional<Scene> scene = run_pass(session.state, batch.input, session.random);
    if (!scene) {
        return false;
    }
    if (shown) {
        show(session, *scene);
    }
    return true;
}

// Starts the game and gives its pass, which owns the session.
Pass start_game()
{
    auto session = std::make_shared<Session>();
    show_back_button(session->state.pictures.back_button_rect);
    return [session](bool shown) { return run_one_pass(*session, shown); };
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[]) { return run_game(window_title, start_game, frame_rate); }
