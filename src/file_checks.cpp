#include "file_checks.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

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
}

bool jpeg_is_complete(std::span<const unsigned char> data)
{
    return data.size() >= 4 && data[data.size() - 2] == 0xFF && data[data.size() - 1] == 0xD9;
}

bool png_is_intact(std::span<const unsigned char> data)
{
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), data.begin())) {
        return false;
    }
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
        if (big_endian(data, at + 4, 4) == 0x49454E44U /* IEND */) {
            return true;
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
    if (magic != 0x00010000U && magic != 0x74727565U /* true */ && magic != 0x4F54544FU /* OTTO */) {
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
