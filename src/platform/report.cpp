// The failure's one line, on Linux and in the browser (its console).
#include <cstdio>

#include "per_platform.hpp"

void report_failure(const char* name, const std::exception& failure)
{
    std::fprintf(stderr, "%s: %s\n", name, failure.what());
}
