// PNG files of every kind, decoded to exactly SDL2_image's pixels, and the
// ones libpng refuses refused with its reason; chunks that do not change
// the pixels decide nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "picture_files.hpp"

using namespace fixture;

// Every kind of PNG, at odd sizes: the same pixels as SDL2_image's decoding
// converted to the game's layout.
TEST(Png, EveryKindOfPngLoadsWithSdlImagesPixels)
{
    const TempWorkDir dir;
    struct Kind {
        const char* what;
        Uint8 colour;
        Uint8 depth;
        int channels;
        bool palette;
        std::string trns;
    };
    const std::string one_clear_index = std::string(1, '\xFF') + '\0';
    const Kind kinds[] = {
        {"grey 1-bit", 0, 1, 1, false, ""},
        {"grey 2-bit", 0, 2, 1, false, ""},
        {"grey 4-bit", 0, 4, 1, false, ""},
        {"grey 8-bit", 0, 8, 1, false, ""},
        {"grey 16-bit", 0, 16, 1, false, ""},
        {"grey and alpha 8-bit", 4, 8, 2, false, ""},
        {"grey and alpha 16-bit", 4, 16, 2, false, ""},
        {"RGB 8-bit", 2, 8, 3, false, ""},
        {"RGB 16-bit", 2, 16, 3, false, ""},
        {"RGB 8-bit, one colour transparent", 2, 8, 3, false, std::string("\0\x2f\0\x36\0\x3d", 6)},
        {"RGBA 8-bit", 6, 8, 4, false, ""},
        {"RGBA 16-bit", 6, 16, 4, false, ""},
        {"palette 1-bit", 3, 1, 1, true, ""},
        {"palette 2-bit", 3, 2, 1, true, ""},
        {"palette 4-bit", 3, 4, 1, true, ""},
        {"palette 8-bit", 3, 8, 1, true, ""},
        {"palette 8-bit, one index transparent", 3, 8, 1, true, one_clear_index},
        // Four entries, the last fully clear: the length given, for a string
        // made of the characters alone would end at the NUL.
        {"palette 8-bit, translucent entries", 3, 8, 1, true, std::string("\x80\x10\xFF\x00", 4)},
    };
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 3)};
    }
    std::mt19937 random(5);
    for (const Kind& kind : kinds) {
        for (const Size size : {Size{1, 1}, Size{7, 3}, Size{33, 17}}) {
            for (const Uint8 interlace : {Uint8{0}, Uint8{1}}) {
                PngParts p{.width = static_cast<Uint32>(size.w),
                           .height = static_cast<Uint32>(size.h),
                           .depth = kind.depth,
                           .colour = kind.colour,
                           .interlace = interlace};
                if (kind.palette) {
                    p.palette =
                        palette.substr(0, 3 * (std::size_t{1} << std::min<int>(kind.depth, 8)));
                }
                p.trns = kind.trns;
                // Random pixels, unfiltered, pass by pass for interlaced files.
                const auto row_bytes = [&](Uint32 w) {
                    return (std::size_t{w} * static_cast<std::size_t>(kind.channels * kind.depth) +
                            7) /
                           8;
                };
                const auto add_rows = [&](Uint32 w, Uint32 count) {
                    for (Uint32 r = 0; r < count && w > 0; ++r) {
                        p.raw += '\0';
                        for (std::size_t i = 0; i < row_bytes(w); ++i) {
                            // Palette indices stay inside the palette.
                            p.raw += static_cast<char>(
                                kind.palette && kind.depth == 8 ? random() % 200 : random() & 0xFF);
                        }
                    }
                };
                if (interlace == 0) {
                    add_rows(p.width, p.height);
                } else {
                    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                              {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                              {0, 1, 1, 2}};
                    for (const auto& [x0, y0, dx, dy] : passes) {
                        const auto w =
                            static_cast<Uint32>(size.w > x0 ? (size.w - x0 + dx - 1) / dx : 0);
                        const auto h =
                            static_cast<Uint32>(size.h > y0 ? (size.h - y0 + dy - 1) / dy : 0);
                        add_rows(w, h);
                    }
                }
                const std::string file = png_file(p);
                const std::string what = std::string(kind.what) + " " + std::to_string(size.w) +
                                         "x" + std::to_string(size.h) +
                                         (interlace != 0 ? " interlaced" : "");
                const SurfacePtr reference = sdl_image_decode(file);
                ASSERT_TRUE(reference) << what << ": SDL2_image refuses the test file";
                const Image ours = game_decode(file);
                EXPECT_EQ(pixel_difference(ours.pixels(), *reference), "") << what;
            }
        }
    }
}

TEST(Png, PngsThatLibpngRefusesFailWithItsReason)
{
    const PngParts rgba{.raw = rows(3, 16)};
    const PngParts interlaced{
        .interlace = 1, .raw = rows(1, 4) + rows(1, 4) + rows(1, 8) + rows(2, 8) + rows(1, 16)};
    const PngParts palette{
        .width = 5, .depth = 2, .colour = 3, .raw = rows(3, 2), .palette = std::string(12, '\x40')};
    const std::string whole = png_file(rgba);
    const std::string header_end = whole.substr(0, 33);  // signature and IHDR
    const std::string palette_file = png_file(palette);  // its PLTE chunk takes 24 bytes
    struct Case {
        const char* what;
        std::string file;
        const char* reason;  // a part of the message
    };
    const Case cases[] = {
        {"random bytes for pixel data", png_file(rgba, noise(200, 11)), ""},
        {"a row short", png_file(rgba, deflated(rows(2, 16))), "Not enough image data"},
        {"a byte too many", png_file(rgba, deflated(rgba.raw + "x")), "data"},
        {"stream cut off", png_file(rgba, deflated(rgba.raw).substr(0, 12)), ""},
        {"unknown row filter", png_file(rgba, deflated(rows(3, 16, 5))), "filter"},
        {"interlaced rows read as plain", png_file(interlaced, deflated(rgba.raw)), ""},
        {"palette image without its palette",
         png_file(PngParts{.width = 5, .depth = 2, .colour = 3, .raw = palette.raw}), "PLTE"},
        {"bit depth the colour type forbids", png_file(PngParts{.depth = 4, .raw = rgba.raw}),
         "IHDR"},
        {"an unknown critical chunk", header_end + chunk("ABCD", "x") + whole.substr(33), "ABCD"},
        {"a chunk name with a NUL",
         header_end + chunk(std::string("AB\0D", 4), "x") + whole.substr(33), ""},
        {"a second palette",
         palette_file.substr(0, 33 + 24) + chunk("PLTE", std::string(12, '\x41')) +
             palette_file.substr(33 + 24),
         "PLTE"},
        {"a 4-byte palette",
         png_file(PngParts{.width = 5,
                           .depth = 2,
                           .colour = 3,
                           .raw = palette.raw,
                           .palette = std::string(4, '\x40')}),
         "PLTE"},
        {"a bad checksum", whole.substr(0, 30) + "\x01" + whole.substr(31), "CRC"},
        {"cut after the pixel data", whole.substr(0, whole.size() - 12), "cut off"},
    };
    EXPECT_EQ(decode_failure(whole), "") << "the intact file";
    EXPECT_EQ(decode_failure(png_file(interlaced)), "") << "the intact interlaced file";
    EXPECT_EQ(decode_failure(palette_file), "") << "the intact palette file";
    for (const Case& c : cases) {
        const std::string message = decode_failure(c.file);
        EXPECT_NE(message, "") << c.what << ": accepted";
        EXPECT_EQ(message.rfind("cannot decode p.png: ", 0), 0U) << c.what << ": " << message;
        EXPECT_GT(message.size(), std::string("cannot decode p.png: ").size()) << c.what;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
}

// Whatever a chunk that does not change the pixels holds, the picture loads
// with the pixels every reader shows; no amount of such chunks costs much.
TEST(Png, ChunksThatDoNotChangeThePixelsDecideNothing)
{
    const PngParts rgb{.colour = 2, .raw = rows(3, 12)};
    const PngParts palette{
        .width = 5, .depth = 2, .colour = 3, .raw = rows(3, 2), .palette = std::string(12, '\x40')};
    const auto with = [](PngParts p, const std::string& chunks) {
        p.extra = chunks;
        return png_file(p);
    };
    std::string many_texts;
    for (int n = 0; n < 1100; ++n) {
        many_texts += chunk("tEXt", "Comment" + std::string(1, '\0') + std::to_string(n));
    }
    const std::string zero(1, '\0');
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"a colour profile of garbage",
         with(rgb, chunk("iCCP", "icc" + zero + zero + noise(300, 3)))},
        {"an sRGB rendering intent of 7", with(rgb, chunk("sRGB", "\x07"))},
        {"Exif data of garbage", with(rgb, chunk("eXIf", noise(100, 4)))},
        {"a time of garbage", with(rgb, chunk("tIME", "xyz"))},
        {"1100 text chunks", with(rgb, many_texts)},
        {"a 9 MB text chunk",
         with(rgb, chunk("tEXt", "Comment" + zero + std::string(9000000, 'a')))},
        {"compressed text that is not zlib",
         with(rgb, chunk("zTXt", "Comment" + zero + zero + noise(64, 5)))},
        {"a text chunk with a wrong checksum",
         with(rgb, chunk("tEXt", "Comment" + zero + "x").substr(0, 17) + "\xDE\xAD\xBE\xEF")},
        {"a chunk of our own", with(rgb, chunk("quIt", noise(40, 6)))},
        {"a suggested palette of 300 entries", with(rgb, chunk("PLTE", noise(900, 7)))},
        {"a transparency chunk longer than the palette",
         with(palette, chunk("tRNS", std::string(5, '\0')))},
        {"a transparency chunk in a picture with alpha",
         with(PngParts{.raw = rows(3, 16)}, chunk("tRNS", std::string(6, '\0')))},
    };
    const TempWorkDir dir;
    for (const Case& c : cases) {
        ASSERT_EQ(decode_failure(c.file), "") << c.what;
        const SurfacePtr reference = sdl_image_decode(c.file);
        ASSERT_TRUE(reference) << c.what << ": SDL2_image refuses it";
        EXPECT_EQ(pixel_difference(game_decode(c.file).pixels(), *reference), "") << c.what;
    }
    // A transparency chunk that fits still makes its pixels transparent.
    PngParts keyed = palette;
    keyed.trns = std::string(1, '\0');
    const Image shown = game_decode(png_file(keyed));
    EXPECT_EQ(pixel_difference(shown.pixels(), *sdl_image_decode(png_file(keyed))), "");
}
