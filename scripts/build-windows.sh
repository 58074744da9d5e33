#!/usr/bin/env bash
# Builds tavro for 64-bit Windows: build-windows/tavro.exe and
# build-windows/tavro-windows.zip, which holds the folder tavro/ with
# tavro.exe (linked statically: it needs only Windows' own DLLs), graphics/,
# LICENSE.txt and how-to-play.txt.
#
# Installs the Debian packages it misses (mingw-w64 and its build tools),
# then builds the libraries the game links (zlib, libpng, libjpeg-turbo,
# FreeType, SDL2, SDL2_ttf) from Debian's source packages with mingw-w64
# into a cache outside the work tree, ${XDG_CACHE_HOME:-$HOME/.cache}/tavro-windows/
# (see scripts/source-libs.sh), which later runs and fresh clones reuse; then
# the game itself, the "windows" preset of CMakePresets.json.
#
#     scripts/build-windows.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-windows"
tool=build-windows
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-windows"
# shellcheck source=scripts/source-libs.sh
. "$root/scripts/source-libs.sh"

# ---- packages ------------------------------------------------------------------------
"$root/scripts/deps.sh" windows

# ---- library recipes -----------------------------------------------------------------
# Everything below that shapes the libraries goes into the cache key.
recipe=1  # raise when a step changes in a way the flags do not show

triplet=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
lib_cflags="-O2"
set_cmake_common() {
    cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$lib_cflags -DNDEBUG"
        -DBUILD_SHARED_LIBS=OFF)
}
set_cmake_common
cmake_configure=(cmake "-DCMAKE_TOOLCHAIN_FILE=$toolchain")
flags=(
    [zlib]="--static"
    [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF"
    # SIMD as in Debian's own build for amd64 (nasm assembles it for win64).
    [libjpeg-turbo]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DWITH_TURBOJPEG=OFF"
    [freetype]="-DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
    [libsdl2]="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF"
    [libsdl2-ttf]="-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF"
)

# ---- the libraries ---------------------------------------------------------------------
build_library() {
    local name="$1" src="$2" work="$3"
    # shellcheck disable=SC2086 # the flags are words
    case "$name" in
    zlib)
        # Debian's zlib source has no win32/Makefile.gcc; its configure knows mingw.
        (cd "$src" && CHOST="$triplet" CC="$triplet-gcc-posix" CFLAGS="$lib_cflags" \
            ./configure ${flags[$name]} --prefix="$prefix" &&
            make -j"$jobs" libz.a && make install) >"$work/build.log" 2>&1
        ;;
    *) cmake_library "$name" "$src" "$work" ;;
    esac
}

choose_sources
library_manifest "mingw $("$triplet-g++-posix" --version | head -n 1)" "nasm $(nasm -v)" \
    "toolchain $(sha256sum <"$toolchain" | cut -c1-16)" "cmake ${cmake_common[*]}" \
    "C flags -ffile-prefix-map=ENTRY/="
# The paths the compiler writes into the libraries (SDL's asserts name their
# source files) start below the cache entry, not with this machine's folders:
# no build machine path ends up in the game. The entry's folder is known only
# now that the key is; the key holds the map as above.
lib_cflags+=" -ffile-prefix-map=$entry/="
set_cmake_common
build_libraries

# ---- the game and its zip ----------------------------------------------------------------
say "building the game into $out"
"$root/scripts/cmake-build.sh" windows -- \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
for f in tavro.exe tavro-windows.zip; do
    [ -f "$out/$f" ] || fail "$out/$f was not built"
done
say "done: $out/tavro-windows.zip ($(stat -c %s "$out/tavro-windows.zip") bytes)"
