#!/usr/bin/env bash
# The installed game as a player and a packager meet it.
#
#   install_test.sh CHECK BUILD_DIR SOURCE_DIR VERSION [CONFIG]
#
# CHECK is one of
#   launcher       install to a temporary prefix (with spaces), start bin/tavro
#                  in several ways from an unrelated directory, close it with
#                  SIGTERM: exit status 0
#   missing-asset  remove one start-up asset from the installed copy: exit
#                  status 1 and the file's name on stderr
#   desktop        the installed desktop entry names the launcher and the icon,
#                  the icon is a 128x128 RGBA PNG, desktop-file-validate agrees
#   package        cpack -G DEB: file name, control fields, Depends, file list,
#                  and the unpacked package runs
# Every check works in its own temporary directory, so they run in parallel.
set -euo pipefail

check=$1
build_dir=$2
source_dir=$3
version=$4
config=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-install-$check.XXXXXX")
game_pid=
cleanup() {
    if [ -n "$game_pid" ]; then
        kill -KILL "$game_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The art the game ships, as it is in the tree right now.
shipped_art() {
    (cd "$source_dir/graphics" && find . -type f ! -name '.*' | sed 's|^\./||' | LC_ALL=C sort)
}

install_to() {
    local prefix=$1
    local args=(--install "$build_dir" --prefix "$prefix")
    [ -n "$config" ] && args+=(--config "$config")
    cmake "${args[@]}" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "cmake --install to '$prefix' failed"
    }
}

# State letter of a process (R, S, Z, ...), empty once it is gone.
proc_state() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    echo "${stat%% *}"
}

# The game's environment: what we pass to the launcher, nothing more. OLDPWD is
# here because cd in a shell script sets it.
game_env=(
    "PATH=/usr/bin:/bin"
    "SDL_VIDEODRIVER=dummy"
    "HOME=$work/home"
    "OLDPWD=/somewhere/else"
    "TAVRO_PLAYER=two words"
)

# start_game LABEL CWD GAME_DIR [ENV...] -- COMMAND...
# Starts COMMAND in CWD with exactly the given environment, waits until the
# launcher has become the game (exec: same process) and the game stays up,
# checks what the launcher handed over, then asks it to close with SIGTERM and
# requires exit status 0.
run_and_close() {
    local label=$1 cwd=$2 game_dir=$3
    shift 3
    local env=()
    while [ "$1" != -- ]; do
        env+=("$1")
        shift
    done
    shift
    local err="$work/stderr-$label"

    (cd "$cwd" && exec env -i "${env[@]}" "$@") 2>"$err" &
    game_pid=$!

    # Up: the process is the installed binary and has not exited for 1.5 s.
    local game_exe up_since='' now state
    game_exe=$(readlink -f "$game_dir/tavro")
    for _ in $(seq 1 200); do
        state=$(proc_state "$game_pid")
        if [ -z "$state" ] || [ "$state" = Z ]; then
            local status=0
            wait "$game_pid" || status=$?
            game_pid=
            cat "$err" >&2
            fail "$label: the game exited on its own with status $status"
        fi
        if [ "$(readlink "/proc/$game_pid/exe" 2>/dev/null)" = "$game_exe" ]; then
            now=$(date +%s%N)
            [ -n "$up_since" ] || up_since=$now
            [ $((now - up_since)) -ge 1500000000 ] && break
        fi
        sleep 0.05
    done
    [ -n "$up_since" ] || fail "$label: the launcher never turned into $game_exe"

    # What the launcher handed over: the game folder as working directory, no
    # arguments, the environment unchanged but for PWD.
    [ "$(readlink "/proc/$game_pid/cwd")" = "$(readlink -f "$game_dir")" ] ||
        fail "$label: working directory is $(readlink "/proc/$game_pid/cwd"), not $game_dir"
    [ "$(tr '\0' ' ' <"/proc/$game_pid/cmdline")" = "./tavro " ] ||
        fail "$label: the game was started as '$(tr '\0' ' ' <"/proc/$game_pid/cmdline")'"
    if ! cmp -s <(LC_ALL=C sort -z "/proc/$game_pid/environ") \
        <(printf '%s\0' "${env[@]}" "PWD=$(readlink -f "$game_dir")" | LC_ALL=C sort -z); then
        echo "the game's environment:" >&2
        tr '\0' '\n' <"/proc/$game_pid/environ" >&2
        fail "$label: the launcher changed the environment"
    fi

    kill -TERM "$game_pid"
    for _ in $(seq 1 200); do
        state=$(proc_state "$game_pid")
        [ -z "$state" ] || [ "$state" = Z ] && break
        sleep 0.05
    done
    state=$(proc_state "$game_pid")
    if [ -n "$state" ] && [ "$state" != Z ]; then
        fail "$label: still running 10 s after SIGTERM"
    fi
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    if [ "$status" -ne 0 ]; then
        cat "$err" >&2
        fail "$label: exit status $status after SIGTERM, expected 0"
    fi
    echo "ok: $label"
}

check_launcher() {
    local prefix="$work/game prefix"
    install_to "$prefix"
    local game_dir="$prefix/share/tavro"
    [ -x "$prefix/bin/tavro" ] || fail "no executable launcher at bin/tavro"
    head -n1 "$prefix/bin/tavro" | grep -qx '#!/bin/sh' || fail "the launcher is not a /bin/sh script"
    [ -x "$game_dir/tavro" ] || fail "the game is not at share/tavro/tavro"

    # Somewhere with nothing of the game in it.
    local elsewhere="$work/some where"
    mkdir -p "$elsewhere/links" "$work/home"
    ln -s "$prefix/bin/tavro" "$elsewhere/links/absolute"
    ln -s "../../game prefix/bin/tavro" "$elsewhere/links/relative"
    ln -s "$prefix/bin" "$work/bin through a link"

    run_and_close "by its path" "$elsewhere" "$game_dir" "${game_env[@]}" -- "$prefix/bin/tavro"
    run_and_close "from PATH" "$elsewhere" "$game_dir" \
        "${game_env[@]/#PATH=/PATH=$prefix/bin:}" -- tavro
    run_and_close "with arguments, which it ignores" "$elsewhere" "$game_dir" "${game_env[@]}" -- \
        "$prefix/bin/tavro" --fullscreen "two words"
    run_and_close "through an absolute symlink" "$elsewhere" "$game_dir" "${game_env[@]}" -- \
        "$elsewhere/links/absolute"
    run_and_close "through a relative symlink, called by a relative path" "$elsewhere" "$game_dir" \
        "${game_env[@]}" -- ./links/relative
    run_and_close "through a symlinked bin directory" "$elsewhere" "$game_dir" "${game_env[@]}" -- \
        "$work/bin through a link/tavro"
    run_and_close "started by sh" "$elsewhere" "$game_dir" "${game_env[@]}" -- \
        /bin/sh "$prefix/bin/tavro"
}

check_missing_asset() {
    local prefix="$work/game prefix"
    mkdir -p "$work/elsewhere" "$work/home"
    # The first and the last file the game opens at start-up: the launcher
    # must have found the installed folder for either to be reported.
    local asset
    for asset in Pixeltype.ttf coin.png; do
        rm -rf "$prefix"
        install_to "$prefix"
        [ -f "$prefix/share/tavro/graphics/$asset" ] || fail "$asset was not installed"
        rm "$prefix/share/tavro/graphics/$asset"

        local status=0
        (cd "$work/elsewhere" && exec timeout 30 env -i "${game_env[@]}" "$prefix/bin/tavro") \
            >"$work/stdout" 2>"$work/stderr" || status=$?
        [ "$status" -eq 1 ] || {
            cat "$work/stderr" >&2
            fail "without $asset: exit status $status, expected 1"
        }
        grep -qF "$asset" "$work/stderr" || {
            cat "$work/stderr" >&2
            fail "without $asset: its name is not on stderr"
        }
        echo "ok: without $asset: $(head -n1 "$work/stderr")"
    done
}

desktop_value() {
    sed -n "s/^$2=//p" "$1"
}

check_desktop() {
    local prefix="$work/prefix"
    install_to "$prefix"
    local entry="$prefix/share/applications/tavro.desktop"
    [ -f "$entry" ] || fail "no desktop entry at share/applications/tavro.desktop"
    [ "$(desktop_value "$entry" Type)" = Application ] || fail "Type is not Application"
    [ "$(desktop_value "$entry" Terminal)" = false ] || fail "Terminal is not false"
    desktop_value "$entry" Categories | tr ';' '\n' | grep -qx Game || fail "not in the Game category"
    local exec_name icon_name
    exec_name=$(desktop_value "$entry" Exec)
    [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed launcher"
    icon_name=$(desktop_value "$entry" Icon)
    local icon="$prefix/share/icons/hicolor/128x128/apps/$icon_name.png"
    [ -f "$icon" ] || fail "Icon=$icon_name: no $icon"
    file -b "$icon" | grep -q '^PNG image data, 128 x 128, 8-bit/color RGBA' ||
        fail "the icon is not a 128x128 RGBA PNG: $(file -b "$icon")"
    echo "ok: entry and icon"

    if ! command -v desktop-file-validate >/dev/null; then
        echo "SKIPPED: desktop-file-validate is not installed (Debian package desktop-file-utils)"
        exit 77
    fi
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    echo "ok: desktop-file-validate"
}

check_package() {
    local arch
    arch=$(dpkg --print-architecture)
    local args=(--config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package")
    [ -n "$config" ] && args+=(-C "$config")
    cpack "${args[@]}" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log" >&2
        fail "cpack -G DEB failed"
    }
    local deb="$work/package/tavro_${version}_${arch}.deb"
    [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/package")"
    echo "ok: $(basename "$deb")"

    # Control fields.
    local field expected
    for field in Package:tavro Version:"$version" Architecture:"$arch" Section:games; do
        expected=${field#*:}
        field=${field%%:*}
        [ "$(dpkg-deb -f "$deb" "$field")" = "$expected" ] ||
            fail "$field is '$(dpkg-deb -f "$deb" "$field")', expected '$expected'"
    done
    for field in Maintainer Description; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
    done
    echo "ok: control fields"

    # Depends: exactly the three SDL runtime libraries, each with a minimum
    # version that still covers every symbol the packaged game uses.
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    local names
    names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/[[:space:]]//g' | LC_ALL=C sort | paste -sd' ')
    [ "$names" = "libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0" ] ||
        fail "Depends is '$depends'"

    mkdir -p "$work/root/debian"
    dpkg-deb -x "$deb" "$work/root"
    printf 'Source: tavro\n\nPackage: tavro\nArchitecture: any\n' >"$work/root/debian/control"
    local needed
    needed=$(cd "$work/root" && dpkg-shlibdeps -O usr/share/tavro/tavro 2>/dev/null) ||
        fail "dpkg-shlibdeps cannot read the packaged game"
    local pkg declared wanted
    for pkg in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0; do
        declared=$(echo "$depends" | tr ',' '\n' | sed -n "s/^ *$pkg *(>= *\([^)]*\)).*/\1/p")
        wanted=$(echo "${needed#shlibs:Depends=}" | tr ',' '\n' | sed -n "s/^ *$pkg *(>= *\([^)]*\)).*/\1/p")
        [ -n "$declared" ] || fail "$pkg has no minimum version in '$depends'"
        echo "$needed" | grep -q "$pkg" || fail "the game does not link $pkg: $needed"
        if [ -n "$wanted" ] && ! dpkg --compare-versions "$declared" ge "$wanted"; then
            fail "$pkg (>= $declared) is too old: the game needs $pkg (>= $wanted)"
        fi
    done
    echo "ok: Depends: $depends"

    # File list: the game, its art, the launcher, the desktop entry and the
    # icon, owned by root, and nothing else.
    dpkg-deb -c "$deb" >"$work/contents"
    awk '$2 != "root/root" { bad = 1; print "not owned by root: " $0 } END { exit bad }' \
        "$work/contents" >&2 || fail "files in the package not owned by root"
    local expected_files="$work/expected" actual_files="$work/actual"
    {
        echo ./usr/bin/tavro
        echo ./usr/share/applications/tavro.desktop
        echo ./usr/share/icons/hicolor/128x128/apps/tavro.png
        echo ./usr/share/tavro/tavro
        shipped_art | sed 's|^|./usr/share/tavro/graphics/|'
    } | LC_ALL=C sort >"$expected_files"
    awk '$1 !~ /^d/ { print $6 }' "$work/contents" | LC_ALL=C sort >"$actual_files"
    if ! cmp -s "$expected_files" "$actual_files"; then
        diff "$expected_files" "$actual_files" >&2 || true
        fail "the package's file list (- expected, + in the package)"
    fi
    local path
    for path in ./usr/bin/tavro ./usr/share/tavro/tavro; do
        grep -q "^-rwxr-xr-x .* $path\$" "$work/contents" || fail "$path is not mode 755"
    done
    echo "ok: file list ($(wc -l <"$actual_files") files)"

    # What apt would put under /, unpacked somewhere else: it runs.
    mkdir -p "$work/elsewhere" "$work/home"
    run_and_close "the unpacked package" "$work/elsewhere" "$work/root/usr/share/tavro" \
        "${game_env[@]}" -- "$work/root/usr/bin/tavro"
}

case $check in
launcher) check_launcher ;;
missing-asset) check_missing_asset ;;
desktop) check_desktop ;;
package) check_package ;;
*) fail "unknown check '$check'" ;;
esac
