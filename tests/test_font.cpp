// The score font from a file nobody vouches for: damaged ones fail naming
// the file, a font is closed before its bytes go, and one that cannot draw
// the score legibly is refused.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <string>

#include "facts.hpp"
#include "failing_calls.hpp"
#include "font.hpp"
#include "picture_files.hpp"

using namespace fixture;

namespace {

std::size_t big_endian_at(const std::string& bytes, std::size_t at, int width)
{
    std::size_t v = 0;
    for (int i = 0; i < width; ++i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// The committed font with `edit(font, offset, length)` done to one table.
std::string with_table(const std::string& font, const std::string& tag,
                       const std::function<void(std::string&, std::size_t, std::size_t)>& edit)
{
    std::string out = font;
    const std::size_t tables = big_endian_at(font, 4, 2);
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, tag) == 0) {
            edit(out, big_endian_at(font, record + 8, 4), big_endian_at(font, record + 12, 4));
            return out;
        }
    }
    ADD_FAILURE() << "no table " << tag;
    return out;
}

std::string font_without(const std::string& font, const std::string& tag)
{
    return with_table(font, tag, [](std::string& f, std::size_t at, std::size_t length) {
        std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(at), length, '\0');
    });
}

// The 16-bit field at `offset` of table `tag` set to `value`.
std::string with_field(const std::string& font, const std::string& tag, std::size_t offset,
                       Uint16 value)
{
    return with_table(font, tag, [&](std::string& f, std::size_t at, std::size_t) {
        f[at + offset] = static_cast<char>(value >> 8);
        f[at + offset + 1] = static_cast<char>(value & 0xFF);
    });
}

// Every advance width in the horizontal metrics set to `advance`.
std::string with_advances(const std::string& font, Uint16 advance)
{
    std::size_t metrics = 0;
    (void)with_table(font, "hhea", [&](std::string& f, std::size_t at, std::size_t) {
        metrics = big_endian_at(f, at + 34, 2);
    });
    return with_table(font, "hmtx", [&](std::string& f, std::size_t at, std::size_t) {
        for (std::size_t m = 0; m < metrics; ++m) {
            f[at + 4 * m] = static_cast<char>(advance >> 8);
            f[at + 4 * m + 1] = static_cast<char>(advance & 0xFF);
        }
    });
}

}  // namespace

TEST(Font, DamagedFontsFailNamingTheFile)
{
    const TtfSession ttf;
    const std::string font = bytes_of("graphics/Pixeltype.ttf");
    ASSERT_FALSE(font.empty());
    const TempWorkDir dir;
    expect_every_damage_fails(
        "graphics/f.ttf", [&] { write_bytes("graphics/f.ttf", font); },
        [] {
            (void)Font::open("graphics/f.ttf", 90, score_characters, {screen_width, screen_height},
                             test_budget());
        });
}

// SDL_ttf reads a font from its bytes until the font is closed: a font
// assigned over another, or one that goes, closes before its bytes go.
TEST(Font, AFontIsClosedBeforeItsBytesGo)
{
    const TtfSession ttf;
    const auto open = [] {
        return Font::open("graphics/Pixeltype.ttf", 90, score_characters,
                          {screen_width, screen_height}, test_budget());
    };
    const int before = failing::fonts_closed_over_lost_bytes();
    const int watched = failing::fonts_opened_from_memory();
    mallopt(M_PERTURB, 0xA5);  // freed memory is overwritten at once
    {
        Font font = open();
        font = open();
    }
    mallopt(M_PERTURB, 0);
    EXPECT_EQ(failing::fonts_opened_from_memory(), watched + 2);
    EXPECT_EQ(failing::fonts_closed_over_lost_bytes(), before);
}

// A font that opens but would draw the score wrong, or not at all, is
// refused with the reason.
TEST(Font, AFontThatCannotDrawTheScoreIsRefused)
{
    const TtfSession ttf;
    const std::string font = bytes_of("graphics/Pixeltype.ttf");
    const TempWorkDir dir;
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"glyph locations zeroed", font_without(font, "loca"), "has no ink"},
        {"horizontal header zeroed", font_without(font, "hhea"), "does not advance"},
        // Extreme metrics: glyphs, lines or the score far larger than the
        // window, which would take memory out of all proportion to draw.
        {"16 units per em", with_field(font, "head", 18, 16), "pixels high"},
        {"every advance 65535", with_advances(font, 65535), "would take 6554 x"},
        {"16 units per em, every advance 65535",
         with_field(with_advances(font, 65535), "head", 18, 16), "pixels high"},
        {"the largest ascender and descender",
         with_field(with_field(with_field(with_field(font, "OS/2", 68, 32767), "OS/2", 70, 0x8000),
                               "OS/2", 74, 65535),
                    "OS/2", 76, 65535),
         "pixels high"},
        {"a PNG under the font's name", png_file(PngParts{.raw = rows(3, 16)}),
         "not a TrueType font"},
    };
    write_bytes("graphics/f.ttf", font);
    EXPECT_EQ(failure_of([] {
                  (void)Font::open("graphics/f.ttf", 90, score_characters,
                                   {screen_width, screen_height}, test_budget());
              }),
              "");
    for (const Case& c : cases) {
        write_bytes("graphics/f.ttf", c.file);
        SDL_SetError("a stale message from before");
        const std::string message = failure_of([] {
            (void)Font::open("graphics/f.ttf", 90, score_characters, {screen_width, screen_height},
                             test_budget());
        });
        EXPECT_EQ(message.rfind("cannot open font graphics/f.ttf: ", 0), 0U)
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.find("stale"), std::string::npos) << c.what << ": " << message;
    }
}
