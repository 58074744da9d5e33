// The score font made from the part of its file that draws the score: the
// real font draws exactly as the whole file does, and a file built to make
// FreeType or SDL_ttf work out of all proportion (glyphs nested thousands
// deep, made of themselves or of thousands of others, substitution tables,
// bitmap strikes, CFF outlines) is refused by name or drawn without the parts
// the score does not need.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.hpp"
#include "font.hpp"
#include "font_subset.hpp"
#include "game.hpp"

using namespace fixture;

namespace {

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::span<const unsigned char> span_of(const std::string& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// ---- a TrueType file written here ------------------------------------------------------

void put16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// A glyph: a square of `side` units (no parts), or made of `parts` (glyph
// numbers, each moved `shift` units to the right of the last), or an outline
// of `contours` contours of `points_each` points each, going round a square.
struct TestGlyph {
    int side = 0;
    std::vector<unsigned> parts;
    int shift = 0;
    unsigned contours = 1;
    unsigned points_each = 4;

    static TestGlyph square(int side) { return {side, {}, 0}; }
    static TestGlyph made_of(std::vector<unsigned> parts, int shift = 0)
    {
        return {0, std::move(parts), shift};
    }
    static TestGlyph outline(unsigned contours, unsigned points_each)
    {
        return {400, {}, 0, contours, points_each};
    }
};

std::string glyph_data(const TestGlyph& g)
{
    std::string out;
    if (g.parts.empty()) {
        if (g.side == 0) {
            return out;  // empty, as a space is
        }
        put16(out, g.contours);
        for (int i = 0; i < 4; ++i) {
            put16(out, i < 2 ? 0 : g.side);
        }
        for (unsigned k = 1; k <= g.contours; ++k) {
            put16(out, k * g.points_each - 1);  // where each contour ends
        }
        put16(out, 0);  // no instructions
        // On-curve points round the square's corners, from (0, 0); their
        // coordinates as 16-bit deltas.
        const unsigned points = g.contours * g.points_each;
        out += std::string(points, '\x01');
        const std::array<int, 4> xs{0, 0, g.side, g.side};
        const std::array<int, 4> ys{0, g.side, g.side, 0};
        for (const std::array<int, 4>& corner : {xs, ys}) {
            int last = 0;
            for (unsigned p = 0; p < points; ++p) {
                const int at = corner.at((p % g.points_each) % 4);
                put16(out, static_cast<unsigned>(at - last) & 0xFFFF);
                last = at;
            }
        }
        return out;
    }
    put16(out, 0xFFFF);  // a composite glyph
    for (int i = 0; i < 4; ++i) {
        put16(out, 0);
    }
    for (std::size_t k = 0; k < g.parts.size(); ++k) {
        // 16-bit offsets that are x and y; more to come but for the last.
        put16(out, 0x0003 | (k + 1 < g.parts.size() ? 0x0020 : 0));
        put16(out, g.parts[k]);
        put16(out, static_cast<unsigned>(g.shift * static_cast<int>(k)) & 0xFFFF);
        put16(out, 0);
    }
    return out;
}

// A TrueType file of `glyphs` (glyph 0 is the one for missing characters),
// each character of `characters` drawn by the glyph `glyph_of` gives it, and
// `extra` tables as they are.
std::string test_font(const std::vector<TestGlyph>& glyphs,
                      const std::map<char, unsigned>& glyph_of,
                      const std::map<std::string, std::string>& extra = {})
{
    std::map<std::string, std::string> tables = extra;
    std::string& head = tables["head"];
    put32(head, 0x00010000);
    put32(head, 0);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, 1000);  // units per em
    head += std::string(16, '\0');
    for (int i = 0; i < 4; ++i) {
        put16(head, i < 2 ? 0 : 1000);
    }
    put16(head, 0);
    put16(head, 8);
    put16(head, 2);
    put16(head, 1);  // long offsets
    put16(head, 0);
    std::string& hhea = tables["hhea"];
    put32(hhea, 0x00010000);
    put16(hhea, 800);
    put16(hhea, 0x10000 - 200);
    hhea += std::string(26, '\0');
    put16(hhea, static_cast<unsigned>(glyphs.size()));
    std::string& maxp = tables["maxp"];
    put32(maxp, 0x00005000);
    put16(maxp, static_cast<unsigned>(glyphs.size()));
    std::string& glyf = tables["glyf"];
    std::string& loca = tables["loca"];
    std::string& hmtx = tables["hmtx"];
    for (const TestGlyph& g : glyphs) {
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += glyph_data(g);
        put16(hmtx, 600);
        put16(hmtx, 0);
    }
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    // A format 6 map: every code from the first to the last.
    std::string& cmap = tables["cmap"];
    const auto first = static_cast<unsigned char>(glyph_of.begin()->first);
    const auto last = static_cast<unsigned char>(glyph_of.rbegin()->first);
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    put16(cmap, 6);
    put16(cmap, 10 + 2 * (last - first + 1));
    put16(cmap, 0);
    put16(cmap, first);
    put16(cmap, last - first + 1);
    for (unsigned c = first; c <= last; ++c) {
        const auto found = glyph_of.find(static_cast<char>(c));
        put16(cmap, found != glyph_of.end() ? found->second : 0);
    }

    std::string out;
    put32(out, 0x00010000);
    put16(out, static_cast<unsigned>(tables.size()));
    out += std::string(6, '\0');
    std::size_t offset = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        out += tag;
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(offset));
        put32(out, static_cast<std::uint32_t>(data.size()));
        offset += (data.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, data] : tables) {
        out += data;
        out += std::string((4 - data.size() % 4) % 4, '\0');
    }
    return out;
}

// Squares for every character of the score, a glyph for each; glyph 0 empty.
std::vector<TestGlyph> score_glyphs(std::map<char, unsigned>& glyph_of)
{
    std::vector<TestGlyph> glyphs{TestGlyph::square(0)};
    for (const char c : std::string(score_characters)) {
        if (glyph_of.count(c) == 0) {
            glyph_of[c] = static_cast<unsigned>(glyphs.size());
            glyphs.push_back(TestGlyph::square(c == ' ' ? 0 : 400));
        }
    }
    return glyphs;
}

// A substitution table that draws glyph `from` as glyph `to` wherever a
// text is shaped (the feature "ccmp", which every shaper applies).
std::string substitution(unsigned from, unsigned to)
{
    std::string out;
    for (const unsigned v : {1U, 0U, 10U, 30U, 44U}) {  // version, where the lists lie
        put16(out, v);
    }
    // The scripts: the default one, whose one feature is feature 0.
    put16(out, 1);
    out += "DFLT";
    for (const unsigned v : {8U, 4U, 0U, 0U, 0xFFFFU, 1U, 0U}) {
        put16(out, v);
    }
    // The features: "ccmp", lookup 0.
    put16(out, 1);
    out += "ccmp";
    for (const unsigned v : {8U, 0U, 1U, 0U}) {
        put16(out, v);
    }
    // The lookups: one single substitution of `from` by `to`.
    for (const unsigned v : {1U, 4U, 1U, 0U, 1U, 8U, 2U, 8U, 1U, to, 1U, 1U, from}) {
        put16(out, v);
    }
    return out;
}

// The tags of a font file's tables, as its table directory lists them.
std::vector<std::string> table_tags(const std::vector<unsigned char>& font)
{
    std::vector<std::string> tags;
    const std::size_t count = std::size_t{font.at(4)} << 8 | font.at(5);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = 12 + 16 * k;
        tags.emplace_back(font.begin() + static_cast<std::ptrdiff_t>(at),
                          font.begin() + static_cast<std::ptrdiff_t>(at + 4));
    }
    return tags;
}

Font open_font(const std::string& file)
{
    return Font::from_bytes(span_of(file), "graphics/f.ttf", font_size, score_characters,
                            {screen_width, screen_height});
}

std::string refusal(const std::string& file)
{
    return failure_of([&] { (void)open_font(file); });
}

// The pixels of two 8-bit renderings, index by index, and their sizes.
bool same_rendering(const SDL_Surface& a, const SDL_Surface& b)
{
    if (a.w != b.w || a.h != b.h) {
        return false;
    }
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (row_of(a, y)[x] != row_of(b, y)[x]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// The real font drawn from the part of it the game keeps gives exactly the
// pixels SDL_ttf draws from the whole file.
TEST(FontSubset, TheRealFontDrawsAsTheWholeFile)
{
    const TtfSession ttf;
    const std::string file = bytes_of("graphics/Pixeltype.ttf");
    const Font font = open_font(file);
    const FontPtr whole(TTF_OpenFont("graphics/Pixeltype.ttf", font_size));
    ASSERT_TRUE(whole);
    for (const std::string text : {"score: 0", "score: 1234567890", "score: 99", "score: 41"}) {
        const SurfacePtr ours = font.render_solid(text, black);
        const SurfacePtr theirs(TTF_RenderText_Solid(whole.get(), text.c_str(), {0, 0, 0, 255}));
        ASSERT_TRUE(theirs);
        EXPECT_TRUE(same_rendering(*ours, *theirs)) << text;
    }
    EXPECT_LT(font_subset(span_of(file), score_characters, "f").size(), file.size());
}

// Glyphs made of other glyphs: as deep, as many and as large as a score
// could need they draw; past the bounds, or made of themselves, they are
// refused by name before FreeType follows them.
TEST(FontSubset, GlyphsMadeOfGlyphsAreBounded)
{
    const TtfSession ttf;
    struct Case {
        const char* what;
        int depth;                // '0' drawn by glyphs this deep over a square
        unsigned parts_each = 1;  // each made of this many of the next
        const char* reason;       // "" when it draws
    };
    const std::array cases{
        Case{"nested as deep as allowed", max_glyph_depth, 1, ""},
        Case{"nested one deeper", max_glyph_depth + 1, 1, "is nested more than 8 deep"},
        Case{"nested 20000 deep", 20000, 1, "is nested more than 8 deep"},
        Case{"64 squares, 4 x 4 x 4", 3, 4, ""},
        Case{"1024 squares in 5 levels of 4", 5, 4, "is made of more than 256 glyphs"},
        Case{"65536 squares in 8 levels of 4", max_glyph_depth, 4,
             "is made of more than 256 glyphs"},
    };
    for (const Case& c : cases) {
        std::map<char, unsigned> glyph_of;
        std::vector<TestGlyph> glyphs = score_glyphs(glyph_of);
        // Each level of `parts_each` glyphs, each made of all of the level
        // below side by side (FreeType refuses a glyph that uses one
        // composite twice, and overlapping squares would be a strain on its
        // rasterizer), over a small square.
        std::vector<unsigned> level{static_cast<unsigned>(glyphs.size())};
        glyphs.push_back(TestGlyph::square(20));
        unsigned below = level.front();
        int shift = 25;
        for (int depth = 0; depth < c.depth; ++depth) {
            std::vector<unsigned> parts = level;
            parts.resize(c.parts_each, level.front());
            level.clear();
            for (unsigned k = 0; k < c.parts_each; ++k) {
                level.push_back(static_cast<unsigned>(glyphs.size()));
                glyphs.push_back(TestGlyph::made_of(parts, shift));
            }
            below = level.front();
            shift = std::min(shift * static_cast<int>(c.parts_each), 1 << 14);
        }
        glyph_of['0'] = below;
        const std::string message = refusal(test_font(glyphs, glyph_of));
        if (c.reason[0] == '\0') {
            EXPECT_EQ(message, "") << c.what;
        } else {
            EXPECT_EQ(message,
                      std::string("cannot open font graphics/f.ttf: its glyph for '0' ") + c.reason)
                << c.what;
        }
    }
    // A glyph made of itself, and two made of each other.
    for (const bool pair : {false, true}) {
        std::map<char, unsigned> glyph_of;
        std::vector<TestGlyph> glyphs = score_glyphs(glyph_of);
        const auto first = static_cast<unsigned>(glyphs.size());
        glyphs.push_back(TestGlyph::made_of({pair ? first + 1 : first}));
        glyphs.push_back(TestGlyph::made_of({first}));
        glyph_of['7'] = first;
        EXPECT_EQ(refusal(test_font(glyphs, glyph_of)),
                  "cannot open font graphics/f.ttf: its glyph for '7' is made of itself")
            << (pair ? "a pair" : "one");
    }
}

// One point or contour more than the bounds, in one glyph or in the parts of
// a glyph together, is refused by name before FreeType reads the glyph; at
// the bounds the glyph is handed to FreeType (whose rasterizer may still not
// draw an outline this crowded, which is its own line).
TEST(FontSubset, GlyphsOfTooManyPointsOrContoursAreRefused)
{
    const TtfSession ttf;
    const std::string too_many =
        "cannot open font graphics/f.ttf: its glyph for '0' has more than 16384 points or "
        "4096 contours";
    struct Case {
        const char* what;
        unsigned contours;     // of each outline
        unsigned points_each;  // of each contour
        unsigned outlines;     // 1: the glyph is the outline; more: made of as many
        bool refused;
    };
    const std::array cases{
        Case{"4096 contours of a point", max_glyph_contours, 1, 1, false},
        Case{"4097 contours of a point", max_glyph_contours + 1, 1, 1, true},
        Case{"a contour of 16384 points", 1, max_glyph_points, 1, false},
        Case{"a contour of 16385 points", 1, max_glyph_points + 1, 1, true},
        Case{"two outlines of 8192 points", 1, max_glyph_points / 2, 2, false},
        Case{"three outlines of 8192 points", 1, max_glyph_points / 2, 3, true},
        Case{"two outlines of 2048 contours", max_glyph_contours / 2, 1, 2, false},
        Case{"three outlines of 2048 contours", max_glyph_contours / 2, 1, 3, true},
    };
    for (const Case& c : cases) {
        std::map<char, unsigned> glyph_of;
        std::vector<TestGlyph> glyphs = score_glyphs(glyph_of);
        std::vector<unsigned> parts;
        for (unsigned k = 0; k < c.outlines; ++k) {
            parts.push_back(static_cast<unsigned>(glyphs.size()));
            glyphs.push_back(TestGlyph::outline(c.contours, c.points_each));
        }
        if (c.outlines > 1) {
            glyphs.push_back(TestGlyph::made_of(parts, 450));
        }
        glyph_of['0'] = static_cast<unsigned>(glyphs.size() - 1);
        const std::string message = refusal(test_font(glyphs, glyph_of));
        if (c.refused) {
            EXPECT_EQ(message, too_many) << c.what;
        } else {
            EXPECT_NE(message, too_many) << c.what;
        }
    }
}

// Tables the score does not need are never read: a font with damaged or
// hostile ones draws exactly as the same font without them.
TEST(FontSubset, TablesTheScoreDoesNotNeedAreLeftOut)
{
    const TtfSession ttf;
    std::map<char, unsigned> glyph_of;
    const std::vector<TestGlyph> glyphs = score_glyphs(glyph_of);
    const Font plain = open_font(test_font(glyphs, glyph_of));
    const SurfacePtr expected = plain.render_solid("score: 1234567890", black);
    const std::vector<std::string> kept =
        table_tags(font_subset(span_of(test_font(glyphs, glyph_of)), score_characters, "f"));
    const std::string garbage(4096, '\xFF');
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "morx", "CBLC", "CBDT", "EBLC",
                            "EBDT", "sbix", "fvar", "gvar", "avar", "HVAR", "COLR", "CPAL",
                            "SVG ", "fpgm", "prep", "cvt ", "CFF ", "CFF2", "VORG"}) {
        const std::string file = test_font(glyphs, glyph_of, {{tag, garbage}});
        const Font font = open_font(file);
        EXPECT_TRUE(same_rendering(*font.render_solid("score: 1234567890", black), *expected))
            << tag;
        EXPECT_EQ(table_tags(font_subset(span_of(file), score_characters, "f")), kept) << tag;
    }
}

// A substitution table that turns a digit into another glyph (a huge one,
// in a file made to exhaust memory) changes nothing: the score is drawn
// glyph by glyph as the character map says.
TEST(FontSubset, SubstitutionsAreNotMade)
{
    const TtfSession ttf;
    std::map<char, unsigned> glyph_of;
    std::vector<TestGlyph> glyphs = score_glyphs(glyph_of);
    const std::string plain = test_font(glyphs, glyph_of);
    glyphs.push_back(TestGlyph::square(900));
    const std::string substituted = test_font(
        glyphs, glyph_of,
        {{"GSUB", substitution(glyph_of.at('0'), static_cast<unsigned>(glyphs.size() - 1))}});
    const std::string text = "score: 0";
    const auto whole = [&](const std::string& file) {
        const TempWorkDir dir;
        std::ofstream("f.ttf", std::ios::binary) << file;
        const FontPtr font(TTF_OpenFont("f.ttf", font_size));
        return SurfacePtr(TTF_RenderText_Solid(font.get(), text.c_str(), {0, 0, 0, 255}));
    };
    // SDL_ttf draws the whole file's '0' as the other glyph ...
    ASSERT_FALSE(same_rendering(*whole(substituted), *whole(plain)));
    // ... and the game's font as the '0' of the map.
    EXPECT_TRUE(same_rendering(*open_font(substituted).render_solid(text, black),
                               *open_font(plain).render_solid(text, black)));
}

TEST(FontSubset, OnlyTrueTypeOutlinesAreDrawn)
{
    std::map<char, unsigned> glyph_of;
    std::string cff = test_font(score_glyphs(glyph_of), glyph_of);
    cff.replace(0, 4, "OTTO");
    EXPECT_EQ(refusal(cff),
              "cannot open font graphics/f.ttf: its glyphs are CFF outlines, not TrueType ones");
    // CFF tables and no glyf table, whatever the file says it is.
    std::string no_glyf = test_font(score_glyphs(glyph_of), glyph_of, {{"CFF2", "x"}});
    no_glyf.replace(no_glyf.find("glyf"), 4, "glyF");
    EXPECT_EQ(refusal(no_glyf),
              "cannot open font graphics/f.ttf: its glyphs are CFF outlines, not TrueType ones");
}
