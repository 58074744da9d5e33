// A file opened for reading as it is: opened first, without waiting for a
// writer (a FIFO does not block), and then asked what it is, so that what is
// checked is what is read, whatever takes its name in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputFile {
public:
    // Opens `path`; "" when it is open, else why not (the system's reason).
    [[nodiscard]] std::string open(const std::string& path);
    // What was opened: a regular file, and its size then.
    [[nodiscard]] bool regular() const { return regular_; }
    [[nodiscard]] std::uintmax_t size() const { return size_; }
    // Up to `bytes` bytes into `into`, fewer only at the end of the file;
    // "" when they were read, else why not. `got` says how many came.
    [[nodiscard]] std::string read(unsigned char* into, std::size_t bytes, std::size_t& got);

    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

private:
    int fd_ = -1;
    bool regular_ = false;
    std::uintmax_t size_ = 0;
};
