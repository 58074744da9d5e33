#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "fixtures.hpp"

using namespace fixture;

namespace {

std::string bytes_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The ways an asset file turns up broken.
struct Damage {
    const char* what;
    void (*apply)(const std::filesystem::path&);
};

const Damage damages[] = {
    {"missing", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
    {"empty", [](const std::filesystem::path& p) { write_bytes(p, ""); }},
    {"cut in half",
     [](const std::filesystem::path& p) {
         const std::string all = bytes_of(p);
         write_bytes(p, all.substr(0, all.size() / 2));
     }},
    {"random bytes",
     [](const std::filesystem::path& p) {
         std::mt19937 random(7);
         std::string noise(4096, '\0');
         for (char& c : noise) {
             c = static_cast<char>(random() & 0xFF);
         }
         write_bytes(p, noise);
     }},
    {"a directory",
     [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
     }},
};

template <typename Open>
void expect_every_damage_fails(const std::string& name, const std::function<void()>& make, Open open)
{
    for (const Damage& d : damages) {
        make();
        d.apply(name);
        try {
            open();
            ADD_FAILURE() << name << " " << d.what << ": no failure";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(name), std::string::npos)
                << d.what << ": " << failure.what();
        }
        std::filesystem::remove_all(name);
    }
}

}  // namespace

TEST(Image, DamagedPicturesFailNamingTheFile)
{
    const TempWorkDir dir;
    const Image picture = painted(64, 48, [](int x, int y) {
        return Rgba{static_cast<Uint8>(x * 4), static_cast<Uint8>(y * 5), 90, 255};
    });
    expect_every_damage_fails(
        "graphics/p.png", [&] { save_png(picture, "graphics/p.png"); },
        [] { (void)Image::read("graphics/p.png"); });
    expect_every_damage_fails(
        "graphics/p.jpg", [&] { IMG_SaveJPG(picture.surface(), "graphics/p.jpg", 90); },
        [] { (void)Image::read("graphics/p.jpg"); });
}

TEST(Image, DamagedFontsFailNamingTheFile)
{
    const TtfSession ttf;
    const std::string font = bytes_of("graphics/Pixeltype.ttf");
    ASSERT_FALSE(font.empty());
    const TempWorkDir dir;
    expect_every_damage_fails(
        "graphics/f.ttf", [&] { write_bytes("graphics/f.ttf", font); },
        [] { (void)Font::open("graphics/f.ttf", 90); });
}

TEST(Image, ConvertResizeAndKey)
{
    const Image source = painted(3, 2, [](int x, int y) {
        return Rgba{static_cast<Uint8>(10 * x + 1), static_cast<Uint8>(10 * y + 1), 5, 255};
    });
    const Image converted = source.converted(window_layout);
    EXPECT_EQ(converted.surface()->format->format, SDL_PIXELFORMAT_ARGB8888);
    const Image big = converted.resized({9, 4});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(at(big, x, y), at(source, x / 3, y / 2));
        }
    }
    Image keyed = big.resized({9, 4});
    keyed.set_color_key(Color{1, 1, 5});
    EXPECT_EQ(keyed.color_key(), (Color{1, 1, 5}));
    Image target = screen({200, 200, 200, 255}, 9, 4);
    keyed.draw(*target.surface(), {0, 0});
    EXPECT_EQ(at(target, 0, 0), (Rgba{200, 200, 200, 255})) << "the key colour is skipped";
    EXPECT_EQ(at(target, 3, 0), (Rgba{11, 1, 5, 255}));
    keyed.draw(*target.surface(), {-100, 2000});  // wholly outside: clipped away

    const Image opaque_black = Image::black_image({4, 4}, window_layout);
    EXPECT_EQ(at(opaque_black, 3, 3), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(Image::black_image({0, 5}, window_layout).size(), (Size{0, 5}));
}
