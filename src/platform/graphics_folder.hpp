// Where the game's art is: the folder graphics of the working folder, and
// where that has none, the one beside the program, so that a start from
// another folder (a shortcut's "Start in", a full path typed anywhere) still
// finds the game's own art.
#pragma once

#include <string>

// The folder every asset is read from, as the start of its path: "graphics/"
// when the working folder holds a folder graphics; else the folder graphics
// in `program_folder` (a folder ending in its separator, in UTF-8, "" when
// unknown), with the platform's separator after it. Throws Failure naming
// both folders when neither holds it.
std::string graphics_folder_in(const std::string& program_folder);

// The same for this program, whose folder SDL_GetBasePath says: what the
// game prefixes each asset's name with, just before opening it.
std::string graphics_folder();
