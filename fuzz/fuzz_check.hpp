// A broken promise in a fuzz target: print it and abort, which the fuzzer
// (or the replay of kept inputs) reports as a failure with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzz_check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
