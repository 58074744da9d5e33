// The game's facts as JSON on stdout, as `tavro_reference facts` prints them,
// from the headers alone: what tools/reference/facts.py and CMake compile
// where no build is at hand (the art tool, the fault suite's tables, the
// configuration of the tests).
#include <cstdio>

#include "facts_json.hpp"

int main() { return std::fputs(facts_as_json().c_str(), stdout) < 0 ? 1 : 0; }
