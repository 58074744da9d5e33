// Where the art is looked for: the working folder's graphics/ first, then the
// one beside the program, and one line naming both when neither has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures.hpp"
#include "graphics_folder.hpp"

namespace {

using fixture::failure_of;
using fixture::TempWorkDir;
namespace fs = std::filesystem;

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// What the working folder holds under the name graphics.
enum class Entry { folder, file, none };

void make_entry(const fs::path& at, Entry entry)
{
    if (entry == Entry::folder) {
        fs::create_directory(at);
    } else if (entry == Entry::file) {
        std::ofstream(at) << "not a folder";
    }
}

struct Case {
    const char* what;
    Entry working;  // the working folder's graphics
    Entry program;  // the program folder's graphics
    bool program_known;
    const char* found;  // "working", "program" or "neither"
};

TEST(GraphicsFolder, WorkingFolderFirstThenBesideTheProgramThenOneLine)
{
    const Case cases[] = {
        {"both: the working folder wins, as it always did", Entry::folder, Entry::folder, true,
         "working"},
        {"only the working folder", Entry::folder, Entry::none, true, "working"},
        {"only beside the program", Entry::none, Entry::folder, true, "program"},
        {"a file named graphics is no folder", Entry::file, Entry::folder, true, "program"},
        {"neither", Entry::none, Entry::none, true, "neither"},
        {"the program's folder unknown", Entry::none, Entry::none, false, "neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempWorkDir dir;  // the working folder, with a folder graphics
        fs::remove(dir.graphics());
        make_entry(dir.graphics(), c.working);
        // A name in three scripts: the folder is passed on and named in UTF-8.
        const fs::path program = dir.path() / fs::path(u8"Παιχνίδια ゲーム Café");
        fs::create_directory(program);
        make_entry(program / "graphics", c.program);
        const std::string given = c.program_known ? utf8(program) + "/" : "";

        const std::string found = c.found;
        if (found == "working") {
            EXPECT_EQ(graphics_folder_in(given), "graphics/");
        } else if (found == "program") {
            EXPECT_EQ(graphics_folder_in(given), utf8(program / "graphics") + "/");
        } else {
            EXPECT_EQ(failure_of([&] { (void)graphics_folder_in(given); }),
                      "cannot find the folder graphics with the game's art: neither the working "
                      "folder " +
                          utf8(fs::current_path()) + " nor the program's folder " +
                          (c.program_known ? utf8(program) : "(unknown)") + " holds it");
        }
    }
}

}  // namespace
