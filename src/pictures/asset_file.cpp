#include "asset_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "failure.hpp"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw Failure("cannot read " + path + ": " + reason);
}

std::string too_large(std::uintmax_t bytes)
{
    return "the file is too large (" + std::to_string(bytes) + " bytes; at most " +
           std::to_string(max_asset_bytes / (1024 * 1024)) + " MiB)";
}

// The size of the file at `path`, refused as read_asset says.
std::uintmax_t checked_size(const std::string& path)
{
    // A directory, a FIFO or a device would make a reader block or take a
    // nonsense size at its word.
    // The name in UTF-8, as fopen takes it on every system: std::filesystem
    // would read a plain string byte by byte on Windows.
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    if (error) {
        refuse(path, error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        refuse(path, "not a regular file");
    }
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    if (error) {
        refuse(path, error.message());
    }
    if (size == 0) {
        refuse(path, "the file is empty");
    }
    if (size > max_asset_bytes) {
        refuse(path, too_large(size));
    }
    return size;
}

// The whole file, which was `size` bytes large a moment ago.
std::vector<unsigned char> read_bytes(const std::string& path, std::uintmax_t size)
{
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        refuse(path, errno != 0 ? std::strerror(errno) : "cannot open it");
    }
    // The size may change while we read: never take more than the bound.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size) + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get()) != 0) {
        refuse(path, errno != 0 ? std::strerror(errno) : "read error");
    }
    if (got > max_asset_bytes) {
        refuse(path, too_large(got));
    }
    if (got == 0) {
        refuse(path, "the file is empty");
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::vector<unsigned char> read_asset(const std::string& path)
{
    return read_bytes(path, checked_size(path));
}

ChargedBytes read_asset(const std::string& path, PictureBudget& budget)
{
    const std::uintmax_t size = checked_size(path);
    Charge charge =
        budget.take(size + 1, path, "read", "the file of " + std::to_string(size) + " bytes");
    return {read_bytes(path, size), std::move(charge)};
}
