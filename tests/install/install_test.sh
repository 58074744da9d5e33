#!/usr/bin/env bash
# The installed game as a player and a packager meet it.
#
#   install_test.sh CHECK BUILD_DIR SOURCE_DIR VERSION [CONFIG]
#
# CHECK is one of
#   launcher       install to a temporary prefix (with spaces), start games/tavro
#                  in several ways from an unrelated directory, close it with
#                  SIGTERM: exit status 0
#   missing-asset  remove one start-up asset from the installed copy: exit
#                  status 1 and the file's name on stderr
#   desktop        the installed desktop entry names the launcher and the icon,
#                  the icon is a 128x128 RGBA PNG, desktop-file-validate agrees
#   package        scripts/make-deb.sh: file name, control fields, Depends
#                  against dpkg-shlibdeps, file list, and the unpacked package runs
#   lintian        lintian reports no error and no warning on the package
#   system         install the package on this machine (as root, or through
#                  sudo), start tavro from / by its name, purge the package:
#                  nothing of it is left
# Every check but system works in its own temporary directory, so they run in
# parallel; system is the only one that touches the machine.
set -euo pipefail

check=$1
build_dir=$2
source_dir=$3
version=$4
config=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-install-$check.XXXXXX")
game_pid=
purge_on_exit=
cleanup() {
    if [ -n "$game_pid" ]; then
        kill -KILL "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$purge_on_exit" ]; then
        purge_package >&2 || echo "could not purge tavro: remove it by hand" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Where the install puts things, relative to its prefix.
games_dir=games
lib_dir=lib/games/tavro
data_dir=share/games/tavro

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

# The package, built the way scripts/install-deb.sh builds it.
make_deb() {
    local args=("$build_dir" "$work/package")
    [ -n "$config" ] && args+=("$config")
    deb=$("$source_dir/scripts/make-deb.sh" "${args[@]}" | tail -n1) || fail "make-deb.sh failed"
    [ "$(basename "$deb")" = "tavro_${version}_$(dpkg --print-architecture).deb" ] ||
        fail "the package is called $(basename "$deb")"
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

# run_and_close LABEL CWD DATA_DIR GAME [ENV...] -- COMMAND...
# Starts COMMAND in CWD with exactly the given environment, waits until the
# launcher has become the game GAME (exec: same process) and the game stays up,
# checks what the launcher handed over, then asks it to close with SIGTERM and
# requires exit status 0.
run_and_close() {
    local label=$1 cwd=$2 data=$3 game=$4
    shift 4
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
    game_exe=$(readlink -f "$game")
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

    # What the launcher handed over: the data folder as working directory, no
    # arguments, the environment unchanged but for PWD.
    [ "$(readlink "/proc/$game_pid/cwd")" = "$(readlink -f "$data")" ] ||
        fail "$label: working directory is $(readlink "/proc/$game_pid/cwd"), not $data"
    [ "$(tr '\0' ' ' <"/proc/$game_pid/cmdline")" = "$game_exe " ] ||
        fail "$label: the game was started as '$(tr '\0' ' ' <"/proc/$game_pid/cmdline")'"
    if ! cmp -s <(LC_ALL=C sort -z "/proc/$game_pid/environ") \
        <(printf '%s\0' "${env[@]}" "PWD=$(readlink -f "$data")" | LC_ALL=C sort -z); then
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
    local launcher="$prefix/$games_dir/tavro" game="$prefix/$lib_dir/tavro"
    local data="$prefix/$data_dir"
    [ -x "$launcher" ] || fail "no executable launcher at $games_dir/tavro"
    head -n1 "$launcher" | grep -qx '#!/bin/sh' || fail "the launcher is not a /bin/sh script"
    [ -x "$game" ] || fail "the game is not at $lib_dir/tavro"
    [ -d "$data/graphics" ] || fail "the art is not in $data_dir/graphics"

    # Somewhere with nothing of the game in it.
    local elsewhere="$work/some where"
    mkdir -p "$elsewhere/links" "$work/home"
    ln -s "$launcher" "$elsewhere/links/absolute"
    ln -s "../../game prefix/$games_dir/tavro" "$elsewhere/links/relative"
    ln -s "$prefix/$games_dir" "$work/games through a link"

    local where=("$elsewhere" "$data" "$game")
    run_and_close "by its path" "${where[@]}" "${game_env[@]}" -- "$launcher"
    run_and_close "from PATH" "${where[@]}" \
        "${game_env[@]/#PATH=/PATH=$prefix/$games_dir:}" -- tavro
    run_and_close "with arguments, which it ignores" "${where[@]}" "${game_env[@]}" -- \
        "$launcher" --fullscreen "two words"
    run_and_close "through an absolute symlink" "${where[@]}" "${game_env[@]}" -- \
        "$elsewhere/links/absolute"
    run_and_close "through a relative symlink, called by a relative path" "${where[@]}" \
        "${game_env[@]}" -- ./links/relative
    run_and_close "through a symlinked games directory" "${where[@]}" "${game_env[@]}" -- \
        "$work/games through a link/tavro"
    run_and_close "started by sh" "${where[@]}" "${game_env[@]}" -- /bin/sh "$launcher"
    run_and_close "with no OLDPWD at all" "${where[@]}" "${game_env[@]/#OLDPWD=*/TAVRO_X=1}" -- \
        "$launcher"

    # A launcher whose game is gone says so, instead of running something else.
    mv "$game" "$game.moved"
    local status=0
    (cd "$elsewhere" && exec env -i "${game_env[@]}" "$launcher") 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] && grep -q '^tavro: cannot find the game' "$work/stderr" || {
        cat "$work/stderr" >&2
        fail "without the game: exit status $status"
    }
    echo "ok: without the game: $(head -n1 "$work/stderr")"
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
        [ -f "$prefix/$data_dir/graphics/$asset" ] || fail "$asset was not installed"
        rm "$prefix/$data_dir/graphics/$asset"

        local status=0
        (cd "$work/elsewhere" && exec timeout 30 env -i "${game_env[@]}" "$prefix/$games_dir/tavro") \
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
    [ -x "$prefix/$games_dir/$exec_name" ] || fail "Exec=$exec_name is not the installed launcher"
    icon_name=$(desktop_value "$entry" Icon)
    local icon="$prefix/share/icons/hicolor/128x128/apps/$icon_name.png"
    [ -f "$icon" ] || fail "Icon=$icon_name: no $icon"
    file -b "$icon" | grep -q '^PNG image data, 128 x 128, 8-bit/color RGBA' ||
        fail "the icon is not a 128x128 RGBA PNG: $(file -b "$icon")"
    echo "ok: entry and icon"

    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    echo "ok: desktop-file-validate"
}

# The items of a Depends-style list, one a line, spaces tidied.
depends_items() {
    tr ',' '\n' <<<"$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//; s/[[:space:]]\{1,\}/ /g' |
        sed '/^$/d'
}

check_package() {
    make_deb
    local arch
    arch=$(dpkg --print-architecture)
    echo "ok: $(basename "$deb")"

    # Control fields.
    local field expected
    for field in Package:tavro Version:"$version" Architecture:"$arch" Section:games; do
        expected=${field#*:}
        field=${field%%:*}
        [ "$(dpkg-deb -f "$deb" "$field")" = "$expected" ] ||
            fail "$field is '$(dpkg-deb -f "$deb" "$field")', expected '$expected'"
    done
    dpkg-deb -f "$deb" Maintainer | grep -qx 'tavro developers <[^<>@ ]\+@[^<>@ ]\+>' ||
        fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 4 ] ||
        fail "the description has no real long part: $(dpkg-deb -f "$deb" Description)"
    echo "ok: control fields"

    # Depends covers everything dpkg-shlibdeps says the packaged game needs,
    # with at least the versions it names (a library it names without one,
    # libx11-6 say, is named so in Depends too).
    mkdir -p "$work/root/debian"
    dpkg-deb -x "$deb" "$work/root"
    [ -f "$work/root/usr/$lib_dir/tavro" ] || fail "no /usr/$lib_dir/tavro in the package"
    printf 'Source: tavro\n\nPackage: tavro\nArchitecture: any\n' >"$work/root/debian/control"
    local needed
    needed=$(cd "$work/root" && dpkg-shlibdeps -O "usr/$lib_dir/tavro" 2>"$work/shlibdeps.err") || {
        cat "$work/shlibdeps.err" >&2
        fail "dpkg-shlibdeps cannot read the packaged game"
    }
    needed=${needed#shlibs:Depends=}
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    depends_items "$needed" | grep -q '^libc6 ' || fail "dpkg-shlibdeps found no libc6: $needed"
    local item name wanted declared
    while read -r item; do
        if [[ $item == *'|'* ]]; then
            depends_items "$depends" | grep -qxF "$item" || fail "Depends lacks '$item'"
            continue
        fi
        name=${item%% *}
        wanted=$(sed -n 's/.*(>= *\([^)]*\)).*/\1/p' <<<"$item")
        if [ -z "$wanted" ]; then
            # dpkg-shlibdeps names no version for this one (libx11-6, say).
            depends_items "$depends" | awk -v n="$name" '$1 == n { found = 1 } END { exit !found }' ||
                fail "Depends ('$depends') lacks $name"
            continue
        fi
        declared=$(depends_items "$depends" | awk -v n="$name" '$1 == n' |
            sed -n 's/.*(>= *\([^)]*\)).*/\1/p')
        [ -n "$declared" ] || fail "Depends ('$depends') has no versioned $name; the game needs '$item'"
        if [ -n "$wanted" ] && ! dpkg --compare-versions "$declared" ge "$wanted"; then
            fail "Depends has $name (>= $declared); the game needs $name (>= $wanted)"
        fi
    done < <(depends_items "$needed")
    while read -r item; do
        [[ $item == *'(>= '*')' ]] || depends_items "$needed" | grep -qxF "$item" ||
            fail "Depends item '$item' has no minimum version, although dpkg-shlibdeps gives one"
    done < <(depends_items "$depends")
    echo "ok: Depends: $depends"

    # File list: the launcher, the game, its art, the desktop entry, the icon,
    # the manual page, the licence, the changelog and the lintian notes, owned
    # by root, and nothing else.
    dpkg-deb -c "$deb" >"$work/contents"
    awk '$2 != "root/root" { bad = 1; print "not owned by root: " $0 } END { exit bad }' \
        "$work/contents" >&2 || fail "files in the package not owned by root"
    local expected_files="$work/expected" actual_files="$work/actual"
    {
        echo "./usr/$games_dir/tavro"
        echo "./usr/$lib_dir/tavro"
        shipped_art | sed "s|^|./usr/$data_dir/graphics/|"
        echo ./usr/share/applications/tavro.desktop
        echo ./usr/share/icons/hicolor/128x128/apps/tavro.png
        echo ./usr/share/man/man6/tavro.6.gz
        echo ./usr/share/doc/tavro/copyright
        echo ./usr/share/doc/tavro/changelog.gz
        echo ./usr/share/lintian/overrides/tavro
    } | LC_ALL=C sort >"$expected_files"
    awk '$1 !~ /^d/ { print $6 }' "$work/contents" | LC_ALL=C sort >"$actual_files"
    if ! cmp -s "$expected_files" "$actual_files"; then
        diff "$expected_files" "$actual_files" >&2 || true
        fail "the package's file list (- expected, + in the package)"
    fi
    local path
    for path in "./usr/$games_dir/tavro" "./usr/$lib_dir/tavro"; do
        grep -q "^-rwxr-xr-x .* $path\$" "$work/contents" || fail "$path is not mode 755"
    done
    file -b "$work/root/usr/$lib_dir/tavro" | grep -q 'ELF.*, stripped' ||
        fail "the packaged game is not a stripped ELF binary: $(file -b "$work/root/usr/$lib_dir/tavro")"
    echo "ok: file list ($(wc -l <"$actual_files") files)"

    # The copyright file is machine-readable and carries LICENSE's text.
    local copyright="$work/root/usr/share/doc/tavro/copyright"
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: Zlib' "$copyright" || fail "the copyright file names no Zlib licence"
    cmp -s <(sed -n '/^This software is provided/,$p' "$source_dir/LICENSE") \
        <(sed -n '/^ This software is provided/,$p' "$copyright" | sed 's/^ //; s/^\.$//') ||
        fail "the licence text in the copyright file differs from LICENSE"
    echo "ok: copyright"

    # What apt would put under /, unpacked somewhere else: it runs.
    mkdir -p "$work/elsewhere" "$work/home"
    run_and_close "the unpacked package" "$work/elsewhere" "$work/root/usr/$data_dir" \
        "$work/root/usr/$lib_dir/tavro" "${game_env[@]}" -- "$work/root/usr/$games_dir/tavro"
}

check_lintian() {
    make_deb
    local status=0
    # -I: show the informational tags too, for the log; only errors and
    # warnings fail the check.
    lintian -I --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err" ||
        status=$?
    grep -v 'running with root privileges is not recommended' "$work/lintian.err" >&2 || true
    cat "$work/lintian.out"
    [ "$status" -eq 0 ] || fail "lintian exit status $status"
    ! grep -q '^[EW]: ' "$work/lintian.out" || fail "lintian reports errors or warnings"
    echo "ok: lintian: no error, no warning ($(grep -c '^[IP]: ' "$work/lintian.out" || true) informational tags)"
}

# As root, or through sudo when that needs no password (nobody is there to type one).
as_root=()
need_root() {
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        as_root=(sudo -n)
    else
        fail "installing the package needs root, or sudo without a password prompt"
    fi
}

purge_package() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get purge -y -o DPkg::Lock::Timeout=120 tavro >"$work/purge.log" 2>&1 || {
        cat "$work/purge.log" >&2
        return 1
    }
    purge_on_exit=
}

package_status() {
    dpkg-query -W -f='${db:Status-Status}' tavro 2>/dev/null || true
}

check_system() {
    need_root
    case $(package_status) in
    '' | not-installed) ;;
    *) fail "tavro is already installed here ($(package_status)); this check installs and purges its own copy, so purge that one first (apt-get purge tavro)" ;;
    esac
    make_deb

    # Every path of the package, and whether it was there before.
    local paths=() existed=() path
    while read -r path; do
        paths+=("$path")
        if [ -e "$path" ] || [ -L "$path" ]; then existed+=(yes); else existed+=(no); fi
    done < <(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | sed '/^$/d')

    purge_on_exit=yes
    # The same installer the README gives.
    "$source_dir/scripts/install-deb.sh" "$deb" >"$work/install.log" 2>&1 || {
        cat "$work/install.log" >&2
        fail "scripts/install-deb.sh failed"
    }
    [ "$(package_status)" = installed ] || fail "tavro is not installed after install-deb.sh"
    echo "ok: installed"

    # Started by its name from /, as a player would.
    mkdir -p "$work/home"
    run_and_close "installed, by its name from the root directory" / "/usr/$data_dir" "/usr/$lib_dir/tavro" \
        "${game_env[@]/#PATH=/PATH=/usr/games:}" -- tavro
    if command -v man >/dev/null; then
        [ "$(man -w 6 tavro)" = /usr/share/man/man6/tavro.6.gz ] ||
            fail "man 6 tavro finds '$(man -w 6 tavro 2>&1)'"
        echo "ok: man 6 tavro"
    fi

    purge_package || fail "apt-get purge tavro failed"
    [ "$(package_status)" != installed ] || fail "tavro is still installed after apt-get purge"
    local i left=()
    for i in "${!paths[@]}"; do
        path=${paths[$i]}
        if [ "${existed[$i]}" = no ] && { [ -e "$path" ] || [ -L "$path" ]; }; then
            left+=("$path")
        elif [ "${existed[$i]}" = yes ] && [ ! -e "$path" ]; then
            fail "purging tavro removed $path, which was there before"
        fi
    done
    [ ${#left[@]} -eq 0 ] || fail "left behind after apt-get purge: ${left[*]}"
    for path in "/usr/$data_dir" "/usr/$lib_dir"; do
        [ ! -e "$path" ] || fail "$path is still there after apt-get purge"
    done
    echo "ok: purged, nothing left of its ${#paths[@]} paths"
}

case $check in
launcher) check_launcher ;;
missing-asset) check_missing_asset ;;
desktop) check_desktop ;;
package) check_package ;;
lintian) check_lintian ;;
system) check_system ;;
*) fail "unknown check '$check'" ;;
esac
