// Reading pictures and the font from files nobody vouches for: what loads
// must load with exactly the pixels SDL2_image gives, and everything else
// must fail with one line that names the file and says why.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>
#include <malloc.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <span>
#include <string>

#include "asset_file.hpp"
#include "failing_calls.hpp"
#include "fixtures.hpp"
#include "game.hpp"
#include "picture_decoder.hpp"
#include "picture_file.hpp"
#include "spritesheet.hpp"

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

std::string noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() & 0xFF);
    }
    return out;
}

std::string read_failure(const std::string& path)
{
    return failure_of([&] {
        PictureBudget budget(picture_budget_bytes);
        (void)read_picture(path, window_layout, budget);
    });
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
    {"random bytes", [](const std::filesystem::path& p) { write_bytes(p, noise(4096, 7)); }},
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
        const std::string message = failure_of(open);
        EXPECT_NE(message.find(name), std::string::npos) << d.what << ": " << message;
        std::filesystem::remove_all(name);
    }
}

// ---- hand-made PNG files ----------------------------------------------------------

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

// A PNG put together by hand, so that any part of it can be broken while
// every chunk stays whole with a right CRC.
struct PngParts {
    Uint32 width = 4;
    Uint32 height = 3;
    Uint8 depth = 8;
    Uint8 colour = 6;  // RGBA
    Uint8 interlace = 0;
    std::string raw{};      // filter byte + pixels, row by row, before compression
    std::string palette{};  // PLTE body, if any
    std::string trns{};     // tRNS body, if any
    std::string extra{};    // whole chunks put just before the pixel data
};

std::string png_file(const PngParts& p, const std::string& idat)
{
    std::string header = big_endian_32(p.width) + big_endian_32(p.height);
    header += {static_cast<char>(p.depth), static_cast<char>(p.colour), 0, 0,
               static_cast<char>(p.interlace)};
    std::string file = "\x89PNG\r\n\x1a\n";
    file += chunk("IHDR", header);
    if (!p.palette.empty()) {
        file += chunk("PLTE", p.palette);
    }
    if (!p.trns.empty()) {
        file += chunk("tRNS", p.trns);
    }
    file += p.extra;
    // Split in two chunks, as encoders do for big images.
    file += chunk("IDAT", idat.substr(0, idat.size() / 2));
    file += chunk("IDAT", idat.substr(idat.size() / 2));
    file += chunk("IEND", "");
    return file;
}

std::string png_file(const PngParts& p) { return png_file(p, deflated(p.raw)); }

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

std::span<const unsigned char> as_bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::string decode_failure(const std::string& file)
{
    return failure_of([&] {
        PictureBudget budget(picture_budget_bytes);
        (void)decode_picture(as_bytes(file), "p.png", {with_alpha(window_layout), window_layout},
                             budget);
    });
}

// What SDL2_image makes of the file, in the game's alpha layout; none when
// it refuses it.
SurfacePtr sdl_image_decode(const std::string& file)
{
    SurfacePtr raw(IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
    if (!raw) {
        return nullptr;
    }
    return in_alpha_layout(*raw);
}

// "" when both hold the same pixels, all four channels, else where not.
std::string pixel_difference(const SDL_Surface& a, const SDL_Surface& b)
{
    if (a.w != b.w || a.h != b.h) {
        return "sizes differ";
    }
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            if (at(a, x, y) != at(b, x, y)) {
                std::ostringstream out;
                out << "at (" << x << ", " << y << "): " << at(a, x, y) << " against "
                    << at(b, x, y);
                return out.str();
            }
        }
    }
    return "";
}

// The game's own decoding of `file`, written out and read like an asset.
Image game_decode(const std::string& file)
{
    write_bytes("graphics/p", file);
    // No budget counts it: the picture outlives this call.
    PictureBudget budget(picture_budget_bytes);
    DecodedPicture picture = read_pixels("graphics/p", window_layout, budget);
    return Image(std::move(picture.surface), std::nullopt, picture.opaque);
}

// ---- JPEG files made with libjpeg ---------------------------------------------------

struct JpegRecipe {
    int w = 16;
    int h = 16;
    int components = 3;
    bool progressive = false;
    std::vector<jpeg_scan_info> scans{};  // a scan script of our own, if any
    bool arithmetic = false;
    bool full_chroma = false;  // colour at every pixel (4:4:4), not every other one
    bool noise = false;        // random pixels at the highest quality: as large as a file gets
};

std::string jpeg_file(const JpegRecipe& recipe)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(recipe.w);
    info.image_height = static_cast<JDIMENSION>(recipe.h);
    info.input_components = recipe.components;
    info.in_color_space = recipe.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, recipe.noise ? 100 : 90, TRUE);
    if (recipe.full_chroma || recipe.noise) {
        for (int c = 0; c < recipe.components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    if (recipe.progressive) {
        jpeg_simple_progression(&info);
    }
    if (!recipe.scans.empty()) {
        info.scan_info = recipe.scans.data();
        info.num_scans = static_cast<int>(recipe.scans.size());
    }
    info.arith_code = recipe.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const auto row_bytes = static_cast<std::size_t>(recipe.w * recipe.components);
    std::vector<unsigned char> row(row_bytes);
    std::mt19937 random(5);
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<std::size_t>(info.next_scanline);
        for (std::size_t i = 0; i < row_bytes; ++i) {
            row[i] =
                static_cast<unsigned char>(recipe.noise ? random() : (i * 7 + y * 13) ^ (i * y));
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return file;
}

std::string jpeg_file(int w, int h, bool progressive, int components = 3)
{
    return jpeg_file(
        JpegRecipe{.w = w, .h = h, .components = components, .progressive = progressive});
}

// One scan of a progressive script: `components` (0 to 2) from the first on,
// coefficients ss to se, successive approximation ah and al.
jpeg_scan_info scan(int components, int ss, int se, int ah, int al, int first = 0)
{
    jpeg_scan_info s{};
    s.comps_in_scan = components;
    for (int c = 0; c < components; ++c) {
        s.component_index[c] = first + c;
    }
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    return s;
}

// A legal script of the DC coefficients of every component, refined bit by
// bit (`dc_scans` scans), then one AC coefficient a scan, its high bits and
// then its last bit, component after component: `ac_scans` of them.
std::vector<jpeg_scan_info> scan_script(int components, int dc_scans, int ac_scans)
{
    std::vector<jpeg_scan_info> script{scan(components, 0, 0, 0, dc_scans - 1)};
    for (int al = dc_scans - 2; al >= 0; --al) {
        script.push_back(scan(components, 0, 0, al + 1, al));
    }
    for (int n = 0; n < ac_scans; ++n) {
        const int coefficient = 1 + n / 2 % 63;
        const bool refine = n % 2 == 1;
        script.push_back(
            scan(1, coefficient, coefficient, refine ? 1 : 0, refine ? 0 : 1, n / 126));
    }
    return script;
}

// A JPEG's first bytes up to and including its frame header, with the size
// the header claims changed.
std::string jpeg_claiming(const std::string& jpeg, int w, int h)
{
    const std::size_t sof = jpeg.find("\xFF\xC0");
    std::string head = jpeg.substr(0, sof + 11);
    head[sof + 5] = static_cast<char>(h >> 8);
    head[sof + 6] = static_cast<char>(h);
    head[sof + 7] = static_cast<char>(w >> 8);
    head[sof + 8] = static_cast<char>(w);
    return head + jpeg.substr(sof + 11);
}

}  // namespace

TEST(Image, DamagedPicturesFailNamingTheFile)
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

TEST(Image, ResizeAndKey)
{
    const SurfacePtr source = painted(3, 2, [](int x, int y) {
        return Rgba{static_cast<Uint8>(10 * x + 1), static_cast<Uint8>(10 * y + 1), 5, 255};
    });
    const Image converted(in_alpha_layout(*source));
    const Image big = converted.resized({9, 4});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(at(big, x, y), at(*source, x / 3, y / 2));
        }
    }
    const Image keyed(in_alpha_layout(big.pixels()), Color{1, 1, 5});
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
        const Image picture = frame_of({10, 20, 30, 255}, {4, 3});  // keyed: prepared with runs
        fresh(picture, "picture " + std::to_string(n));
        fresh(picture.resized({8, 6}), "its enlargement " + std::to_string(n));
        fresh(Image(in_alpha_layout(*solid(2, 2, {1, 2, 3, 128}))), "a blended picture");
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
        const SpriteSheet sheet(painted(2, 1,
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
    const SpriteSheet sheet(painted(8, 8,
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
             (void)Image(in_alpha_layout(*solid(4, 4, {1, 2, 3, 255})), black);
         },
         "cannot key a picture: planted failure"},
        {"the palette of an 8-bit picture resized", failing::Call::set_surface_palette,
         [] {
             SurfacePtr indexed =
                 made(SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 8, SDL_PIXELFORMAT_INDEX8), "8-bit");
             (void)Image(std::move(indexed)).resized({8, 4});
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
    const Image source(std::move(indexed));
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

// Every kind of PNG, at odd sizes: the same pixels as SDL2_image's decoding
// converted to the game's layout.
TEST(Image, EveryKindOfPngLoadsWithSdlImagesPixels)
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
        {"palette 8-bit, translucent entries", 3, 8, 1, true, "\x80\x10\xFF\x00"},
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

TEST(Image, PngsThatLibpngRefusesFailWithItsReason)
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

// A picture may claim any size in a few bytes: the claim is checked before
// a single pixel is made.
TEST(Image, OversizedPicturesAreRefusedFromTheirHeaders)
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

TEST(Image, JpegsAreJudgedByTheirDecoder)
{
    const std::string baseline = jpeg_file(64, 48, false);
    const std::string progressive = jpeg_file(64, 48, true);
    const std::string grey = jpeg_file(33, 17, false, 1);
    const auto cut = [](const std::string& file, std::size_t keep) { return file.substr(0, keep); };
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        std::string same_as;  // the file whose pixels it must show when it loads
    };
    const Case cases[] = {
        {"baseline", baseline, true, baseline},
        {"progressive", progressive, true, progressive},
        {"grey", grey, true, grey},
        {"with zero bytes after its end", baseline + std::string(16, '\0'), true, baseline},
        {"with a line of text after its end", baseline + "written by some tool\n", true, baseline},
        {"cut in half", cut(baseline, baseline.size() / 2), false, ""},
        {"cut in half, end marker added", cut(baseline, baseline.size() / 2) + "\xFF\xD9", false,
         ""},
        {"progressive cut after a third", cut(progressive, progressive.size() / 3), false, ""},
        {"progressive cut after a third, end marker added",
         cut(progressive, progressive.size() / 3) + "\xFF\xD9", false, ""},
        {"header only", cut(baseline, baseline.find("\xFF\xDA")), false, ""},
    };
    const TempWorkDir dir;
    for (const Case& c : cases) {
        const std::string message = decode_failure(c.file);
        if (!c.loads) {
            EXPECT_NE(message, "") << c.what << ": accepted";
            continue;
        }
        ASSERT_EQ(message, "") << c.what;
        const SurfacePtr reference = sdl_image_decode(c.same_as);
        ASSERT_TRUE(reference) << c.what;
        EXPECT_EQ(pixel_difference(game_decode(c.file).pixels(), *reference), "") << c.what;
    }
}

// Whatever a chunk that does not change the pixels holds, the picture loads
// with the pixels every reader shows; no amount of such chunks costs much.
TEST(Image, ChunksThatDoNotChangeThePixelsDecideNothing)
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

// Each scan of a JPEG goes over the picture once more: the scans and the
// blocks they go over are bounded, whatever the file's size.
TEST(Image, JpegScansAreBounded)
{
    const auto scans_of = [](int dc, int ac) {
        return JpegRecipe{.components = 1, .scans = scan_script(1, dc, ac)};
    };
    const TempWorkDir dir;
    // A grey picture of 100 scans loads; one more scan is refused.
    const std::string at_limit = jpeg_file(scans_of(11, max_jpeg_scans - 11));
    ASSERT_EQ(decode_failure(at_limit), "");
    EXPECT_EQ(pixel_difference(game_decode(at_limit).pixels(), *sdl_image_decode(at_limit)), "");
    EXPECT_EQ(decode_failure(jpeg_file(scans_of(11, max_jpeg_scans - 10))),
              "cannot decode p.png: the picture has more than 100 scans (a progressive JPEG has "
              "about 10)");

    // At the largest size, scans of all three components count three times:
    // 11 such scans and 68 of one component are 101 passes over a component.
    const int side = static_cast<int>(max_picture_side / 4);
    ASSERT_EQ(std::uint64_t(side) * side, max_picture_pixels);
    const std::string heavy = jpeg_file(
        JpegRecipe{.w = side, .h = side, .scans = scan_script(3, 11, 68), .full_chroma = true});
    EXPECT_NE(decode_failure(heavy).find("its scans go over more than 26214400 blocks"),
              std::string::npos)
        << decode_failure(heavy);

    // Arithmetic coding: a small file loads, a large one is refused unread.
    const std::string small =
        jpeg_file(JpegRecipe{.w = 64, .h = 48, .progressive = true, .arithmetic = true});
    ASSERT_EQ(decode_failure(small), "");
    EXPECT_EQ(pixel_difference(game_decode(small).pixels(), *sdl_image_decode(small)), "");
    const std::string large =
        jpeg_file(JpegRecipe{.w = 1800, .h = 1800, .arithmetic = true, .noise = true});
    ASSERT_GT(large.size(), max_arithmetic_jpeg_bytes);
    EXPECT_EQ(decode_failure(large),
              "cannot decode p.png: an arithmetic-coded JPEG of more than 8 MiB, which would "
              "take too long to decode");
}

// libjpeg's work is taken from the budget before it starts, and libjpeg may
// take no more than that: a file of several scans keeps every coefficient,
// counted as libjpeg lays them out for each sampling, so that a budget of
// just what the decoding takes is enough and one byte less is not.
TEST(Image, AJpegsWorkIsTakenFromTheBudget)
{
    const PictureLayouts layouts{with_alpha(window_layout), window_layout};
    struct Case {
        const char* what;
        JpegRecipe recipe;
    };
    // A sequential file whose three components come in a scan each.
    std::vector<jpeg_scan_info> one_a_component;
    for (int c = 0; c < 3; ++c) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.component_index[0] = c;
        scan.Se = DCTSIZE2 - 1;
        one_a_component.push_back(scan);
    }
    // Large enough that the coefficients outweigh libjpeg's other buffers.
    for (const Case& c : {
             Case{"progressive 4:2:0, odd sizes", {.w = 1501, .h = 1203, .progressive = true}},
             Case{"progressive 4:4:4",
                  {.w = 1400, .h = 1400, .progressive = true, .full_chroma = true}},
             Case{"progressive grey", {.w = 1777, .h = 1001, .components = 1, .progressive = true}},
             Case{"one scan a component", {.w = 1300, .h = 1300, .scans = one_a_component}},
             Case{"sequential", {.w = 1500, .h = 1500}},
         }) {
        const std::string file = jpeg_file(c.recipe);
        PictureBudget ample(picture_budget_bytes);
        ASSERT_NO_THROW((void)decode_picture(as_bytes(file), "p.jpg", layouts, ample)) << c.what;
        const std::uint64_t needed = ample.peak();
        const std::uint64_t pixels = std::uint64_t(c.recipe.w) * std::uint64_t(c.recipe.h) * 4;
        EXPECT_GT(needed, pixels) << c.what;
        EXPECT_EQ(ample.taken(), 0U) << c.what << ": everything is given back with the picture";

        PictureBudget exact(needed);
        EXPECT_NO_THROW((void)decode_picture(as_bytes(file), "p.jpg", layouts, exact)) << c.what;
        PictureBudget short_of_it(needed - 1);
        const std::string refusal = failure_of(
            [&] { (void)decode_picture(as_bytes(file), "p.jpg", layouts, short_of_it); });
        EXPECT_TRUE(refusal.starts_with("cannot decode p.jpg: decoding it would take ") &&
                    refusal.ends_with(" MiB that the game's pictures may take"))
            << c.what << ": " << refusal;
    }
}

TEST(Image, OnlyPngAndJpegAreDecoded)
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

TEST(AssetFile, FilesAreBoundedBeforeTheyAreRead)
{
    const TempWorkDir dir;
    const std::string png = png_file(PngParts{.raw = rows(3, 16)});
    // Sparse files: huge on paper, nothing on disk.
    for (const std::uintmax_t size : {max_asset_bytes + 1, std::uintmax_t{5} << 30}) {
        write_bytes("graphics/big.png", png);
        std::filesystem::resize_file("graphics/big.png", size);
        EXPECT_EQ(read_failure("graphics/big.png"),
                  "cannot read graphics/big.png: the file is too large (" + std::to_string(size) +
                      " bytes; at most 32 MiB)");
    }
    // Just at the bound the file is read, and its decoder judges what follows the picture.
    write_bytes("graphics/big.png", png);
    std::filesystem::resize_file("graphics/big.png", max_asset_bytes);
    EXPECT_EQ(read_asset("graphics/big.png").size(), max_asset_bytes);
}

// What is not a regular file is refused at once, and what is looked at is
// what was opened: a FIFO with no writer, put in the file's place after any
// look at its name, does not keep start-up waiting.
TEST(AssetFile, OnlyARegularFileIsRead)
{
    const TempWorkDir dir;
    const std::string png = png_file(PngParts{.raw = rows(3, 16)});
    const std::filesystem::path file = "graphics/p.png";
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"a directory", [&] { std::filesystem::create_directory(file); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"a device", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
    };
    for (const auto& [what, make] : cases) {
        make();
        EXPECT_EQ(read_failure(file), "cannot read graphics/p.png: not a regular file") << what;
        std::filesystem::remove(file);
    }
    write_bytes(file, png);
    const failing::SwappedForFifo swapped(file);
    EXPECT_EQ(read_failure(file), "cannot read graphics/p.png: not a regular file");
}

// A file may grow between the look at its size and the read: what is read
// is held to the bound as well.
TEST(AssetFile, AFileThatGrowsWhileItIsReadIsBoundedToo)
{
    const TempWorkDir dir;
    write_bytes("graphics/big.png", png_file(PngParts{.raw = rows(3, 16)}));
    std::filesystem::resize_file("graphics/big.png", max_asset_bytes);
    const failing::GrowsOnceOpened grows("graphics/big.png", max_asset_bytes + 4096);
    EXPECT_EQ(failure_of([] { (void)read_asset("graphics/big.png"); }),
              "cannot read graphics/big.png: the file is too large (" +
                  std::to_string(max_asset_bytes + 1) + " bytes; at most 32 MiB)");
}

TEST(Image, ACatSheetWhoseFramesWouldNotFitIsRefusedAtItsClick)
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

// ---- the font ------------------------------------------------------------------------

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
            (void)Font::open("graphics/f.ttf", 90, score_characters, {screen_width, screen_height});
        });
}

// SDL_ttf reads a font from its bytes until the font is closed: a font
// assigned over another, or one that goes, closes before its bytes go.
TEST(Font, AFontIsClosedBeforeItsBytesGo)
{
    const TtfSession ttf;
    const auto open = [] {
        return Font::open("graphics/Pixeltype.ttf", 90, score_characters,
                          {screen_width, screen_height});
    };
    const int before = failing::fonts_closed_over_lost_bytes();
    mallopt(M_PERTURB, 0xA5);  // freed memory is overwritten at once
    {
        Font font = open();
        font = open();
    }
    mallopt(M_PERTURB, 0);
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
    EXPECT_EQ(
        failure_of([] {
            (void)Font::open("graphics/f.ttf", 90, score_characters, {screen_width, screen_height});
        }),
        "");
    for (const Case& c : cases) {
        write_bytes("graphics/f.ttf", c.file);
        SDL_SetError("a stale message from before");
        const std::string message = failure_of([] {
            (void)Font::open("graphics/f.ttf", 90, score_characters, {screen_width, screen_height});
        });
        EXPECT_EQ(message.rfind("cannot open font graphics/f.ttf: ", 0), 0U)
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.find("stale"), std::string::npos) << c.what << ": " << message;
    }
}
