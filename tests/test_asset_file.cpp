// The files of graphics/ read once, and bounded before they are read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "asset_file.hpp"
#include "failing_calls.hpp"
#include "picture_files.hpp"

using namespace fixture;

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
