// Checks the committed pictures and font in graphics/ the way the game reads them:
// with SDL2_image and SDL2_ttf only. Run from the repository root.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include "facts.hpp"
#include "sdl_handles.hpp"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string graphic(const std::string& name) { return "graphics/" + name; }

// Loads a picture and converts it to RGBA32 (bytes R, G, B, A in memory order).
SurfacePtr load_rgba(const std::string& name)
{
    SurfacePtr raw(IMG_Load(graphic(name).c_str()));
    if (!raw) {
        ADD_FAILURE() << name << ": " << IMG_GetError();
        return nullptr;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        ADD_FAILURE() << name << ": " << SDL_GetError();
    }
    return rgba;
}

struct Rgba {
    std::uint8_t r, g, b, a;
    bool pure_black() const { return r == 0 && g == 0 && b == 0; }
};

Rgba pixel_at(const SDL_Surface* s, int x, int y)
{
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    const std::uint8_t* p = row + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

enum class Format { png, jpeg };

bool has_format(const std::string& name, Format format)
{
    SDL_RWops* rw = SDL_RWFromFile(graphic(name).c_str(), "rb");
    if (rw == nullptr) {
        return false;
    }
    const bool ok = format == Format::png ? IMG_isPNG(rw) != 0 : IMG_isJPG(rw) != 0;
    SDL_RWclose(rw);
    return ok;
}

struct Cell {
    int col, row;  // zero-based
};

struct SheetCase {
    std::string file;
    int cols, rows, cell_w, cell_h;
    std::vector<Cell> cut;  // the cells the game cuts out and draws
};

// The cells of a cat's sheet that the game cuts, as the game's facts say:
// every frame of the sit, walk and play runs.
std::vector<Cell> cat_cells()
{
    std::vector<Cell> cells;
    const auto add_run = [&cells](int first_row, int count) {
        for (int k = 0; k < count; ++k) {
            const SheetCell cell = cat_cell_in_run(first_row, k);
            cells.push_back({cell.column, cell.row - 1});
        }
    };
    add_run(sit_first_row, sit_frames);
    add_run(walk_first_row, walk_directions * walk_frames);
    add_run(play_first_row, play_frames);
    return cells;
}

// The art draws a cat's cells 32 pixels square, the button's and the coin's 16.
std::vector<SheetCase> sheet_cases()
{
    std::vector<SheetCase> sheets;
    for (const Cat& cat : cats) {
        sheets.push_back({cat.sheet, cat_grid.columns, cat_grid.rows, 32, 32, cat_cells()});
    }
    sheets.push_back({buttons_file,
                      button_grid.columns,
                      button_grid.rows,
                      16,
                      16,
                      {{back_button_cell.column, back_button_cell.row - 1}}});
    std::vector<Cell> coin;
    for (int k = 0; k < coin_frames; ++k) {
        coin.push_back({k, 0});
    }
    sheets.push_back({coin_file, coin_grid.columns, coin_grid.rows, 16, 16, coin});
    return sheets;
}

// Lets gtest name a failing case by its file.
void PrintTo(const SheetCase& sheet, std::ostream* os) { *os << sheet.file; }

std::vector<std::string> portrait_names()
{
    std::vector<std::string> names;
    for (const Cat& cat : cats) {
        names.emplace_back(cat.picture);
    }
    return names;
}

TEST(AssetFormats, MeadowIsLargeEnoughJpeg)
{
    EXPECT_TRUE(has_format("grass_with_chicken.jpg", Format::jpeg));
    SurfacePtr meadow = load_rgba("grass_with_chicken.jpg");
    ASSERT_TRUE(meadow);
    EXPECT_GE(meadow->w, 1276);
    EXPECT_GE(meadow->h, 740);
}

TEST(AssetFormats, EveryOtherPictureIsPng)
{
    std::vector<std::string> names = {"forst_for_cats.png"};
    for (const auto& sheet : sheet_cases()) {
        names.push_back(sheet.file);
    }
    for (const auto& p : portrait_names()) {
        names.push_back(p);
    }
    for (const auto& name : names) {
        EXPECT_TRUE(has_format(name, Format::png)) << name;
    }
}

TEST(AssetFont, ScoreTextRendersAtGameSize)
{
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    {
        FontPtr font(TTF_OpenFont(graphic("Pixeltype.ttf").c_str(), 90));
        ASSERT_TRUE(font) << TTF_GetError();
        const char* family = TTF_FontFaceFamilyName(font.get());
        ASSERT_NE(family, nullptr);
        EXPECT_STRNE(family, "Pixeltype") << "the font is our own design with its own name";
        const SDL_Color black{0, 0, 0, 255};
        SurfacePtr text(TTF_RenderText_Solid(font.get(), "score: 0123456789", black));
        ASSERT_TRUE(text) << TTF_GetError();
        EXPECT_GE(text->h, 50);
        EXPECT_LE(text->h, 70);
        EXPECT_GT(text->w, text->h * 4) << "a line of 17 characters should be wide";
        // Every character the game could print must come from the font itself.
        for (std::uint16_t ch = 32; ch <= 126; ++ch) {
            EXPECT_TRUE(TTF_GlyphIsProvided(font.get(), ch)) << "missing char " << ch;
        }
    }
    TTF_Quit();
}

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, GridHasNoLeftoverStrip)
{
    const SheetCase& sheet = GetParam();
    SurfacePtr s = load_rgba(sheet.file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->w, sheet.cols * sheet.cell_w);
    EXPECT_EQ(s->h, sheet.rows * sheet.cell_h);
}

TEST_P(SheetTest, CutCellsHaveHardVisibleArtAndNoKeyColour)
{
    const SheetCase& sheet = GetParam();
    SurfacePtr s = load_rgba(sheet.file);
    ASSERT_TRUE(s);
    ASSERT_GE(s->w, sheet.cols * sheet.cell_w);
    ASSERT_GE(s->h, sheet.rows * sheet.cell_h);
    for (const Cell& cell : sheet.cut) {
        int visible = 0;
        int keyed = 0;
        int soft_alpha = 0;
        for (int y = 0; y < sheet.cell_h; ++y) {
            for (int x = 0; x < sheet.cell_w; ++x) {
                const Rgba p =
                    pixel_at(s.get(), cell.col * sheet.cell_w + x, cell.row * sheet.cell_h + y);
                if (p.a != 0 && p.a != 255) {
                    ++soft_alpha;
                }
                if (p.a > 0 && p.pure_black()) {
                    ++keyed;
                }
                if (p.a == 255 && !p.pure_black()) {
                    ++visible;
                }
            }
        }
        const std::string where = sheet.file + " col " + std::to_string(cell.col) + " row " +
                                  std::to_string(cell.row + 1) + " (from 1)";
        EXPECT_GT(visible, 0) << where << ": empty cell";
        EXPECT_EQ(keyed, 0) << where << ": pure black pixels would be keyed out";
        EXPECT_EQ(soft_alpha, 0) << where << ": alpha must be 0 or 255";
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetTest, ::testing::ValuesIn(sheet_cases()),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(AssetPictures, PortraitsSitOnBlackAndShowACat)
{
    for (const auto& name : portrait_names()) {
        SurfacePtr s = load_rgba(name);
        ASSERT_TRUE(s) << name;
        const std::pair<int, int> corners[] = {
            {0, 0}, {s->w - 1, 0}, {0, s->h - 1}, {s->w - 1, s->h - 1}};
        for (const auto& [x, y] : corners) {
            const Rgba p = pixel_at(s.get(), x, y);
            EXPECT_TRUE(p.pure_black() && p.a == 255)
                << name << ": corner " << x << "," << y << " should be opaque black";
        }
        long long art = 0;
        int soft_alpha = 0;
        for (int y = 0; y < s->h; ++y) {
            for (int x = 0; x < s->w; ++x) {
                const Rgba p = pixel_at(s.get(), x, y);
                if (p.a != 0 && p.a != 255) {
                    ++soft_alpha;
                }
                if (!p.pure_black() && p.a == 255) {
                    ++art;
                }
            }
        }
        EXPECT_EQ(soft_alpha, 0) << name;
        EXPECT_GE(art * 10, static_cast<long long>(s->w) * s->h * 3)
            << name << ": the cat should cover at least 30% of the picture";
    }
}

TEST(AssetPictures, ForestIsFullyOpaque)
{
    SurfacePtr s = load_rgba("forst_for_cats.png");
    ASSERT_TRUE(s);
    int see_through = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (pixel_at(s.get(), x, y).a != 255) {
                ++see_through;
            }
        }
    }
    EXPECT_EQ(see_through, 0);
}

}  // namespace
