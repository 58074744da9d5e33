# Sourced by scripts/build-web.sh and scripts/build-windows.sh: the libraries
# the game links, built from Debian's source packages with a cross toolchain
# into a cache outside the work tree:
#     $cache/<key>/prefix/     what the game is built against
#     $cache/sources/          the downloaded source packages, reused by every key
# where <key> is made from the source package versions and every flag used.
# An entry counts only once its "complete" stamp is written, so an
# interrupted build is started again from scratch, never taken as finished.
# Later runs and fresh clones reuse a complete entry.
#
# Before sourcing this, set:
#   tool      the script's name, for its messages
#   cache     the cache folder
# Then set the recipe (see library_manifest) and define
#   build_library NAME SRC WORK   builds and installs one unpacked source
#                                 package into $prefix, its output in WORK/build.log
# and call, in this order: choose_sources, library_manifest ... , build_libraries.
# shellcheck shell=bash

jobs="$(nproc)"

say() { echo "$tool: $*"; }
fail() {
    echo "$tool: $*" >&2
    exit 1
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

# Source packages, in build order (each finds the ones before it in the prefix).
sources=(zlib libpng1.6 libjpeg-turbo freetype libsdl2 libsdl2-ttf)

# Flags per source package, set by the caller; they go into the cache key.
declare -A flags=()

# ---- source packages -----------------------------------------------------------------
src_cache="$cache/sources"
apt_updated=no

have_deb_src() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; }

apt_update() {
    [ "$apt_updated" = no ] || return 0
    "${sudo[@]}" apt-get update || say "apt-get update failed: only cached sources can be used"
    apt_updated=yes
}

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
    apt_updated=no
    apt_update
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

# Sets version_of[NAME] for every source package, downloading what is missing.
# Two builds at once share the downloads: one fetches, the other waits.
choose_sources() {
    mkdir -p "$src_cache"
    exec 8>"$src_cache/.lock"
    flock 8
    # Offline, with every source already cached, none of this has to work.
    if ! have_deb_src; then
        apt_update
        ensure_deb_src
    fi
    local name
    for name in "${sources[@]}"; do
        choose_version "$name"
    done
    flock -u 8
    exec 8>&-
}

# ---- the cache entry -------------------------------------------------------------------
# library_manifest LINE...: everything that shapes the libraries, as lines:
# "recipe $recipe", the given lines (the toolchain's version, the common
# options, any change to a source), then each source package with its version
# and flags. Sets manifest, key, entry and prefix.
library_manifest() {
    local name
    manifest="$(
        echo "recipe $recipe"
        printf '%s\n' "$@"
        for name in "${sources[@]}"; do
            # shellcheck disable=SC2086,SC2116 # one line, the flags' line breaks squeezed
            echo "$name ${version_of[$name]} $(echo ${flags[$name]})"
        done
    )"
    key="$(printf '%s\n' "$manifest" | sha256sum | cut -c1-16)"
    entry="$cache/$key"
    prefix="$entry/prefix"
}

# configure_library NAME SRC WORK [OPTION...]: configures a CMake source
# package into WORK/build with the caller's cmake_configure command (the cross
# toolchain's way of running cmake), cmake_common and the package's flags,
# to install into $prefix and find what it needs there.
configure_library() {
    local name="$1" src="$2" work="$3"
    shift 3
    # shellcheck disable=SC2086 # the flags are words
    "${cmake_configure[@]}" -S "$src" -B "$work/build" "${cmake_common[@]}" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" ${flags[$name]} "$@" >>"$work/build.log" 2>&1
}

# cmake_library NAME SRC WORK [OPTION...]: configure_library, then builds and
# installs it.
cmake_library() {
    configure_library "$@"
    cmake --build "$3/build" --parallel "$jobs" >>"$3/build.log" 2>&1
    cmake --install "$3/build" >>"$3/build.log" 2>&1
}

build_entry() {
    local name work dsc
    say "building the libraries into $entry"
    rm -rf "$entry"
    mkdir -p "$entry"
    for name in "${sources[@]}"; do
        work="$entry/work/$name"
        dsc="$(ls "$(source_dir "$name" "${version_of[$name]}")"/*.dsc)"
        say "building $name ${version_of[$name]}"
        mkdir -p "$work"
        dpkg-source --no-check -x "$dsc" "$work/src" >"$work/unpack.log"
        if ! build_library "$name" "$work/src" "$work"; then
            echo "$tool: building $name failed; the end of its log:" >&2
            tail -n 40 "$work/build.log" >&2 || true
            exit 1
        fi
    done
    rm -rf "$entry/work"
    printf '%s\n' "$manifest" >"$entry/complete.tmp"
    mv "$entry/complete.tmp" "$entry/complete"
}

# Builds the entry unless a complete one is there; one build at a time per key.
build_libraries() {
    mkdir -p "$cache"
    exec 9>"$cache/$key.lock"
    flock 9
    if [ -f "$entry/complete" ]; then
        say "libraries from $entry"
    else
        build_entry
    fi
    flock -u 9
    exec 9>&-
}
