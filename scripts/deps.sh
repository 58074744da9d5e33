#!/usr/bin/env bash
# Installs the Debian packages that are missing, with sudo when not root.
#   scripts/deps.sh format     what the format stage of run-tests.sh needs (git, clang-format)
#   scripts/deps.sh art        what the art tool needs (PIL, fontTools, a C++ compiler)
#   scripts/deps.sh build      what building the game needs (play.sh)
#   scripts/deps.sh unit       that, and what the unit tests need (the sanitize stage)
#   scripts/deps.sh package    build's, and what building its Debian package needs
#   scripts/deps.sh test       package's, and every tool the tests run
#   scripts/deps.sh web        what building the browser version needs (build-web.sh)
#   scripts/deps.sh browser    the tests' packages, and the browser they drive (test-web.sh)
#   scripts/deps.sh windows    what building the Windows version needs (build-windows.sh)
#   scripts/deps.sh wine       the tests' packages, and Wine to run it in (test-windows.sh)
#   scripts/deps.sh fuzz       the tests' packages, and what the fuzz libraries and the
#                              coverage report need (fuzz-libs.sh, fuzz.sh)
# A package that cannot be installed is an error.
set -euo pipefail

format_packages=(git clang-format)
art_packages=(python3 python3-pil python3-fonttools g++)
build_packages=(g++ cmake make pkg-config gzip
    libsdl2-dev libsdl2-ttf-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libx11-dev libwayland-dev)
unit_packages=(libgtest-dev libsdl2-image-dev)
# The package's build runs the unit tests (the unit packages, which its
# Build-Depends name too); fakeroot for its binary target on Debian 12.
package_packages=(dpkg-dev debhelper fakeroot libjpeg-dev file "${unit_packages[@]}")
# SDL2_image: the tests and the benchmark hold the game's pictures to what it decodes.
# clang and its runtime libraries: the fuzzers (libFuzzer and the sanitizers).
# weston: the Wayland session of the system tests.
test_packages=(git clang-format "${unit_packages[@]}" libbenchmark-dev
    xvfb xdotool x11-utils imagemagick valgrind libjpeg-turbo-progs python3 python3-pil
    python3-fonttools desktop-file-utils lintian man-db appstream libglib2.0-bin python3-xlib
    xauth clang libclang-rt-dev weston autopkgtest)
# terser: the game's script minified after the link (cmake/web.cmake).
web_packages=(emscripten terser cmake ninja-build dpkg-dev python3 util-linux)
# Firefox ESR (driven by npm's puppeteer-core over WebDriver BiDi) and WebKitGTK (its
# WebKitWebDriver and MiniBrowser) play the page too; nodejs runs puppeteer-core.
browser_packages=(chromium chromium-driver python3-selenium python3-brotli
    firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 nodejs)
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix nasm cmake ninja-build make
    dpkg-dev python3 util-linux)
wine_packages=(wine wine64 x11-xserver-utils)
# llvm: llvm-profdata and llvm-cov for the fuzz stage's coverage report.
fuzz_packages=(clang libclang-rt-dev llvm cmake ninja-build dpkg-dev util-linux)

case "${1:-build}" in
format) wanted=("${format_packages[@]}") ;;
art) wanted=("${art_packages[@]}") ;;
build) wanted=("${build_packages[@]}") ;;
unit) wanted=("${build_packages[@]}" "${unit_packages[@]}") ;;
package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
test) wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
web) wanted=("${web_packages[@]}") ;;
browser)
    wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
        "${browser_packages[@]}")
    ;;
windows) wanted=("${windows_packages[@]}") ;;
wine)
    wanted=("${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}"
        "${wine_packages[@]}")
    ;;
fuzz) wanted=("${build_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}") ;;
*)
    echo "usage: $0 format|art|build|unit|package|test|web|browser|windows|wine|fuzz" >&2
    exit 2
    ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "$0: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
