// Picture files as the game reads them from graphics/: damaged ones and
// ones too large refused in one line that names the file, only PNG and JPEG
// decoded, a cat's sheet whose frames would not fit refused at its click.
#include <gtest/gtest.h>

#include <string>

#include "game.hpp"
#include "picture_files.hpp"

using namespace fixture;

TEST(PictureFile, DamagedPicturesFailNamingTheFile)
{
    const TempWorkDir dir;
    const SurfacePtr picture = painted(64, 48, [](int x, int y) {
        return Rgba{static_cast<Uint8>(x * 4), static_cast<Uint8>(y * 5), 90, 255};
    });
    expect_every_damage_fails(
        "graphics/p.png", [&] { save_png(*picture, "graphics/p.png"); },
        [] {
            PictureBudget budget(picture_budget_bytes);
            (void)read_picture("graphics/p.png", window_layout, budget);
        });
    expect_every_damage_fails(
        "graphics/p.jpg", [&] { IMG_SaveJPG(picture.get(), "graphics/p.jpg", 90); },
        [] {
            PictureBudget budget(picture_budget_bytes);
            (void)read_picture("graphics/p.jpg", window_layout, budget);
        });
}

// A picture may claim any size in a few bytes: the claim is checked before
// a single pixel is made.
TEST(PictureFile, OversizedPicturesAreRefusedFromTheirHeaders)
{
    const PngParts tiny{.raw = rows(3, 16)};
    const std::string jpeg = jpeg_file(16, 16, false);
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"a PNG of 30000 x 30000",
         png_file(PngParts{.width = 30000, .height = 30000, .raw = tiny.raw})},
        {"a PNG 16385 wide", png_file(PngParts{.width = 16385, .height = 1, .raw = tiny.raw})},
        {"a PNG of 4097 x 4097",
         png_file(PngParts{.width = 4097, .height = 4097, .raw = tiny.raw})},
        {"a JPEG header claiming 30000 x 30000", jpeg_claiming(jpeg, 30000, 30000)},
        {"a JPEG header claiming 16000 x 16000", jpeg_claiming(jpeg, 16000, 16000)},
    };
    for (const Case& c : cases) {
        const std::string message = decode_failure(c.file);
        EXPECT_NE(message.find("the picture is too large"), std::string::npos)
            << c.what << ": " << message;
    }
    // The largest allowed still loads (one grey row repeated, compressed small).
    const PngParts widest{.width = 16384, .height = 2, .colour = 0, .raw = rows(2, 16384)};
    EXPECT_EQ(decode_failure(png_file(widest)), "");
}

TEST(PictureFile, OnlyPngAndJpegAreDecoded)
{
    const TempWorkDir dir;
    // Tiny files of other formats, most of them claiming a huge picture.
    const std::string others[] = {
        std::string("GIF89a\x30\x75\x30\x75\x80\0\0", 13) + std::string(22, '\0'),
        std::string("BM", 2) + std::string(16, '\0') + std::string("\x30\x75\0\0\x30\x75\0\0", 8),
        "P6\n30000 30000\n255\n",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"/>",
        std::string("II*\0\x08\0\0\0", 8) + std::string(32, '\0'),  // TIFF
        "qoif",
    };
    for (const std::string& file : others) {
        write_bytes("graphics/p.png", file);
        SDL_SetError("a stale message from before");
        const std::string message = read_failure("graphics/p.png");
        EXPECT_EQ(message, "cannot decode graphics/p.png: not a PNG or JPEG picture")
            << file.substr(0, 4);
    }
}

TEST(PictureFile, ACatSheetWhoseFramesWouldNotFitIsRefusedAtItsClick)
{
    const TempWorkDir dir;
    // 1024 x 4200 pixels is a small picture, but its 58 frames would be
    // 1280 x 1000 each: 283 MiB.
    const PngParts sheet{.width = 1024, .height = 4200, .colour = 0, .raw = rows(4200, 1024)};
    write_bytes(dir.graphics() / "creme.png", png_file(sheet));
    const std::string message = failure_of([] {
        PictureBudget budget(picture_budget_bytes);
        (void)create_cat("creme.png", window_layout, budget);
    });
    EXPECT_EQ(message, "cannot cut graphics/creme.png: its 58 frames of 1280 x 1000 pixels would "
                       "take 283 MiB (at most 64 MiB)");
}
