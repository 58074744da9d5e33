#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "spritesheet.hpp"

using namespace fixture;

namespace {

// Every pixel names its own place: red = column + 1, green = row + 1.
SurfacePtr coordinate_sheet(int w, int h)
{
    return painted(w, h, [](int x, int y) {
        return Rgba{static_cast<Uint8>(x + 1), static_cast<Uint8>(y + 1), 7, 255};
    });
}

// Checks that frame pixel (i, j) came from sheet pixel (x0 + i / scale, y0 + j / scale).
void expect_cut_from(const Image& frame, int x0, int y0, int scale)
{
    for (int j = 0; j < frame.height(); ++j) {
        for (int i = 0; i < frame.width(); ++i) {
            const Rgba want{static_cast<Uint8>(x0 + i / scale + 1),
                            static_cast<Uint8>(y0 + j / scale + 1), 7, 255};
            ASSERT_EQ(at(frame, i, j), want) << "frame pixel " << i << "," << j;
        }
    }
}

}  // namespace

TEST(SpriteSheet, CellMathsLeavesTheLeftoverStripsOut)
{
    const SpriteSheet sheet =
        sheet_of(coordinate_sheet(130, 23), window_layout);  // 4 x 2 cells of 32 x 11
    EXPECT_EQ(sheet.width, 130);
    EXPECT_EQ(sheet.height, 23);

    struct Case {
        int frame;
        int row;
        int x0;
        int y0;
    };
    for (const Case c :
         {Case{0, 1, 0, 0}, Case{3, 1, 96, 0}, Case{3, 2, 96, 11}, Case{1, 2, 32, 11}}) {
        const Image frame = sheet.get_img(
            {.frame = c.frame, .scale = 1, .frames_right = 4, .frames_down = 2, .row = c.row});
        ASSERT_EQ(frame.size(), (Size{32, 11}));
        expect_cut_from(frame, c.x0, c.y0, 1);
    }
}

// The sheet is the slicer's own: one made from pixels that go away at once
// still cuts from them.
TEST(SpriteSheet, KeepsTheSheetItIsMadeFrom)
{
    const SpriteSheet sheet = sheet_of(coordinate_sheet(64, 32), window_layout);
    // Pixels of the same size, made now, take the memory a lost sheet left.
    const SurfacePtr other = solid(64, 32, {9, 9, 9, 255});
    const Image frame = sheet.get_img({.frame = 1, .scale = 1, .frames_right = 2});
    ASSERT_EQ(frame.size(), (Size{32, 32}));
    expect_cut_from(frame, 32, 0, 1);
}

TEST(SpriteSheet, ScaleMakesBlocksAndTrimCutsBothSides)
{
    const SpriteSheet sheet = sheet_of(coordinate_sheet(128, 20), window_layout);

    const Image big = sheet.get_img({.frame = 1, .scale = 5, .frames_right = 4});
    ASSERT_EQ(big.size(), (Size{160, 100}));
    expect_cut_from(big, 32, 0, 5);

    const Image trimmed =
        sheet.get_img({.frame = 2, .scale = 2, .frames_right = 4, .pixel_to_remove = 3});
    ASSERT_EQ(trimmed.size(), (Size{52, 40}));
    expect_cut_from(trimmed, 2 * 32 + 3, 0, 2);
}

TEST(SpriteSheet, AlphaDarkensAndBlackIsTheKey)
{
    // One row of test pixels, then a transparent rest.
    const Rgba pixels[] = {{200, 100, 50, 128}, {0, 0, 0, 255}, {1, 0, 0, 255}, {90, 90, 90, 0}};
    const SpriteSheet sheet =
        sheet_of(painted(4, 1, [&](int x, int) { return pixels[x]; }), window_layout);

    const Image keyed = sheet.get_img({.frame = 0, .scale = 1, .frames_right = 1});
    EXPECT_EQ(keyed.color_key(), black);
    EXPECT_EQ(at(keyed, 0, 0), (Rgba{100, 50, 25, 255}));
    EXPECT_EQ(at(keyed, 3, 0), (Rgba{0, 0, 0, 255}));  // transparent turns black

    const SurfacePtr white = screen({255, 255, 255, 255}, 4, 1);
    draw(keyed, *white, {0, 0});
    EXPECT_EQ(at(*white, 0, 0), (Rgba{100, 50, 25, 255}));
    EXPECT_EQ(at(*white, 1, 0), (Rgba{255, 255, 255, 255})) << "pure black is not drawn";
    EXPECT_EQ(at(*white, 2, 0), (Rgba{1, 0, 0, 255})) << "near black is drawn";
    EXPECT_EQ(at(*white, 3, 0), (Rgba{255, 255, 255, 255})) << "the background is see-through";

    const Image unkeyed =
        sheet.get_img({.frame = 0, .scale = 1, .frames_right = 1, .color = std::nullopt});
    EXPECT_EQ(unkeyed.color_key(), std::nullopt);
    const SurfacePtr white2 = screen({255, 255, 255, 255}, 4, 1);
    draw(unkeyed, *white2, {0, 0});
    EXPECT_EQ(at(*white2, 3, 0), (Rgba{0, 0, 0, 255})) << "without a key the background is black";
}

TEST(SpriteSheet, CellsOutsideTheGridStayBlack)
{
    const SpriteSheet sheet = sheet_of(coordinate_sheet(64, 64), window_layout);
    for (const FrameCut cut :
         {FrameCut{.frame = 0, .scale = 2, .frames_right = 2, .frames_down = 2, .row = 0},
          FrameCut{.frame = 2, .scale = 1, .frames_right = 2},
          FrameCut{.frame = -1, .scale = 1, .frames_right = 2, .frames_down = 2, .row = 3}}) {
        const Image frame = sheet.get_img(cut);
        for (int j = 0; j < frame.height(); ++j) {
            for (int i = 0; i < frame.width(); ++i) {
                ASSERT_EQ(at(frame, i, j), (Rgba{0, 0, 0, 255}));
            }
        }
    }
}

TEST(SpriteSheet, ArgumentsOutsideTheirRangeGiveEmptyFramesSafely)
{
    const SpriteSheet sheet =
        sheet_of(coordinate_sheet(3, 20), window_layout);  // smaller than a 4 x 21 grid
    struct Case {
        const char* what;
        FrameCut cut;
        Size size;
    };
    const Case cases[] = {
        {"cells of no pixels",
         {.frame = 3, .scale = 5, .frames_right = 4, .frames_down = 21, .row = 21},
         {0, 0}},
        {"no columns", {.frame = 0, .scale = 1, .frames_right = 0}, {0, 20}},
        {"no rows", {.frame = 0, .scale = 1, .frames_right = 1, .frames_down = 0}, {3, 0}},
        {"trim of half the cell",
         {.frame = 0, .scale = 2, .frames_right = 1, .pixel_to_remove = 2},
         {0, 40}},
        {"scale 0", {.frame = 0, .scale = 0, .frames_right = 1}, {0, 0}},
        {"negative scale", {.frame = 0, .scale = -3, .frames_right = 1}, {0, 0}},
    };
    const SurfacePtr target = screen();
    for (const Case& c : cases) {
        const Image frame = sheet.get_img(c.cut);
        EXPECT_EQ(frame.size(), c.size) << c.what;
        draw(frame, *target, {10, 10});
    }
}
