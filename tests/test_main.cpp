// The unit tests open graphics/ as the game does, relative to the working
// directory: they run from the repository root wherever they are started.
#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::filesystem::current_path(TAVRO_SOURCE_DIR);
    return RUN_ALL_TESTS();
}
