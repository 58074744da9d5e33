#include "graphics_folder.hpp"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "failure.hpp"

namespace {

namespace fs = std::filesystem;

inline constexpr const char* folder_name = "graphics";

// Paths from and to UTF-8 on every system (on Windows, whatever the code page).
fs::path from_utf8(const std::string& text) { return {std::u8string(text.begin(), text.end())}; }

std::string to_utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool is_folder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::string working_folder()
{
    std::error_code error;
    const fs::path here = fs::current_path(error);
    return error ? "(unknown: " + error.message() + ")" : to_utf8(here);
}

}  // namespace

std::string graphics_folder_in(const std::string& program_folder)
{
    if (is_folder(folder_name)) {
        return std::string(folder_name) + "/";
    }
    if (!program_folder.empty()) {
        const fs::path beside = from_utf8(program_folder) / folder_name;
        if (is_folder(beside)) {
            return to_utf8(beside) + static_cast<char>(fs::path::preferred_separator);
        }
    }
    fs::path program = from_utf8(program_folder);
    if (!program.has_filename()) {
        program = program.parent_path();  // without its last separator
    }
    throw Failure(std::string("cannot find the folder ") + folder_name +
                  " with the game's art: neither the working folder " + working_folder() +
                  " nor the program's folder " +
                  (program_folder.empty() ? "(unknown)" : to_utf8(program)) + " holds it");
}

std::string graphics_folder()
{
    if (is_folder(folder_name)) {
        return graphics_folder_in("");
    }
    const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), SDL_free);
    return graphics_folder_in(base ? base.get() : "");
}
