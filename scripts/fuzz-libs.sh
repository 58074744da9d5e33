#!/usr/bin/env bash
# The libraries the fuzz targets link, built from Debian's source packages
# with the fuzzers' instrumentation: zlib, libpng, libjpeg-turbo, FreeType,
# HarfBuzz and SDL2_ttf, compiled by clang with libFuzzer's coverage
# (-fsanitize=fuzzer-no-link), AddressSanitizer, UndefinedBehaviorSanitizer and
# clang's source coverage (for llvm-cov), static, into a cache outside the
# work tree, ${XDG_CACHE_HOME:-$HOME/.cache}/tavro-fuzz/ (see
# scripts/source-libs.sh). SDL2 itself is Debian's: the targets use none of
# its code that reads a file.
#
#     scripts/fuzz-libs.sh          builds them (once) and prints the prefix
#     . scripts/fuzz-libs.sh        the same, and sets $prefix for the caller
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool=fuzz-libs
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-fuzz"
# shellcheck source=scripts/source-libs.sh
. "$root/scripts/source-libs.sh"

"$root/scripts/deps.sh" fuzz

# ---- library recipes -----------------------------------------------------------------
# Everything below that shapes the libraries goes into the cache key.
recipe=1  # raise when a step changes in a way the flags do not show

# HarfBuzz after FreeType, which it draws with; SDL2 from Debian.
sources=(zlib libpng1.6 libjpeg-turbo freetype harfbuzz libsdl2-ttf)

# The same instrumentation as the fuzz preset gives the game's own code.
instrument="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer
    -fprofile-instr-generate -fcoverage-mapping"
# shellcheck disable=SC2116 # one line
lib_cflags="-O1 -g $(echo $instrument)"
link_flags="-fsanitize=address,undefined -fprofile-instr-generate"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang
    -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_C_FLAGS_RELEASE=$lib_cflags -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELEASE=$lib_cflags -DNDEBUG" "-DCMAKE_EXE_LINKER_FLAGS=$link_flags"
    "-DCMAKE_SHARED_LINKER_FLAGS=$link_flags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DBUILD_SHARED_LIBS=OFF)
cmake_configure=(cmake)
flags=(
    [zlib]="--static"
    # The C code, not the hand-written SIMD code, which the sanitizers cannot see into.
    [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF"
    [libjpeg-turbo]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF"
    # As Debian builds it (with PNG, for colour bitmap strikes), without the
    # compressions no TrueType file uses.
    [freetype]="-DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DFT_DISABLE_BZIP2=ON
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
    [harfbuzz]="-DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF
        -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF"
    [libsdl2-ttf]="-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF"
)

# ---- the libraries ---------------------------------------------------------------------
build_library() {
    local name="$1" src="$2" work="$3"
    # shellcheck disable=SC2086 # the flags are words
    case "$name" in
    zlib)
        (cd "$src" && CC=clang CFLAGS="$lib_cflags" LDFLAGS="$link_flags" \
            ./configure ${flags[$name]} --prefix="$prefix" &&
            make -j"$jobs" libz.a && make install) >"$work/build.log" 2>&1
        ;;
    *) cmake_library "$name" "$src" "$work" ;;
    esac
}

choose_sources
library_manifest "clang $(clang --version | head -n 1)" "cmake ${cmake_common[*]}"
build_libraries
[ "${BASH_SOURCE[0]}" != "$0" ] || echo "$prefix"
