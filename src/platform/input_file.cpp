#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Windows has neither FIFOs in a folder nor non-blocking opens, and opens in
// text mode unless told otherwise.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace {

// What fstat says, with sizes of 64 bits: Windows' plain fstat has 32 and
// fails on a larger file.
#ifdef _WIN32
using FileStatus = struct _stati64;
int status_of(int fd, FileStatus& status) { return ::_fstati64(fd, &status); }
#else
using FileStatus = struct stat;
int status_of(int fd, FileStatus& status) { return ::fstat(fd, &status); }
#endif

std::string system_reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

std::string InputFile::open(const std::string& path)
{
    // The name in UTF-8, as the system takes it (on Windows through the
    // manifest's code page, as fopen does).
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_BINARY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return system_reason(errno);
    }
    fd_ = fd;
    FileStatus status{};
    if (status_of(fd_, status) != 0) {
        return system_reason(errno);
    }
    regular_ = S_ISREG(status.st_mode);
    size_ = regular_ && status.st_size > 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
    return "";
}

std::string InputFile::read(unsigned char* into, std::size_t bytes, std::size_t& got)
{
    got = 0;
    while (got < bytes) {
        // At most 1 GiB a call, which every system reads whole.
        const std::size_t ask = std::min<std::size_t>(bytes - got, std::size_t{1} << 30);
        const auto n = ::read(fd_, into + got, static_cast<unsigned>(ask));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_reason(errno);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return "";
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}
