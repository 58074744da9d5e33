#!/usr/bin/env bash
# Builds tavro for the browser: the site in build-web/tavro-web/ (index.html,
# the game's code and art, its manifest, icons and service worker) and
# build-web/tavro-web.zip holding that folder.
#
# Installs the Debian packages it misses (Emscripten and its build tools),
# then builds the libraries the game links (zlib, libpng, libjpeg-turbo,
# FreeType, SDL2, SDL2_ttf) from Debian's source packages into a cache outside
# the work tree:
#     ${XDG_CACHE_HOME:-$HOME/.cache}/tavro-web/<key>/
# where <key> is made from the source package versions and every flag used.
# An entry counts only once its "complete" stamp is written, so an
# interrupted build is started again from scratch, never taken as finished.
# Later runs and fresh clones reuse a complete entry.
#
#     scripts/build-web.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-web"
jobs="$(nproc)"

# emcc needs Debian's own Python and Node.js modules, whatever else is on PATH.
export EMSDK_PYTHON=/usr/bin/python3
export NODE_PATH=/usr/share/nodejs

say() { echo "build-web: $*"; }
fail() {
    echo "build-web: $*" >&2
    exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

# ---- packages ------------------------------------------------------------------------
"$root/scripts/deps.sh" web
updated=no

# ---- library recipes -----------------------------------------------------------------
# Everything below that shapes the libraries goes into the cache key.
recipe=8  # raise when a step changes in a way the flags do not show

# Source packages, in build order (each finds the ones before it in the prefix).
sources=(zlib libpng1.6 libjpeg-turbo freetype libsdl2 libsdl2-ttf)

lib_cflags="-O2"
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$lib_cflags -DNDEBUG"
    -DBUILD_SHARED_LIBS=OFF)
declare -A flags=(
    [zlib]="--static"
    [libpng1.6]="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF"
    # CMake's own size check gets size_t wrong under emcmake ("Cannot determine
    # word size"): say it.
    [libjpeg-turbo]="-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
        -DSIZE_T=4 -DHAVE_SIZE_T=TRUE"
    [freetype]="-DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
    [libsdl2]="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF"
    [libsdl2-ttf]="-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF"
)

# One change to a source: libjpeg-turbo's Huffman decoder keeps a bit buffer
# of size_t, 32 bits in wasm32 against 64 on the desktop, and so reads fewer
# bytes ahead; a JPEG whose last bytes are damaged then decodes in the browser
# and is refused on the desktop ("Premature end of JPEG file"). Upstream's
# choice for x32, a 64-bit buffer where size_t has 32 bits, makes the two read
# alike.
jpeg_patch='s/^#elif defined(__x86_64__) \&\& defined(__ILP32__)$/#elif (defined(__x86_64__) \&\& defined(__ILP32__)) || defined(__wasm32__)/'

# ---- source packages -----------------------------------------------------------------
src_cache="$cache/sources"
mkdir -p "$src_cache"

have_deb_src() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; }

ensure_deb_src() {
    have_deb_src && return 0
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        say "adding deb-src entries next to /etc/apt/sources.list.d/debian.sources"
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        say "adding deb-src entries next to /etc/apt/sources.list"
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            "${sudo[@]}" tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    "${sudo[@]}" apt-get update || say "apt-get update failed: only cached sources can be used"
    updated=yes
    have_deb_src || say "apt finds no source packages (no deb-src entries?)"
}

# Versions of a source package that apt knows, newest first.
known_versions() {
    local left=() rest best v
    mapfile -t left < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
    while [ ${#left[@]} -gt 0 ]; do
        best="${left[0]}"
        for v in "${left[@]}"; do
            if dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
        done
        echo "$best"
        rest=()
        for v in "${left[@]}"; do
            if [ "$v" != "$best" ]; then rest+=("$v"); fi
        done
        left=("${rest[@]}")
    done
}

# The folder holding the downloaded source package NAME at VERSION.
source_dir() { echo "$src_cache/${1}_${2//:/%}"; }

# Downloads NAME=VERSION once; a folder counts only with its stamp.
fetch_source() {
    local name="$1" version="$2" dir tmp
    dir="$(source_dir "$name" "$version")"
    [ -f "$dir/.fetched" ] && return 0
    tmp="$(mktemp -d "$src_cache/.fetch.XXXXXX")"
    if (cd "$tmp" && apt-get source --download-only "$name=$version" >"$tmp/.log" 2>&1); then
        rm -f "$tmp/.log"
        touch "$tmp/.fetched"
        rm -rf "$dir"
        mv "$tmp" "$dir"
        return 0
    fi
    rm -rf "$tmp"
    return 1
}

# Picks the newest version of NAME that is cached or can be downloaded (the
# newest security update's source is not always on the mirror).
declare -A version_of
choose_version() {
    local name="$1" v cached=()
    for dir in "$src_cache/${name}_"*/; do
        [ -f "$dir/.fetched" ] && cached+=("$(basename "$dir")")
    done
    local versions
    versions="$(known_versions "$name")"
    if [ -z "$versions" ] && [ ${#cached[@]} -gt 0 ]; then
        # No apt lists (an offline machine): the newest cached one.
        v="$(printf '%s\n' "${cached[@]}" | sed "s/^${name}_//; s/%/:/" | sort -r --version-sort |
            head -n 1)"
        version_of[$name]="$v"
        return 0
    fi
    while read -r v; do
        [ -n "$v" ] || continue
        if fetch_source "$name" "$v"; then
            version_of[$name]="$v"
            return 0
        fi
        say "no source for $name $v on the mirror, trying an older one"
    done <<<"$versions"
    fail "cannot download any version of the source package $name"
}

# Offline, with every source already cached, none of this has to work.
if ! have_deb_src; then
    if [ "$updated" = no ]; then
        "${sudo[@]}" apt-get update || say "apt-get update failed: only cached sources can be used"
        updated=yes
    fi
    ensure_deb_src
fi
for name in "${sources[@]}"; do
    choose_version "$name"
done

# ---- the cache entry -------------------------------------------------------------------
emcc_version="$(emcc --version | head -n 1)"
manifest="$(
    echo "recipe $recipe"
    echo "emcc $emcc_version"
    echo "cmake ${cmake_common[*]}"
    echo "libjpeg-turbo jdhuff.h: $jpeg_patch"
    for name in "${sources[@]}"; do
        # shellcheck disable=SC2086,SC2116 # one line, the flags' line breaks squeezed
        echo "$name ${version_of[$name]} $(echo ${flags[$name]})"
    done
)"
key="$(printf '%s\n' "$manifest" | sha256sum | cut -c1-16)"
entry="$cache/$key"
prefix="$entry/prefix"

build_library() {
    local name="$1" work="$entry/work/$1" dsc src
    dsc="$(ls "$(source_dir "$name" "${version_of[$name]}")"/*.dsc)"
    say "building $name ${version_of[$name]}"
    rm -rf "$work"
    mkdir -p "$work"
    src="$work/src"
    dpkg-source --no-check -x "$dsc" "$src" >"$work/unpack.log"
    # shellcheck disable=SC2086 # the flags are words
    case "$name" in
    zlib)
        (cd "$src" && CFLAGS="$lib_cflags" emconfigure ./configure ${flags[$name]} --prefix="$prefix" &&
            emmake make -j"$jobs" libz.a && emmake make install) >"$work/build.log" 2>&1
        ;;
    libjpeg-turbo)
        sed -i "$jpeg_patch" "$src/jdhuff.h"
        grep -q '__wasm32__' "$src/jdhuff.h" || fail "cannot widen libjpeg-turbo's bit buffer"
        # Only the library: its tools are programs that do not link here.
        emcmake cmake -S "$src" -B "$work/build" "${cmake_common[@]}" \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
            -DCMAKE_FIND_ROOT_PATH="$prefix" ${flags[$name]} >"$work/build.log" 2>&1
        cmake --build "$work/build" --parallel "$jobs" --target jpeg-static >>"$work/build.log" 2>&1
        mkdir -p "$prefix/lib" "$prefix/include"
        cp "$work/build/libjpeg.a" "$prefix/lib/"
        cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$work/build/jconfig.h" \
            "$prefix/include/"
        ;;
    *)
        emcmake cmake -S "$src" -B "$work/build" "${cmake_common[@]}" \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
            -DCMAKE_FIND_ROOT_PATH="$prefix" ${flags[$name]} >"$work/build.log" 2>&1
        cmake --build "$work/build" --parallel "$jobs" >>"$work/build.log" 2>&1
        cmake --install "$work/build" >>"$work/build.log" 2>&1
        ;;
    esac
}

build_entry() {
    say "building the libraries into $entry"
    rm -rf "$entry"
    mkdir -p "$entry"
    for name in "${sources[@]}"; do
        if ! build_library "$name"; then
            echo "build-web: building $name failed; the end of its log:" >&2
            tail -n 40 "$entry/work/$name/build.log" >&2 || true
            exit 1
        fi
    done
    rm -rf "$entry/work"
    printf '%s\n' "$manifest" >"$entry/complete.tmp"
    mv "$entry/complete.tmp" "$entry/complete"
}

mkdir -p "$cache"
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$entry/complete" ]; then
    say "libraries from $entry"
else
    build_entry
fi
flock -u 9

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
