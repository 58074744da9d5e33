#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <span>

#include "file_checks.hpp"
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
void expect_every_damage_fails(const std::string& name, const std::function<void()>& make,
                               Open open)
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

namespace {

// A PNG put together by hand, so that its pixel data can be broken while
// every chunk stays whole with a right CRC.
struct PngParts {
    Uint32 width = 4;
    Uint32 height = 3;
    Uint8 depth = 8;
    Uint8 colour = 6;  // RGBA
    Uint8 interlace = 0;
    std::string raw;  // filter byte + pixels, row by row, before compression
    bool palette = false;
};

std::string big_endian_32(Uint32 v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& body)
{
    const std::string type_and_body = type + body;
    const auto crc =
        static_cast<Uint32>(crc32(0, reinterpret_cast<const Bytef*>(type_and_body.data()),
                                  static_cast<uInt>(type_and_body.size())));
    return big_endian_32(static_cast<Uint32>(body.size())) + type_and_body + big_endian_32(crc);
}

std::string deflated(const std::string& raw)
{
    std::string out(compressBound(raw.size()), '\0');
    uLongf size = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

std::string png_file(const PngParts& p, const std::string& idat)
{
    std::string header = big_endian_32(p.width) + big_endian_32(p.height);
    header += {static_cast<char>(p.depth), static_cast<char>(p.colour), 0, 0,
               static_cast<char>(p.interlace)};
    std::string file = "\x89PNG\r\n\x1a\n";
    file += chunk("IHDR", header);
    if (p.palette) {
        file += chunk("PLTE", std::string(3 * 4, '\x40'));
    }
    // Split in two chunks, as encoders do for big images.
    file += chunk("IDAT", idat.substr(0, idat.size() / 2));
    file += chunk("IDAT", idat.substr(idat.size() / 2));
    file += chunk("IEND", "");
    return file;
}

// Rows of `row_bytes` pixel bytes, each after filter byte `filter`.
std::string rows(int count, std::size_t row_bytes, char filter = 0)
{
    std::string raw;
    for (int r = 0; r < count; ++r) {
        raw += filter;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            raw += static_cast<char>(40 + 7 * r + static_cast<int>(i));
        }
    }
    return raw;
}

bool decodes(const std::string& file)
{
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    const bool ok = s != nullptr;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace

TEST(Image, PngPixelDataMustFillTheImageExactly)
{
    std::mt19937 random(11);
    std::string noise(200, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random() & 0xFF);
    }
    const PngParts rgba{.raw = rows(3, 16)};
    // Adam7 on 4 x 3 RGBA: passes 2 and 3 are empty; 1, 4 and 5 have one row
    // of 1, 1 and 2 pixels, 6 two rows of 2, 7 one row of 4.
    const PngParts interlaced{
        .interlace = 1, .raw = rows(1, 4) + rows(1, 4) + rows(1, 8) + rows(2, 8) + rows(1, 16)};
    const PngParts palette{.width = 5, .depth = 2, .colour = 3, .raw = rows(3, 2), .palette = true};
    struct Case {
        const char* what;
        PngParts parts;
        std::string idat;
        bool intact;
    };
    const Case cases[] = {
        {"whole", rgba, deflated(rgba.raw), true},
        {"whole, interlaced", interlaced, deflated(interlaced.raw), true},
        {"whole, 2-bit palette", palette, deflated(palette.raw), true},
        {"random bytes for pixel data", rgba, noise, false},
        {"a row short", rgba, deflated(rows(2, 16)), false},
        {"a byte too many", rgba, deflated(rgba.raw + "x"), false},
        {"stream cut off", rgba, deflated(rgba.raw).substr(0, 12), false},
        {"unknown row filter", rgba, deflated(rows(3, 16, 5)), false},
        {"interlaced rows read as plain", interlaced, deflated(rgba.raw), false},
        {"palette image without its palette",
         PngParts{.width = 5, .depth = 2, .colour = 3, .raw = palette.raw}, deflated(palette.raw),
         false},
        {"bit depth the colour type forbids", PngParts{.depth = 4, .raw = rgba.raw},
         deflated(rgba.raw), false},
        {"60000 x 60000 declared, 3 rows given",
         PngParts{.width = 60000, .height = 60000, .raw = rgba.raw}, deflated(rgba.raw), false},
    };
    for (const Case& c : cases) {
        const std::string file = png_file(c.parts, c.idat);
        const std::span<const unsigned char> bytes(
            reinterpret_cast<const unsigned char*>(file.data()), file.size());
        EXPECT_EQ(png_is_intact(bytes), c.intact) << c.what;
        if (c.intact) {
            EXPECT_TRUE(decodes(file)) << c.what << ": the check passes what libpng refuses";
        }
    }
}
