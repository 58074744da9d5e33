// Picture files made by hand for the decoder's tests: PNG files chunk by
// chunk, JPEG files through libjpeg (with scan scripts of our own), the ways
// an asset turns up damaged, and the game's decoding beside SDL2_image's.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "picture_decoder.hpp"
#include "picture_file.hpp"

namespace fixture {

inline std::string bytes_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() & 0xFF);
    }
    return out;
}

inline std::string read_failure(const std::string& path)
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

inline const Damage damages[] = {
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

inline std::string big_endian_32(Uint32 v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

inline std::string chunk(const std::string& type, const std::string& body)
{
    const std::string type_and_body = type + body;
    const auto crc =
        static_cast<Uint32>(crc32(0, reinterpret_cast<const Bytef*>(type_and_body.data()),
                                  static_cast<uInt>(type_and_body.size())));
    return big_endian_32(static_cast<Uint32>(body.size())) + type_and_body + big_endian_32(crc);
}

inline std::string deflated(const std::string& raw)
{
    std::string out(compressBound(raw.size()), '\0');
    uLongf size = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

// `raw` deflated after `units` x 4 empty deflate blocks, each with codes of
// its own (dynamic Huffman codes, only the end code and one distance code),
// that the inflater builds tables for and gets nothing from: 45 bytes of
// every 4, a second or more of inflating for 32 MB of them.
inline std::string deflated_after_empty_blocks(const std::string& raw, std::size_t units)
{
    static constexpr unsigned char four_blocks[] = {
        0x04, 0xc0, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0xff, 0x6b, 0x10, 0x00, 0x07, 0x02,
        0x00, 0x00, 0x00, 0x00, 0x40, 0xfe, 0xaf, 0x41, 0x00, 0x1c, 0x08, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xf9, 0xbf, 0x06, 0x01, 0x70, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe4, 0xff, 0x1a};
    const std::string unit(std::begin(four_blocks), std::end(four_blocks));
    std::string out = "\x78\x01";
    out.reserve(2 + unit.size() * units + raw.size() + 9);
    for (std::size_t k = 0; k < units; ++k) {
        out += unit;
    }
    // The pixels in one stored block, the last.
    const auto length = static_cast<Uint16>(raw.size());
    out += {'\x01', static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
            static_cast<char>(~length & 0xFF), static_cast<char>((~length >> 8) & 0xFF)};
    out += raw;
    return out +
           big_endian_32(static_cast<Uint32>(adler32(1, reinterpret_cast<const Bytef*>(raw.data()),
                                                     static_cast<uInt>(raw.size()))));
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

// The pixel data `idat` in two chunks, as encoders do for big images, or in
// chunks of `most_per_chunk` bytes.
inline std::string png_file(const PngParts& p, const std::string& idat,
                            std::size_t most_per_chunk = 0)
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
    if (most_per_chunk == 0) {
        file += chunk("IDAT", idat.substr(0, idat.size() / 2));
        file += chunk("IDAT", idat.substr(idat.size() / 2));
    } else {
        for (std::size_t at = 0; at < idat.size(); at += most_per_chunk) {
            file += chunk("IDAT", idat.substr(at, most_per_chunk));
        }
    }
    file += chunk("IEND", "");
    return file;
}

inline std::string png_file(const PngParts& p) { return png_file(p, deflated(p.raw)); }

// Rows of `row_bytes` pixel bytes, each after filter byte `filter`.
inline std::string rows(int count, std::size_t row_bytes, char filter = 0)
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

inline std::span<const unsigned char> as_bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

inline std::string decode_failure(const std::string& file)
{
    return failure_of([&] {
        PictureBudget budget(picture_budget_bytes);
        (void)decode_picture(as_bytes(file), "p.png", {with_alpha(window_layout), window_layout},
                             budget);
    });
}

// What SDL2_image makes of the file, in the game's alpha layout; none when
// it refuses it.
inline SurfacePtr sdl_image_decode(const std::string& file)
{
    SurfacePtr raw(IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1));
    if (!raw) {
        return nullptr;
    }
    return in_alpha_layout(*raw);
}

// "" when both hold the same pixels, all four channels, else where not.
inline std::string pixel_difference(const SDL_Surface& a, const SDL_Surface& b)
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
inline Image game_decode(const std::string& file)
{
    write_bytes("graphics/p", file);
    // Counted on the tests' budget, which outlives the picture.
    DecodedPicture decoded = read_pixels("graphics/p", window_layout, test_budget());
    return {std::move(decoded.surface), std::nullopt, decoded.opaque, std::move(decoded.charge)};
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

inline std::string jpeg_file(const JpegRecipe& recipe)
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

inline std::string jpeg_file(int w, int h, bool progressive, int components = 3)
{
    return jpeg_file(
        JpegRecipe{.w = w, .h = h, .components = components, .progressive = progressive});
}

// One scan of a progressive script: `components` (0 to 2) from the first on,
// coefficients ss to se, successive approximation ah and al.
inline jpeg_scan_info scan(int components, int ss, int se, int ah, int al, int first = 0)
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
inline std::vector<jpeg_scan_info> scan_script(int components, int dc_scans, int ac_scans)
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
inline std::string jpeg_claiming(const std::string& jpeg, int w, int h)
{
    const std::size_t sof = jpeg.find("\xFF\xC0");
    std::string head = jpeg.substr(0, sof + 11);
    head[sof + 5] = static_cast<char>(h >> 8);
    head[sof + 6] = static_cast<char>(h);
    head[sof + 7] = static_cast<char>(w >> 8);
    head[sof + 8] = static_cast<char>(w);
    return head + jpeg.substr(sof + 11);
}

}  // namespace fixture
