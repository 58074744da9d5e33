// Screen: the window's own framebuffer where the video driver has one; else
// the game's surface shown through SDL's renderer, only the changed areas
// copied. Run on SDL's dummy driver, which has a framebuffer: a planted
// failure of SDL_GetWindowSurface makes it one without, and SDL's renderer
// then draws into that framebuffer, where the test reads what was shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>

#include "failing_calls.hpp"
#include "fixtures.hpp"
#include "held_output.hpp"
#include "present.hpp"

namespace {

using fixture::Rgba;

constexpr int width = 64;
constexpr int height = 48;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_.reset(SDL_CreateWindow("screen test", 0, 0, width, height, 0));
        ASSERT_TRUE(window_) << SDL_GetError();
    }
    void TearDown() override
    {
        window_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // What the window shows: its framebuffer, where SDL's renderer draws.
    [[nodiscard]] Rgba shown(int x, int y) const
    {
        return fixture::at(*SDL_GetWindowSurface(window_.get()), x, y);
    }

    WindowPtr window_;
};

void fill(SDL_Surface& surface, Rgba (*paint)(int, int))
{
    for (int y = 0; y < surface.h; ++y) {
        for (int x = 0; x < surface.w; ++x) {
            fixture::put(surface, x, y, paint(x, y));
        }
    }
}

// Every pixel its own colour: a copy from the wrong place shows.
Rgba ramp(int x, int y) { return {static_cast<Uint8>(x * 4), static_cast<Uint8>(y * 5), 99, 255}; }
Rgba grey(int /*x*/, int /*y*/) { return {10, 20, 30, 255}; }
Rgba green(int /*x*/, int /*y*/) { return {0, 255, 0, 255}; }

bool inside(const SDL_Rect& r, int x, int y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

TEST_F(ScreenTest, DrawsIntoTheWindowsOwnFramebufferWhereTheDriverHasOne)
{
    HeldOutput held;
    Screen screen(*window_, held);
    EXPECT_FALSE(screen.through_renderer());
    EXPECT_EQ(&screen.surface(), SDL_GetWindowSurface(window_.get()));
}

TEST_F(ScreenTest, WithoutAFramebufferOnlyTheChangedAreasReachTheWindow)
{
    HeldOutput held;
    const failing::Fails no_framebuffer(failing::Call::window_surface);
    Screen screen(*window_, held);
    ASSERT_TRUE(screen.through_renderer());
    SDL_Surface& canvas = screen.surface();
    ASSERT_EQ(canvas.format->format, SDL_PIXELFORMAT_RGB888);
    ASSERT_EQ(canvas.w, width);
    ASSERT_EQ(canvas.h, height);

    fill(canvas, grey);
    const SDL_Rect whole{0, 0, width, height};
    screen.present({&whole, 1});
    // Areas at odd places, one at the window's far corner; the rest of the
    // surface changes too but is not presented.
    const std::array<SDL_Rect, 2> areas{{{3, 5, 7, 2}, {width - 5, height - 3, 5, 3}}};
    fill(canvas, ramp);
    screen.present(areas);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool changed = inside(areas[0], x, y) || inside(areas[1], x, y);
            ASSERT_EQ(shown(x, y), changed ? ramp(x, y) : grey(x, y)) << "at " << x << ", " << y;
        }
    }

    // No areas: nothing is shown again.
    fill(canvas, green);
    screen.present({});
    EXPECT_EQ(shown(0, 0), grey(0, 0));
}

TEST_F(ScreenTest, ADriverWithNeitherFailsNamingItAndBothReasons)
{
    HeldOutput held;
    const failing::Fails no_framebuffer(failing::Call::window_surface);
    const failing::Fails no_renderer(failing::Call::create_renderer);
    EXPECT_EQ(fixture::failure_of([&] { Screen screen(*window_, held); }),
              "cannot draw into the window: the dummy video driver gives no window surface "
              "(planted failure) and no renderer (planted failure)");
}

}  // namespace
