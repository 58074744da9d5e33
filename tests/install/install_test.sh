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
#   menu           install to prefixes with spaces, quotes and a $ in them: the
#                  desktop entry starts the game through gio launch with a PATH
#                  that lacks the prefix, desktop-file-validate agrees, man
#                  finds the manual page once the prefix's games/ is on PATH,
#                  the game is stripped, no lintian notes, the icons at every
#                  size are whole enlargements of drawings (check_icons.py)
#   deb            scripts/make-deb.sh: the source and binary packages, built
#                  from a copy of the tree into BUILD_DIR/deb/ for the checks
#                  below (which need this one first)
#   package        the binary package: file name, control fields, Depends
#                  against dpkg-shlibdeps, file list, hardening, the debug
#                  symbols package, copyright, AppStream (appstreamcli
#                  validate), and the unpacked package runs
#   lintian        lintian --pedantic reports no error and no warning on the
#                  source package and both binary packages
#   reproducible   build the packages again, elsewhere, later, as another user
#                  (nobody, when this runs as root), with another umask and time
#                  zone, first the source package alone (-S), then the binary
#                  ones (-b): byte for byte the .deb files of BUILD_DIR/deb/
#   system         install the package on this machine (as root, or through
#                  sudo), start tavro from / by its name, run the autopkgtest
#                  of debian/tests/ against it, purge the package: nothing of
#                  it is left
# Every check but system works in its own temporary directory (deb in
# BUILD_DIR/deb/), so they run in parallel; system is the only one that
# touches the machine.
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

# The packages the deb check built: $deb, $dbgsym and $changes.
deb_dir="$build_dir/deb"
built_packages() {
    local arch
    arch=$(dpkg --print-architecture)
    deb="$deb_dir/tavro_${version}_$arch.deb"
    dbgsym="$deb_dir/tavro-dbgsym_${version}_$arch.deb"
    changes="$deb_dir/tavro_${version}_$arch.changes"
    local file
    for file in "$deb" "$dbgsym" "$changes" "$deb_dir/tavro_$version.dsc"; do
        [ -f "$file" ] || fail "no $file: the install.deb test builds it"
    done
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

# The icon sizes desktops ask for, in the hicolor theme.
icon_sizes=(16 22 24 32 48 64 128 256)

# pid_of EXE: the process running that binary (one of ours: the path is in
# our temporary directory), waiting up to 20 s for it to appear.
pid_of() {
    local exe=$1 proc
    for _ in $(seq 1 400); do
        for proc in /proc/[0-9]*; do
            if [ "$(readlink "$proc/exe" 2>/dev/null)" = "$exe" ]; then
                echo "${proc#/proc/}"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

check_menu() {
    # gio cannot launch a program whose path holds a %, although the entry
    # writes it as the format says (%%): no such prefix here.
    local prefixes=("$work/plain" "$work/game prefix" "$work/it's \"odd\" \$HOME \`here\`")
    mkdir -p "$work/elsewhere" "$work/home"
    local prefix
    for prefix in "${prefixes[@]}"; do
        install_to "$prefix"
        local entry="$prefix/share/applications/tavro.desktop"
        [ -f "$entry" ] || fail "no desktop entry at share/applications/tavro.desktop"
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
        [ "$(desktop_value "$entry" Type)" = Application ] || fail "Type is not Application"
        [ "$(desktop_value "$entry" Terminal)" = false ] || fail "Terminal is not false"
        desktop_value "$entry" Categories | tr ';' '\n' | grep -qx Game || fail "not in the Game category"
        [ "$(desktop_value "$entry" Icon)" = tavro ] || fail "Icon is not tavro"
        [ ! -e "$prefix/share/lintian" ] || fail "the install writes share/lintian, which only a package needs"
        file -b "$prefix/$lib_dir/tavro" | grep -q 'ELF.*, stripped' ||
            fail "the installed game is not stripped: $(file -b "$prefix/$lib_dir/tavro")"

        # The menu's way: gio launch, with a PATH that knows nothing of the prefix.
        local game_exe
        game_exe=$(readlink -f "$prefix/$lib_dir/tavro")
        (cd "$work/elsewhere" && exec env -i "${game_env[@]}" gio launch "$entry") \
            </dev/null >"$work/gio.out" 2>&1 || {
            cat "$work/gio.out" >&2
            fail "gio launch fails on the entry of '$prefix' (Exec=$(desktop_value "$entry" Exec))"
        }
        local pid
        pid=$(pid_of "$game_exe") || fail "gio launch started no $game_exe within 20 s"
        [ "$(readlink "/proc/$pid/cwd")" = "$(readlink -f "$prefix/$data_dir")" ] || {
            kill -TERM "$pid"
            fail "the game gio launched works in $(readlink "/proc/$pid/cwd"), not $prefix/$data_dir"
        }
        kill -TERM "$pid"
        for _ in $(seq 1 200); do
            [ -e "/proc/$pid" ] || break
            sleep 0.05
        done
        [ ! -e "/proc/$pid" ] || fail "the game gio launched still runs 10 s after SIGTERM"
        echo "ok: '$prefix': gio launch starts the game (Exec=$(desktop_value "$entry" Exec))"

        # man finds the page once the prefix's games/ is on PATH.
        local page
        page=$(env -i PATH="$prefix/$games_dir:/usr/bin:/bin" man -w tavro 2>&1) || true
        [ "$page" = "$prefix/share/man/man6/tavro.6.gz" ] ||
            fail "with $prefix/$games_dir on PATH, man -w tavro gives '$page'"
        echo "ok: '$prefix': man -w tavro finds $page"
    done

    /usr/bin/python3 "$source_dir/tests/install/check_icons.py" "$prefix/share/icons/hicolor" \
        "${icon_sizes[@]}" || fail "the installed icons (above)"
}

# The items of a Depends-style list, one a line, spaces tidied.
depends_items() {
    tr ',' '\n' <<<"$1" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//; s/[[:space:]]\{1,\}/ /g' |
        sed '/^$/d'
}

check_deb() {
    rm -rf "$deb_dir"
    local changes_file
    changes_file=$("$source_dir/scripts/make-deb.sh" "$deb_dir" | tail -n1) || fail "make-deb.sh failed"
    built_packages
    [ "$changes_file" = "$changes" ] || fail "make-deb.sh names $changes_file, expected $changes"
    echo "ok: built $(cd "$deb_dir" && ls -- *.deb *.dsc *.tar.* | tr '\n' ' ')"
}

check_package() {
    built_packages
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

    # File list: the launcher, the game, its art, the desktop entry, the icons,
    # the AppStream entry, the manual page, the licence, the changelog and the
    # lintian notes, owned by root, and nothing else.
    dpkg-deb -c "$deb" >"$work/contents"
    awk '$2 != "root/root" { bad = 1; print "not owned by root: " $0 } END { exit bad }' \
        "$work/contents" >&2 || fail "files in the package not owned by root"
    local expected_files="$work/expected" actual_files="$work/actual"
    {
        echo "./usr/$games_dir/tavro"
        echo "./usr/$lib_dir/tavro"
        shipped_art | sed "s|^|./usr/$data_dir/graphics/|"
        echo ./usr/share/applications/tavro.desktop
        local size
        for size in "${icon_sizes[@]}" 192 512; do
            echo "./usr/share/icons/hicolor/${size}x$size/apps/tavro.png"
        done
        echo ./usr/share/metainfo/org.example.tavro.metainfo.xml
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

    # Hardened as the game's own CMake flags build it (TAVRO_HARDENING):
    # PIE, full RELRO, the stack protector and fortified libc calls.
    local game="$work/root/usr/$lib_dir/tavro" elf
    # (Whole outputs first: grep -q would end a pipe early.)
    elf=$(readelf -hldW --dyn-syms "$game")
    grep -q 'Type: *DYN' <<<"$elf" || fail "the packaged game is no PIE"
    grep -q GNU_RELRO <<<"$elf" || fail "the packaged game has no RELRO"
    grep -q 'FLAGS.*BIND_NOW' <<<"$elf" || fail "the packaged game is not bound now (-z now)"
    grep -q ' __stack_chk_fail' <<<"$elf" || fail "the packaged game has no stack protector"
    grep -q ' __[a-z]*_chk@' <<<"$elf" || fail "the packaged game calls no fortified libc function"
    echo "ok: hardened: PIE, RELRO, bind now, stack protector, fortify"

    # The debug symbols package holds the game's symbols under its build id.
    local build_id
    build_id=$(readelf -nW "$game" | sed -n 's/.*Build ID: *\([0-9a-f]\+\)$/\1/p')
    [ -n "$build_id" ] || fail "the packaged game has no build id"
    dpkg-deb -c "$dbgsym" >"$work/dbgsym.contents"
    grep -q " \./usr/lib/debug/\.build-id/${build_id:0:2}/${build_id:2}\.debug\$" "$work/dbgsym.contents" ||
        fail "tavro-dbgsym holds no debug file for build id $build_id"
    echo "ok: tavro-dbgsym has the symbols of build id $build_id"

    # AppStream: the entry software centres list the game by.
    local metainfo="$work/root/usr/share/metainfo/org.example.tavro.metainfo.xml" tool
    for tool in validate validate-tree; do
        local target=$metainfo
        [ "$tool" = validate ] || target="$work/root"
        if ! appstreamcli "$tool" --pedantic --no-net "$target" >"$work/appstream.out" 2>&1 ||
            grep -q '^[EWIP]: ' "$work/appstream.out"; then
            cat "$work/appstream.out" >&2
            fail "appstreamcli $tool --pedantic reports something"
        fi
    done
    grep -q "<release version=\"$version\" date=\"$(date -u -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)" +%F)\"/>" "$metainfo" ||
        fail "the AppStream release is not the changelog's $version: $(grep '<release ' "$metainfo")"
    echo "ok: appstreamcli validate and validate-tree --pedantic report nothing; release $version"

    # The copyright file is machine-readable and carries LICENSE's text.
    local copyright="$work/root/usr/share/doc/tavro/copyright"
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: Zlib' "$copyright" || fail "the copyright file names no Zlib licence"
    cmp -s <(sed -n '/^This software is provided/,$p' "$source_dir/LICENSE") \
        <(sed -n '/^ This software is provided/,/^$/p' "$copyright" | sed '/^$/d; s/^ //; s/^\.$//') ||
        fail "the licence text in the copyright file differs from LICENSE"
    echo "ok: copyright"

    # What apt would put under /, unpacked somewhere else: it runs.
    mkdir -p "$work/elsewhere" "$work/home"
    run_and_close "the unpacked package" "$work/elsewhere" "$work/root/usr/$data_dir" \
        "$work/root/usr/$lib_dir/tavro" "${game_env[@]}" -- "$work/root/usr/$games_dir/tavro"
}

check_lintian() {
    built_packages
    local status=0
    # The .changes names the source package and both binary ones. -I: show
    # the informational tags too, for the log; only errors and warnings fail.
    lintian -I --pedantic --fail-on error,warning "$changes" >"$work/lintian.out" 2>"$work/lintian.err" ||
        status=$?
    grep -v 'running with root privileges is not recommended' "$work/lintian.err" >&2 || true
    cat "$work/lintian.out"
    [ "$status" -eq 0 ] || fail "lintian exit status $status"
    ! grep -q '^[EW]: ' "$work/lintian.out" || fail "lintian reports errors or warnings"
    echo "ok: lintian --pedantic on $(basename "$changes"): no error, no warning ($(grep -c '^[IPX]: ' "$work/lintian.out" || true) other tags)"
}

check_reproducible() {
    built_packages
    local again="$work/again/elsewhere" user=()
    if [ "$(id -u)" -eq 0 ]; then
        user=(--user nobody)
        chmod a+x "$work"
    fi
    local first_time
    first_time=$(stat -c %Y "$deb")
    local option
    for option in -S -b; do
        (umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
            "$source_dir/scripts/make-deb.sh" "${user[@]}" "$again" -us -uc "$option") >/dev/null ||
            fail "make-deb.sh ${user[*]} -us -uc $option failed"
        echo "ok: dpkg-buildpackage -us -uc $option as $(if [ ${#user[@]} -gt 0 ]; then echo nobody; else id -un; fi)"
    done
    local file
    for file in "$deb" "$dbgsym"; do
        cmp "$file" "$again/$(basename "$file")" ||
            fail "$(basename "$file") differs between two builds (diffoscope shows how)"
    done
    echo "ok: $(basename "$deb") and $(basename "$dbgsym") are byte for byte the same, built $(($(date +%s) - first_time)) s apart"

    # The file times come from the changelog's newest entry (SOURCE_DATE_EPOCH).
    local stamp times
    stamp=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)" '+%F %T')
    times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)
    [ "$times" = "$stamp" ] ||
        fail "the files of $(basename "$deb") are not all dated $stamp, the changelog's time: $(tr '\n' ' ' <<<"$times")"
    echo "ok: every file of $(basename "$deb") is dated $stamp UTC, as the changelog's newest entry"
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

# The tests of debian/tests/control, run as autopkgtest runs them against the
# installed package: from the source tree, with AUTOPKGTEST_TMP, their
# dependencies installed, and any output on stderr a failure.
run_autopkgtests() {
    local control="$source_dir/debian/tests/control"
    local tests
    tests=$(sed -n 's/^Tests: *//p' "$control" | tr ' ,' '\n\n' | sed '/^$/d')
    [ -n "$tests" ] || fail "debian/tests/control names no test"
    local dep
    for dep in $(sed -n 's/^Depends: *//p' "$control" | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g'); do
        [ "$dep" = @ ] && dep=tavro
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$dep" 2>/dev/null)" = installed ] ||
            fail "the autopkgtest needs $dep, which is not installed (scripts/deps.sh test)"
    done
    local name
    for name in $tests; do
        local script="$source_dir/debian/tests/$name"
        [ -x "$script" ] || fail "debian/tests/$name is not an executable script"
        mkdir -p "$work/autopkgtest/$name"
        local status=0
        (cd "$source_dir" && AUTOPKGTEST_TMP="$work/autopkgtest/$name" "$script") \
            >"$work/autopkgtest.out" 2>"$work/autopkgtest.err" || status=$?
        cat "$work/autopkgtest.out"
        if [ "$status" -ne 0 ] || [ -s "$work/autopkgtest.err" ]; then
            cat "$work/autopkgtest.err" >&2
            fail "autopkgtest $name: exit status $status$( [ -s "$work/autopkgtest.err" ] && echo ', output on stderr')"
        fi
        echo "ok: autopkgtest $name"
    done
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
    # One run at a time on the whole machine installs the package, whichever
    # clone or build folder it comes from.
    exec 9>/tmp/tavro-system-package.lock
    flock -w 1800 9 || fail "another run has been installing tavro for 30 minutes"
    case $(package_status) in
    '' | not-installed) ;;
    *) fail "tavro is already installed here ($(package_status)); this check installs and purges its own copy, so purge that one first (apt-get purge tavro)" ;;
    esac
    built_packages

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

    run_autopkgtests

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
menu) check_menu ;;
deb) check_deb ;;
package) check_package ;;
lintian) check_lintian ;;
reproducible) check_reproducible ;;
system) check_system ;;
*) fail "unknown check '$check'" ;;
esac
