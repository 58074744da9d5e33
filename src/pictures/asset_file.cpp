#include "asset_file.hpp"

#include <utility>

#include "failure.hpp"
#include "input_file.hpp"

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw Failure("cannot read " + path + ": " + reason);
}

std::string too_large(std::uintmax_t bytes)
{
    return "the file is too large (" + std::to_string(bytes) + " bytes; at most " +
           std::to_string(max_asset_bytes / (1024 * 1024)) + " MiB)";
}

// Opens the file at `path` into `file`, refused as read_asset says. It is opened before
// it is looked at: a directory, a FIFO or a device would make a reader block
// or take a nonsense size at its word, and a regular file checked by its name
// could be swapped for one of them before it is opened.
void open_checked(const std::string& path, InputFile& file)
{
    if (const std::string problem = file.open(path); !problem.empty()) {
        refuse(path, problem);
    }
    if (!file.regular()) {
        refuse(path, "not a regular file");
    }
    if (file.size() == 0) {
        refuse(path, "the file is empty");
    }
    if (file.size() > max_asset_bytes) {
        refuse(path, too_large(file.size()));
    }
}

// The whole file, which was size() bytes large when it was opened.
std::vector<unsigned char> read_bytes(const std::string& path, InputFile& file)
{
    // The size may change while we read: never take more than the bound.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file.size()) + 1);
    std::size_t got = 0;
    if (const std::string problem = file.read(bytes.data(), bytes.size(), got); !problem.empty()) {
        refuse(path, problem);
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
    InputFile file;
    open_checked(path, file);
    return read_bytes(path, file);
}

ChargedBytes read_asset(const std::string& path, PictureBudget& budget)
{
    InputFile file;
    open_checked(path, file);
    const std::uintmax_t size = file.size();
    Charge charge =
        budget.take(size + 1, path, "read", "the file of " + std::to_string(size) + " bytes");
    return {read_bytes(path, file), std::move(charge)};
}
