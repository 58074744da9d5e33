// Pictures made: resized, keyed, prepared for any window layout, each with
// an identity of its own, and every failure of setting one up reported.
#include <gtest/gtest.h>

#include <malloc.h>
#include <set>
#include <string>

#include "failing_calls.hpp"
#include "fixtures.hpp"
#include "spritesheet.hpp"

using namespace fixture;

TEST(Image, ResizeAndKey)
{
    const SurfacePtr source = painted(3, 2, [](int x, int y) {
        return Rgba{static_cast<Uint8>(10 * x + 1), static_cast<Uint8>(10 * y + 1), 5, 255};
    });
    const Image converted = picture(in_alpha_layout(*source));
    const Image big = converted.resized({9, 4});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(at(big, x, y), at(*source, x / 3, y / 2));
        }
    }
    const Image keyed = picture(in_alpha_layout(big.pixels()), Color{1, 1, 5});
    EXPECT_EQ(keyed.color_key(), (Color{1, 1, 5}));
    const SurfacePtr target = screen({200, 200, 200, 255}, 9, 4);
    draw(keyed, *target, {0, 0});
    EXPECT_EQ(at(*target, 0, 0), (Rgba{200, 200, 200, 255})) << "the key colour is skipped";
    EXPECT_EQ(at(*target, 3, 0), (Rgba{11, 1, 5, 255}));
    draw(keyed, *target, {-100, 2000});  // wholly outside: clipped away

    const SurfacePtr opaque_black = black_pixels({4, 4}, window_layout);
    EXPECT_EQ(at(*opaque_black, 3, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(black_pixels({0, 5}, window_layout)->w, 0);
}

// A picture's identity is its own for the whole run: pictures made one after
// another at one address (each gone before the next), copies made by
// resizing, and prepared ones, each have one of their own; moving a picture
// keeps it.
TEST(Image, NoTwoPicturesOfARunShareAnIdentity)
{
    std::set<PictureId> seen;
    const auto fresh = [&seen](const Image& picture, const std::string& what) {
        EXPECT_NE(picture.id(), 0U) << what;
        EXPECT_TRUE(seen.insert(picture.id()).second) << what << " takes an identity again";
    };
    for (int n = 0; n < 200; ++n) {
        const Image made = frame_of({10, 20, 30, 255}, {4, 3});  // keyed: prepared with runs
        fresh(made, "picture " + std::to_string(n));
        fresh(made.resized({8, 6}), "its enlargement " + std::to_string(n));
        fresh(picture(in_alpha_layout(*solid(2, 2, {1, 2, 3, 128}))), "a blended picture");
    }
    Image first = frame_of({10, 20, 30, 255}, {4, 3});
    const PictureId id = first.id();
    const Image moved = std::move(first);
    EXPECT_EQ(moved.id(), id) << "a moved picture is the same picture";
    EXPECT_EQ(Image().id(), 0U) << "no picture";
}

// Every picture the game makes has 8 bits a colour and an alpha channel,
// whatever the window's layout: on a 16-bit or a palette screen a colour
// next to the key must stay that colour, not become the key.
TEST(Image, PicturesKeepTheirColoursOnAnyWindowLayout)
{
    struct Case {
        Uint32 screen;
        Uint32 pictures;
    };
    const Case cases[] = {
        {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888},
        {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB8888},
        {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_ARGB8888},
    };
    for (const Case& c : cases) {
        const std::string what = SDL_GetPixelFormatName(c.screen);
        EXPECT_EQ(with_alpha(c.screen), c.pictures) << what;
        const SpriteSheet sheet =
            sheet_of(painted(2, 1,
                             [](int x, int) {
                                 return x == 0 ? Rgba{1, 0, 0, 255} : Rgba{0, 0, 0, 255};
                             }),
                     c.screen);
        const Image frame = sheet.get_img({.frame = 0, .scale = 2, .frames_right = 1});
        EXPECT_EQ(frame.pixels().format->format, c.pictures) << what;
        EXPECT_EQ(at(frame, 1, 1), (Rgba{1, 0, 0, 255})) << what << ": the near-black pixel";
        EXPECT_EQ(at(frame, 2, 1), (Rgba{0, 0, 0, 255})) << what << ": the key";
    }
}

// The calls that set a picture up report their failures, and a picture
// that could not be set up is never made.
TEST(Image, FailuresOfSettingUpAPictureAreReported)
{
    const SpriteSheet sheet =
        sheet_of(painted(8, 8,
                         [](int x, int y) {
                             return Rgba{9, 9, static_cast<Uint8>(x + y), 255};
                         }),
                 window_layout);
    struct Case {
        const char* what;
        failing::Call call;
        std::function<void()> make;
        const char* message;
    };
    const Case cases[] = {
        {"the black canvas of a frame", failing::Call::fill_rect,
         [&] { (void)sheet.get_img({.frame = 0, .scale = 1, .frames_right = 2}); },
         "cannot make a picture black: planted failure"},
        {"a frame's key", failing::Call::set_color_key,
         [&] { (void)sheet.get_img({.frame = 0, .scale = 1, .frames_right = 2}); },
         "cannot key a picture: planted failure"},
        {"a picture's key", failing::Call::set_color_key,
         [] {
             (void)picture(in_alpha_layout(*solid(4, 4, {1, 2, 3, 255})), black);
         },
         "cannot key a picture: planted failure"},
        {"the palette of an 8-bit picture resized", failing::Call::set_surface_palette,
         [] {
             SurfacePtr indexed =
                 made(SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 8, SDL_PIXELFORMAT_INDEX8), "8-bit");
             (void)picture(std::move(indexed)).resized({8, 4});
         },
         "cannot resize a picture: planted failure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of(c.make), "") << c.what << " without a planted failure";
        const failing::Fails planted(c.call);
        EXPECT_EQ(failure_of(c.make), c.message) << c.what;
    }
}

// An 8-bit picture resized keeps its palette: every pixel the colour of the
// one it came from.
TEST(Image, AnEightBitPictureResizedKeepsItsColours)
{
    SurfacePtr indexed =
        made(SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 8, SDL_PIXELFORMAT_INDEX8), "8-bit");
    const SDL_Color colours[] = {
        {0, 0, 0, 255}, {200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 255}};
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            row_of(*indexed, y)[x] = static_cast<Uint8>((x + y) % 4);
        }
    }
    const Image source = picture(std::move(indexed));
    const Image big = source.resized({8, 6});
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const SDL_Color& want = colours[(x / 2 + y / 3) % 4];
            SDL_Color got{};
            SDL_GetRGBA(row_of(big.pixels(), y)[x], big.pixels().format, &got.r, &got.g, &got.b,
                        &got.a);
            ASSERT_EQ((Rgba{got.r, got.g, got.b, got.a}), (Rgba{want.r, want.g, want.b, want.a}))
                << x << "," << y;
        }
    }
}
