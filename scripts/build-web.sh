#!/usr/bin/env bash
# Builds tavro for the browser: the site in build-web/tavro-web/ (index.html,
# the game's code and art, its manifest, icons and service worker) and
# build-web/tavro-web.zip holding that folder.
#
# Installs the Debian packages it misses (Emscripten and its build tools),
# then builds the libraries the game links (zlib, libpng, libjpeg-turbo,
# FreeType, SDL2, SDL2_ttf) from Debian's source packages into a cache outside
# the work tree, ${XDG_CACHE_HOME:-$HOME/.cache}/tavro-web/ (see
# scripts/source-libs.sh), which later runs and fresh clones reuse.
#
#     scripts/build-web.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"
tool=build-web
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-web"
# shellcheck source=scripts/source-libs.sh
. "$root/scripts/source-libs.sh"

# emcc needs Debian's own Python and Node.js modules, whatever else is on PATH.
export EMSDK_PYTHON=/usr/bin/python3
export NODE_PATH=/usr/share/nodejs

# ---- packages ------------------------------------------------------------------------
"$root/scripts/deps.sh" web

# ---- library recipes -----------------------------------------------------------------
# Everything below that shapes the libraries goes into the cache key.
recipe=8  # raise when a step changes in a way the flags do not show

lib_cflags="-Oz"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$lib_cflags -DNDEBUG"
    -DBUILD_SHARED_LIBS=OFF)
cmake_configure=(emcmake cmake)
flags=(
    [zlib]="--static"
    [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF"
    # CMake's own size check gets size_t wrong under emcmake ("Cannot determine
    # word size"): say it.
    [libjpeg-turbo]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
        -DSIZE_T=4 -DHAVE_SIZE_T=TRUE"
    [freetype]="-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
    # Only what the game uses: video (the window's surface, drawn into by the
    # game and put on the canvas by it), events and timers; no audio,
    # joysticks, haptics, sensors, renderers, OpenGL ES or fallback drivers.
    [libsdl2]="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
        -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_RENDER=OFF
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF
        -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF"
    [libsdl2-ttf]="-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF"
)

# One change to a source: libjpeg-turbo's Huffman decoder keeps a bit buffer
# of size_t, 32 bits in wasm32 against 64 on the desktop, and so reads fewer
# bytes ahead; a JPEG whose last bytes are damaged then decodes in the browser
# and is refused on the desktop ("Premature end of JPEG file"). Upstream's
# choice for x32, a 64-bit buffer where size_t has 32 bits, makes the two read
# alike.
jpeg_patch='s/^#elif defined(__x86_64__) \&\& defined(__ILP32__)$/#elif (defined(__x86_64__) \&\& defined(__ILP32__)) || defined(__wasm32__)/'

# What the game never uses, left out of the libraries to make the download
# smaller (docs/performance.md, "The browser build's size", measures each).
#
# SDL: the blitters of what the game never draws (run-length encoded
# surfaces, 16-bit and YUV pixels), and SDL's generated blitters, which serve
# only colour and alpha modulation, scaling and the add, mod and mul blend
# modes; where anything still came to them, SDL's slow blitter does the same
# sums. No pixel changes for any picture.
sdl_cflags="-DSDL_HAVE_BLIT_AUTO=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_BLIT_N_RGB565=0 -DSDL_HAVE_YUV=0"
# FreeType with the modules a TrueType font needs: the TrueType driver, its
# tables (sfnt) and the monochrome rasterizer (the score is drawn solid). No
# hinting: neither the autohinter nor the bytecode interpreter changes a
# pixel of our pixel font at its size (tests/web/download_test.py compares
# every character with the desktop's drawing). And none of the options for
# what our font does not hold: compressed fonts (so no zlib of its own), Mac
# resource forks, glyph names, incremental loading, SVG glyphs, embedded
# bitmaps, colour layers, BDF properties, variations. A replacement font that
# relied on hinting or on one of them would be drawn otherwise, or refused,
# in the browser.
ft_modules='FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )'
ft_options_off="TT_CONFIG_OPTION_BYTECODE_INTERPRETER FT_CONFIG_OPTION_USE_ZLIB
    FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_MAC_FONTS FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK
    FT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_ADOBE_GLYPH_LIST
    FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG TT_CONFIG_OPTION_EMBEDDED_BITMAPS
    TT_CONFIG_OPTION_COLOR_LAYERS TT_CONFIG_OPTION_POSTSCRIPT_NAMES TT_CONFIG_OPTION_BDF
    TT_CONFIG_OPTION_GX_VAR_SUPPORT"
# libjpeg-turbo decodes only (its encoder is never linked), with the settings
# the game leaves as they are: the accurate integer IDCT and fancy
# upsampling, no colour quantization, no scaling (the IDCTs of other sizes
# than 8 x 8 serve only a scale the game never asks for), no markers kept.
jpeg_options_off="DCT_IFAST_SUPPORTED DCT_FLOAT_SUPPORTED UPSAMPLE_MERGING_SUPPORTED
    QUANT_1PASS_SUPPORTED QUANT_2PASS_SUPPORTED IDCT_SCALING_SUPPORTED SAVE_MARKERS_SUPPORTED"

# turn_off HEADER MACRO...: comments out each "#define MACRO" of HEADER.
turn_off() {
    local header="$1" macro
    shift
    for macro in "$@"; do
        grep -q "^#define  *$macro\b" "$header" || fail "no #define $macro in $header"
        sed -i "s|^#define  *$macro\b.*|/* $macro left out for the browser */|" "$header"
    done
}

# ---- the libraries ---------------------------------------------------------------------
build_library() {
    local name="$1" src="$2" work="$3"
    # shellcheck disable=SC2086 # the flags are words
    case "$name" in
    zlib)
        (cd "$src" && CFLAGS="$lib_cflags" emconfigure ./configure ${flags[$name]} --prefix="$prefix" &&
            emmake make -j"$jobs" libz.a && emmake make install) >"$work/build.log" 2>&1
        ;;
    libjpeg-turbo)
        sed -i "$jpeg_patch" "$src/jdhuff.h"
        grep -q '__wasm32__' "$src/jdhuff.h" || fail "cannot widen libjpeg-turbo's bit buffer"
        # shellcheck disable=SC2086 # the macros are words
        turn_off "$src/jmorecfg.h" $jpeg_options_off
        # Only the library: its tools are programs that do not link here.
        configure_library "$name" "$src" "$work"
        cmake --build "$work/build" --parallel "$jobs" --target jpeg-static >>"$work/build.log" 2>&1
        mkdir -p "$prefix/lib" "$prefix/include"
        cp "$work/build/libjpeg.a" "$prefix/lib/"
        cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$work/build/jconfig.h" \
            "$prefix/include/"
        ;;
    freetype)
        printf '%s\n' "$ft_modules" >"$src/include/freetype/config/ftmodule.h"
        # shellcheck disable=SC2086 # the macros are words
        turn_off "$src/include/freetype/config/ftoption.h" $ft_options_off
        cmake_library "$name" "$src" "$work"
        ;;
    libsdl2)
        CFLAGS="$sdl_cflags" cmake_library "$name" "$src" "$work"
        ;;
    *) cmake_library "$name" "$src" "$work" ;;
    esac
}

choose_sources
# shellcheck disable=SC2086,SC2116 # the lists on one line each
library_manifest "emcc $(emcc --version | head -n 1)" "cmake ${cmake_common[*]}" \
    "libjpeg-turbo jdhuff.h: $jpeg_patch" "libjpeg-turbo jmorecfg.h off: $(echo $jpeg_options_off)" \
    "libsdl2 CFLAGS: $sdl_cflags" "freetype ftmodule.h: $(echo $ft_modules)" \
    "freetype ftoption.h off: $(echo $ft_options_off)"
build_libraries

# ---- the game ----------------------------------------------------------------------------
say "building the game into $out"
# CMake remembers where it found each library: a build folder configured
# against another cache entry, or by anything else, starts afresh.
fresh=(--fresh)
if [ -f "$out/CMakeCache.txt" ] &&
    grep -qxF "CMAKE_PREFIX_PATH:UNINITIALIZED=$prefix" "$out/CMakeCache.txt"; then
    fresh=()
fi
log="$(mktemp)"
# The "web" preset: Emscripten's toolchain, the game alone, no hardening
# (Debian's flags are for native code and mean nothing to wasm-ld).
emcmake cmake --preset web "${fresh[@]}" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; fail "configuring the game failed"; }
rm -f "$log"
cmake --build --preset web --parallel "$jobs"

# ---- the site: the folder a server serves, and its zip ------------------------------------
# CMake made both (web/make_site.py): build-web/tavro-web/ holds exactly what a
# player downloads, and tavro-web.zip holds exactly that folder.
site="$out/tavro-web"
[ -f "$site/index.html" ] && [ -f "$site/sw.js" ] && [ -f "$out/tavro-web.zip" ] ||
    fail "the site in $site was not made"
total=0
for f in "$site"/*; do
    total=$((total + $(stat -c %s "$f")))
done
say "done: $site/ ($total bytes for a player to download), $out/tavro-web.zip"
