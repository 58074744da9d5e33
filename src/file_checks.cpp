#include "file_checks.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "image.hpp"

namespace {

std::uint32_t big_endian(std::span<const unsigned char> bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table.at(n) = c;
    }
    return table;
}();

std::uint32_t crc32(std::span<const unsigned char> bytes)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (const unsigned char b : bytes) {
        c = crc_table.at((c ^ b) & 0xFFU) ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

}  // namespace

void require_plain_file(const std::string& path)
{
    // SDL's file reading takes a directory's nonsense size at its word.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        throw Failure("cannot read " + path + ": " + error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw Failure("cannot read " + path + ": not a regular file");
    }
    if (std::filesystem::file_size(path, error) == 0 && !error) {
        throw Failure("cannot read " + path + ": the file is empty");
    }
}

bool jpeg_is_complete(std::span<const unsigned char> data)
{
    return data.size() >= 4 && data[data.size() - 2] == 0xFF && data[data.size() - 1] == 0xD9;
}

namespace {

constexpr std::uint32_t chunk_ihdr = 0x49484452U;
constexpr std::uint32_t chunk_plte = 0x504C5445U;
constexpr std::uint32_t chunk_idat = 0x49444154U;
constexpr std::uint32_t chunk_iend = 0x49454E44U;

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits_per_pixel = 0;
    bool interlaced = false;
    bool needs_palette = false;
};

// The header's fields as libpng accepts them; false for anything it refuses.
bool read_header(std::span<const unsigned char> body, PngHeader& header)
{
    if (body.size() != 13) {
        return false;
    }
    header.width = big_endian(body, 0, 4);
    header.height = big_endian(body, 4, 4);
    const int depth = body[8];
    const int colour = body[9];
    int channels = 0;
    bool depth_ok = false;
    switch (colour) {
    case 0:  // grey
        channels = 1;
        depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3:  // palette
        channels = 1;
        depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2:  // RGB
        channels = 3;
        depth_ok = depth == 8 || depth == 16;
        break;
    case 4:  // grey and alpha
        channels = 2;
        depth_ok = depth == 8 || depth == 16;
        break;
    case 6:  // RGBA
        channels = 4;
        depth_ok = depth == 8 || depth == 16;
        break;
    default:
        return false;
    }
    constexpr std::uint32_t largest_side = 1'000'000;  // libpng's own limit
    if (!depth_ok || header.width == 0 || header.height == 0 || header.width > largest_side ||
        header.height > largest_side || body[10] != 0 || body[11] != 0 || body[12] > 1) {
        return false;
    }
    header.bits_per_pixel = depth * channels;
    header.interlaced = body[12] == 1;
    header.needs_palette = colour == 3;
    return true;
}

// The rows the decoder will unfilter, pass by pass: each row is one filter
// byte and its packed pixels.
struct RowRun {
    std::uint64_t rows = 0;
    std::uint64_t row_bytes = 0;  // filter byte included
};

std::vector<RowRun> row_runs(const PngHeader& h)
{
    const auto bytes_for = [&](std::uint64_t pixels) {
        return 1 + (pixels * static_cast<std::uint64_t>(h.bits_per_pixel) + 7) / 8;
    };
    if (!h.interlaced) {
        return {{h.height, bytes_for(h.width)}};
    }
    // Adam7: start column, start row, column step, row step of each pass.
    static constexpr std::array<std::array<std::uint64_t, 4>, 7> passes{{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    std::vector<RowRun> runs;
    for (const auto& [x0, y0, dx, dy] : passes) {
        const std::uint64_t w = h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t rows = h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0;
        if (w > 0 && rows > 0) {
            runs.push_back({rows, bytes_for(w)});
        }
    }
    return runs;
}

// Inflates the pixel data without keeping it: the stream must be whole, end
// exactly where the image does, and start every row with a known filter.
bool pixel_data_fits(const std::vector<std::span<const unsigned char>>& idat,
                     const PngHeader& header)
{
    const std::vector<RowRun> runs = row_runs(header);
    std::size_t run = 0;
    std::uint64_t row = 0;
    std::uint64_t in_row = 0;  // bytes of the current row seen so far
    const auto take = [&](std::span<const unsigned char> out) {
        for (std::size_t i = 0; i < out.size();) {
            if (run == runs.size()) {
                return false;  // more data than the image holds
            }
            if (in_row == 0 && out[i] > 4) {
                return false;  // not one of the five filters
            }
            const std::uint64_t step =
                std::min<std::uint64_t>(runs[run].row_bytes - in_row, out.size() - i);
            i += static_cast<std::size_t>(step);
            in_row += step;
            if (in_row == runs[run].row_bytes) {
                in_row = 0;
                if (++row == runs[run].rows) {
                    row = 0;
                    ++run;
                }
            }
        }
        return true;
    };

    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    std::array<unsigned char, 16384> buffer{};
    int status = Z_OK;
    bool fits = true;
    for (std::size_t part = 0; part < idat.size() && status == Z_OK && fits; ++part) {
        // zlib takes non-const input but never writes to it.
        z.next_in = const_cast<unsigned char*>(
            idat[part].data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        z.avail_in = static_cast<uInt>(idat[part].size());
        while (status == Z_OK && fits && (z.avail_in > 0 || z.avail_out == 0)) {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR) {
                status = Z_OK;  // no progress possible: wants the next part
                break;
            }
            if (status == Z_OK || status == Z_STREAM_END) {
                fits = take({buffer.data(), buffer.size() - z.avail_out});
            }
        }
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return fits && whole && run == runs.size();
}

}  // namespace

bool png_is_intact(std::span<const unsigned char> data)
{
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1A, '\n'};
    if (data.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), data.begin())) {
        return false;
    }
    PngHeader header;
    bool have_header = false;
    bool have_palette = false;
    std::vector<std::span<const unsigned char>> idat;
    bool idat_ended = false;  // the pixel data must be one run of IDAT chunks
    std::size_t at = signature.size();
    while (data.size() - at >= 12) {
        const std::size_t length = big_endian(data, at, 4);
        if (length > data.size() - at - 12) {
            return false;
        }
        const auto type_and_body = data.subspan(at + 4, 4 + length);
        if (crc32(type_and_body) != big_endian(data, at + 8 + length, 4)) {
            return false;
        }
        const std::uint32_t type = big_endian(data, at + 4, 4);
        const auto body = data.subspan(at + 8, length);
        if (type == chunk_ihdr) {
            if (have_header || !read_header(body, header)) {
                return false;
            }
            have_header = true;
        } else if (!have_header) {
            return false;  // IHDR comes first
        } else if (type == chunk_plte) {
            have_palette = true;
        } else if (type == chunk_idat) {
            if (idat_ended || (header.needs_palette && !have_palette)) {
                return false;
            }
            idat.push_back(body);
        } else if (!idat.empty()) {
            idat_ended = true;
        }
        if (type == chunk_iend) {
            return !idat.empty() && pixel_data_fits(idat, header);
        }
        at += 12 + length;
    }
    return false;
}

bool font_is_complete(std::span<const unsigned char> data)
{
    if (data.size() < 12) {
        return true;  // too short to be a font at all: FreeType says so itself
    }
    const std::uint32_t magic = big_endian(data, 0, 4);
    if (magic != 0x00010000U && magic != 0x74727565U /* true */ &&
        magic != 0x4F54544FU /* OTTO */) {
        return true;
    }
    const std::size_t tables = big_endian(data, 4, 2);
    if (12 + 16 * tables > data.size()) {
        return false;
    }
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        const std::uint64_t offset = big_endian(data, record + 8, 4);
        const std::uint64_t length = big_endian(data, record + 12, 4);
        if (offset + length > data.size()) {
            return false;
        }
    }
    return true;
}
