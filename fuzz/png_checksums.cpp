// libFuzzer's own mutations, then the checksum of every chunk of the PNG in
// the input made right again: libpng refuses a chunk whose checksum is wrong
// before it looks inside, so that without this almost no mutated PNG would
// ever reach the decompression and the decoding behind it. Linked into the
// fuzz programs of the picture decoder and the sheet cutting only.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

std::uint32_t big_endian(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

// The chunks after a PNG signature found in the first bytes (the sheet
// target's header comes before it), each checksum over its type and data.
void fix_checksums(std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
    const std::size_t look = std::min<std::size_t>(size, 16 + signature.size());
    const auto* found = std::search(data, data + look, signature.begin(), signature.end());
    if (found == data + look) {
        return;
    }
    std::size_t at = static_cast<std::size_t>(found - data) + signature.size();
    while (size - at >= 12) {
        const std::uint64_t length = big_endian(data + at);
        if (length > size - at - 12) {
            return;
        }
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, data + at + 4, static_cast<uInt>(length + 4)));
        std::uint8_t* out = data + at + 8 + length;
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + length;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int /*seed*/)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    fix_checksums(data, size);
    return size;
}
