#!/usr/bin/env bash
# Tests the Windows build: builds it (scripts/build-windows.sh), the box
# probe beside it, the same sources once more in another folder, and the
# desktop game of the "tests" preset (build-tests/, which the test command has
# built already), then plays the zip's tavro.exe
# under Wine in Xvfb and checks it against the desktop game
# (tests/windows/windows_test.py). Installs the packages it misses; a tool
# that is still missing afterwards fails the run, it never skips a test.
#
#     scripts/test-windows.sh [unittest arguments, e.g. Keypad]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/build-windows.sh"
cmake --build --preset windows --target tavro_box_probe >/dev/null

# The same sources built again in another folder, with a name of another
# length, against the same libraries: the tests hold its zip to the first.
second="$(mktemp -d "${TMPDIR:-/tmp}/tavro-windows-second.XXXXXX")"
trap 'rm -rf "$second"' EXIT
mkdir "$second/the same sources elsewhere"
second_root="$second/the same sources elsewhere"
git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && while IFS= read -r -d '' file; do
        [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
    done) |
    tar -C "$root" --null --no-recursion -T - -cf - | tar -C "$second_root" -xf -
"$second_root/scripts/build-windows.sh" >"$second/build.log" 2>&1 || {
    tail -n 40 "$second/build.log" >&2
    echo "test-windows: the second build failed" >&2
    exit 1
}

# The desktop game and its test tools, then Wine.
"$root/scripts/deps.sh" wine
for tool in /usr/lib/wine/wine64 wineserver wineboot Xvfb xdotool xwininfo xprop xset import; do
    command -v "$tool" >/dev/null || { echo "test-windows: $tool is missing" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' || { echo "test-windows: python3-pil is missing" >&2; exit 1; }

# The desktop game (a Release build like play.sh's), and the tool that reads its layout.
desktop="$root/build-tests"
"$root/scripts/cmake-build.sh" tests --target tavro --target tavro_reference >/dev/null

/usr/bin/python3 "$root/tests/windows/windows_test.py" \
    --zip "$root/build-windows/tavro-windows.zip" \
    --probe "$root/build-windows/tavro_box_probe.exe" \
    --game "$desktop/tavro" \
    --reference "$desktop/tavro_reference" \
    --graphics "$root/graphics" \
    --icon "$root/packaging/icons/tavro-32.png" \
    --second-zip "$second_root/build-windows/tavro-windows.zip" \
    --build-path "$root" --build-path "$second_root" \
    --build-path "${XDG_CACHE_HOME:-$HOME/.cache}/tavro-windows" \
    --artifacts "$root/build-windows/failed" "$@"
