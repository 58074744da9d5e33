// The failure's one line on Windows: on stderr, and in a message box when
// nobody reads stderr.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "per_platform.hpp"

// After the game's own headers, so that its macros reach none of them.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

std::wstring utf16(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// A program started from Explorer has no stderr at all: nobody would read
// the line there.
bool stderr_is_read()
{
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    return err != nullptr && err != INVALID_HANDLE_VALUE && GetFileType(err) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void report_failure(const char* name, const std::exception& failure)
{
    std::fprintf(stderr, "%s: %s\n", name, failure.what());
    if (!stderr_is_read()) {
        MessageBoxW(nullptr, utf16(failure.what()).c_str(), utf16(name).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}
