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
#                  with their unit tests from the work tree's release tarball
#                  into BUILD_DIR/deb/ for the checks below (which need this one
#                  first); the source holds the files git tracks, no others
#   package        the binary package: file name, control fields, Depends
#                  against dpkg-shlibdeps, file list, hardening, the debug
#                  symbols package, copyright, AppStream (appstreamcli
#                  validate, and the same text as the package's description),
#                  and the unpacked package runs
#   lintian        lintian --pedantic reports no error and no warning on the
#                  source package and both binary packages (but what this
#                  lintian flags only for being older than the policy the
#                  package follows)
#   reproducible   build the packages again, elsewhere, later, as another user
#                  (nobody, when this runs as root), with another umask and time
#                  zone, first the source package alone (-S), then the binary
#                  ones (-b) with nocheck: byte for byte the source package and
#                  the .deb files of BUILD_DIR/deb/, and no test built or run
#   rebuild        a release from a tag of a copy of the tree, made twice (the
#                  same bytes, what the tag holds but debian/), built on its own
#                  and installed, then packaged with a Debian revision and a
#                  binNMU entry, its tests run: the release's tarball as it is,
#                  the package's version, the release's version and day; a
#                  package of another version is refused while configuring
#   system         install the package on this machine (as root, or through
#                  sudo), start tavro from / by its name, run the autopkgtest
#                  of debian/tests/ against it with autopkgtest, purge the
#                  package: nothing of it is left
#   unstable-deb   in the Debian unstable root of scripts/debian-root.sh (as
#                  root, or through sudo): apt-get build-dep of the source
#                  package of BUILD_DIR/deb/, dpkg-source -x, dpkg-buildpackage
#                  as a user, its unit tests run, into BUILD_DIR/deb-unstable/;
#                  then a binNMU of it, as a build daemon makes one
#   unstable-lintian  unstable's lintian --pedantic reports no error and no
#                  warning on those packages, its appstreamcli validate
#                  --pedantic nothing at all
#   unstable-autopkgtest  autopkgtest installs the unstable package in the
#                  root and runs its test there (null runner: no
#                  XDG_RUNTIME_DIR, as under autopkgtest's own testbeds); the
#                  package is purged again
# Every check but system works in its own temporary directory (deb in
# BUILD_DIR/deb/, unstable-deb in BUILD_DIR/deb-unstable/), so they run in
# parallel; system is the only one that touches the machine, the unstable ones
# the only ones that touch the unstable root.
set -euo pipefail

check=$1
build_dir=$2
source_dir=$3
version=$4
config=${5:-}
# The package's version (in file names: no epoch), and the upstream version
# it packages, the project's.
deb_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
deb_version=${deb_version#*:}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-install-$check.XXXXXX")
game_pid=
purge_on_exit=
purge_in_unstable_on_exit=
cleanup() {
    if [ -n "$game_pid" ]; then
        kill -KILL "$game_pid" 2>/dev/null || true
    fi
    if [ -n "$purge_on_exit" ]; then
        purge_package >&2 || echo "could not purge tavro: remove it by hand" >&2
    fi
    if [ -n "$purge_in_unstable_on_exit" ]; then
        purge_in_unstable >&2 || echo "could not purge tavro in the unstable root: remove it by hand" >&2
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

# The packages the deb check built: $deb, $dbgsym, $changes and $dsc.
deb_dir="$build_dir/deb"
built_packages() {
    local arch
    arch=$(dpkg --print-architecture)
    deb="$deb_dir/tavro_${deb_version}_$arch.deb"
    dbgsym="$deb_dir/tavro-dbgsym_${deb_version}_$arch.deb"
    changes="$deb_dir/tavro_${deb_version}_$arch.changes"
    dsc="$deb_dir/tavro_$deb_version.dsc"
    local file
    for file in "$deb" "$dbgsym" "$changes" "$dsc"; do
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

# tests_passed LOG: how many tests CTest ran, all passing, in a build's log
# (nothing when it ran none, or not all passed).
tests_passed() {
    sed -n 's/^100% tests passed, 0 tests failed out of \([1-9][0-9]*\)$/\1/p' "$1" | tail -n1
}

# The files of a tarball (no folders), without the top folder for an upstream one.
tarball_files() {
    tar -tf "$1" | sed '/\/$/d' | if [ "${2:-}" = upstream ]; then sed 's|^[^/]*/||'; else cat; fi |
        LC_ALL=C sort
}

# The files git tracks in work tree $1 (that are there), under the paths given.
tracked_files() {
    local tree=$1
    shift
    git -C "$tree" ls-files --cached -- "$@" | while IFS= read -r file; do
        [ -e "$tree/$file" ] || [ -L "$tree/$file" ] && printf '%s\n' "$file"
    done | LC_ALL=C sort
}

# source_is_tracked WORK_TREE DIR: the source package in DIR holds the files
# git tracks in WORK_TREE and nothing else: upstream's in the .orig tarball,
# debian/ in the .debian one.
source_is_tracked() {
    local tree=$1 dir=$2 upstream=${deb_version%-*}
    if ! cmp -s <(tracked_files "$tree" ':!debian') \
        <(tarball_files "$dir/tavro_$upstream.orig.tar.xz" upstream); then
        diff <(tracked_files "$tree" ':!debian') \
            <(tarball_files "$dir/tavro_$upstream.orig.tar.xz" upstream) >&2 || true
        fail "the .orig tarball does not hold exactly the files git tracks but debian/ (- tracked, + in it)"
    fi
    if ! cmp -s <(tracked_files "$tree" debian) <(tarball_files "$dir/tavro_$deb_version.debian.tar.xz"); then
        diff <(tracked_files "$tree" debian) <(tarball_files "$dir/tavro_$deb_version.debian.tar.xz") >&2 || true
        fail "the .debian tarball does not hold exactly the files git tracks in debian/ (- tracked, + in it)"
    fi
}

check_deb() {
    rm -rf "$deb_dir"
    local changes_file
    changes_file=$("$source_dir/scripts/make-deb.sh" "$deb_dir" | tail -n1) || fail "make-deb.sh failed"
    built_packages
    [ "$changes_file" = "$changes" ] || fail "make-deb.sh names $changes_file, expected $changes"
    echo "ok: built $(cd "$deb_dir" && ls -- *.deb *.dsc *.tar.* | tr '\n' ' ')"
    local ran
    ran=$(tests_passed "$deb_dir/build.log")
    [ -n "$ran" ] || fail "the package built without running its unit tests, or some failed (see $deb_dir/build.log)"
    echo "ok: the build ran the unit tests: $ran passed"
    source_is_tracked "$source_dir" "$deb_dir"
    echo "ok: the source package holds the $(tracked_files "$source_dir" | wc -l) files git tracks, no others"
}

# appstream_reports ROOT: what appstreamcli validate --pedantic says of the
# AppStream entry under ROOT, and validate-tree of ROOT (offline).
appstream_reports() {
    appstreamcli validate --pedantic --no-net "$1/usr/share/metainfo/org.example.tavro.metainfo.xml" 2>&1 &&
        appstreamcli validate-tree --pedantic --no-net "$1" 2>&1
}

# The day of this version's release, from CHANGELOG.md's newest entry.
release_day() {
    sed -n "s/^## ${version//./\\.} (\([0-9-]*\))\$/\1/p; T; q" "$source_dir/CHANGELOG.md"
}

# metainfo_is_the_package METAINFO DEB: the AppStream entry names this
# release and its day, its homepage, screenshots and developer, and its
# summary and description are the package's Description, word for word (the
# summary capitalised).
metainfo_is_the_package() {
    dpkg-deb -f "$2" Description >"$work/description"
    /usr/bin/python3 - "$1" "$work/description" "$version" "$(release_day)" <<'PYTHON' || fail "the AppStream entry (above)"
import sys
import xml.etree.ElementTree as ET

metainfo, description, version, day = sys.argv[1:]
component = ET.parse(metainfo).getroot()
problems = []

def words(text):
    return " ".join(text.split())

lines = open(description, encoding="utf-8").read().rstrip("\n").split("\n")
summary = lines[0][:1].upper() + lines[0][1:]
paragraphs, current = [], []
for line in lines[1:]:
    if line.strip() == ".":
        paragraphs.append(words(" ".join(current)))
        current = []
    else:
        current.append(line)
paragraphs.append(words(" ".join(current)))
if words(component.findtext("summary", "")) != summary:
    problems.append("summary %r, the package's %r" % (component.findtext("summary"), summary))
shown = [words("".join(p.itertext())) for p in component.find("description").findall("p")]
if shown != paragraphs:
    problems.append("description %r, the package's %r" % (shown, paragraphs))
releases = [(r.get("version"), r.get("date")) for r in component.iter("release")]
if releases[:1] != [(version, day)]:
    problems.append("releases %r, not %s of %s first" % (releases, version, day))
if not (component.findtext("url[@type='homepage']") or "").startswith("https://"):
    problems.append("no https homepage")
if not [i for i in component.iter("image") if (i.text or "").startswith("https://")]:
    problems.append("no screenshot")
developer = component.find("developer")
if developer is None or not developer.get("id") or not developer.findtext("name"):
    problems.append("no developer with an id and a name")
for problem in problems:
    print("AppStream entry: " + problem)
sys.exit(1 if problems else 0)
PYTHON
}

check_package() {
    built_packages
    local arch
    arch=$(dpkg --print-architecture)
    echo "ok: $(basename "$deb")"

    # Control fields.
    local field expected
    for field in Package:tavro Version:"$deb_version" Architecture:"$arch" Section:games; do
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
        echo ./usr/share/doc/tavro/changelog.Debian.gz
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
    local metainfo="$work/root/usr/share/metainfo/org.example.tavro.metainfo.xml"
    appstream_reports "$work/root" >"$work/appstream.out" || {
        cat "$work/appstream.out" >&2
        fail "appstreamcli failed"
    }
    local reports tool_version
    reports=$(grep '^ *[EWIP]: ' "$work/appstream.out" || true)
    # Debian 12's appstreamcli (0.16) predates the developer element.
    tool_version=$(appstreamcli --version | sed -n 's/.*version: *//p')
    if dpkg --compare-versions "$tool_version" lt 1.0 && grep -q ': unknown-tag developer$' <<<"$reports"; then
        reports=$(grep -v ': unknown-tag developer$' <<<"$reports" || true)
        echo "note: appstreamcli $tool_version does not know the developer element (1.0 does)"
    fi
    [ -z "$reports" ] || {
        cat "$work/appstream.out" >&2
        fail "appstreamcli validate or validate-tree --pedantic reports something"
    }
    metainfo_is_the_package "$metainfo" "$deb"
    echo "ok: appstreamcli validate and validate-tree --pedantic report nothing; release $version of $(release_day); the package's summary and description"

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

# lintian_errors OUTPUT POLICY: the errors and warnings of a lintian run's
# output, but for those a lintian that knows the Debian policy only up to
# POLICY gives for the newer policy the package follows: the Standards-Version
# itself, and Priority, no longer recommended since 4.7.3.
lintian_errors() {
    local output=$1 known=$2 ours
    ours=$(sed -n 's/^Standards-Version: *//p' "$source_dir/debian/control")
    local older=()
    if dpkg --compare-versions "$known" lt "$ours"; then
        older+=(-e "^W: tavro source: newer-standards-version $ours ")
        if dpkg --compare-versions "$known" lt 4.7.3; then
            older+=(-e '^W: tavro[^:]*: recommended-field .*Priority\b')
        fi
    fi
    grep '^[EW]: ' "$output" | if [ ${#older[@]} -gt 0 ]; then grep -v "${older[@]}"; else cat; fi || true
}

# lintian_check KNOWN_POLICY CHANGES COMMAND...: COMMAND runs lintian -I
# --pedantic on CHANGES (the source and both binary packages); no error or
# warning but those of lintian_errors.
lintian_check() {
    local known=$1 checked=$2
    shift 2
    local status=0
    "$@" >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
    grep -v 'running with root privileges is not recommended' "$work/lintian.err" >&2 || true
    cat "$work/lintian.out"
    # 2: it found errors, which lintian_errors names below.
    [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "lintian exit status $status"
    local errors
    errors=$(lintian_errors "$work/lintian.out" "$known")
    [ -z "$errors" ] || fail "lintian reports errors or warnings: $errors"
    if [ "$(grep -c '^[EW]: ' "$work/lintian.out" || true)" -gt 0 ]; then
        echo "note: this lintian knows the policy up to $known only: it does not know what the package follows"
    fi
    echo "ok: lintian $("$@" --version 2>/dev/null | sed -n 's/^Lintian v//p') --pedantic on $(basename "$checked"): no error, no warning ($(grep -c '^[IPX]: ' "$work/lintian.out" || true) other tags)"
}

# The newest Debian policy a lintian knows, from its data under ROOT.
lintian_policy() {
    /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["releases"][0]["version"])' \
        "$1/usr/share/lintian/data/debian-policy/releases.json"
}

check_lintian() {
    built_packages
    # -I: the informational tags too, for the log.
    lintian_check "$(lintian_policy /)" "$changes" lintian -I --pedantic --fail-on error "$changes"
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
    local who
    who=$(if [ ${#user[@]} -gt 0 ]; then echo nobody; else id -un; fi)
    (umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
        "$source_dir/scripts/make-deb.sh" "${user[@]}" "$again" -us -uc -S) >/dev/null ||
        fail "make-deb.sh ${user[*]} -us -uc -S failed"
    echo "ok: dpkg-buildpackage -us -uc -S as $who"
    # The binary packages without their tests, as a build with nocheck (the
    # option, and the profile that leaves out the tests' Build-Depends) makes
    # them: neither built nor run, the packages the same.
    (umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
        "$source_dir/scripts/make-deb.sh" "${user[@]}" "$again" -us -uc -b -Pnocheck) >/dev/null ||
        fail "DEB_BUILD_OPTIONS=nocheck make-deb.sh ${user[*]} -us -uc -b -Pnocheck failed"
    grep -q -- '-DTAVRO_TESTS=OFF' "$again/build.log" || fail "with nocheck, the build still configured the tests"
    [ -z "$(tests_passed "$again/build.log")" ] && ! grep -q 'Test command:' "$again/build.log" ||
        fail "with nocheck, the build still ran tests"
    echo "ok: DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b -Pnocheck as $who: no test built or run"
    local file
    for file in "$deb" "$dbgsym" "$dsc" "$deb_dir/tavro_${deb_version%-*}.orig.tar.xz" \
        "$deb_dir/tavro_$deb_version.debian.tar.xz"; do
        cmp "$file" "$again/$(basename "$file")" ||
            fail "$(basename "$file") differs between the two builds, the second without tests (diffoscope shows how)"
    done
    echo "ok: the source package, $(basename "$deb") and $(basename "$dbgsym") are byte for byte the same, built $(($(date +%s) - first_time)) s apart"

    # The file times come from the changelog's newest entry (SOURCE_DATE_EPOCH).
    local stamp times
    stamp=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)" '+%F %T')
    times=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)
    [ "$times" = "$stamp" ] ||
        fail "the files of $(basename "$deb") are not all dated $stamp, the changelog's time: $(tr '\n' ' ' <<<"$times")"
    echo "ok: every file of $(basename "$deb") is dated $stamp UTC, as the changelog's newest entry"
}

# changelog_entry VERSION DISTRIBUTION_AND_URGENCY TRAILER TEXT...: one entry
# of debian/changelog.
changelog_entry() {
    local entry_version=$1 distribution=$2 trailer=$3
    shift 3
    printf 'tavro (%s) %s\n\n' "$entry_version" "$distribution"
    printf '  * %s\n' "$@"
    printf '\n -- %s\n\n' "$trailer"
}

# said FILE TEXT: FILE says TEXT, however CMake wrapped its lines.
said() {
    tr -s ' \n' '  ' <"$1" | grep -qF -- "$2"
}

check_rebuild() {
    # A copy of the tree as git tracks it, committed and tagged as the release.
    local repo="$work/repo" tag="v$version"
    "$source_dir/scripts/tracked-files.sh" "$source_dir" "$repo"
    git -C "$repo" init -q
    git -C "$repo" add -A
    GIT_AUTHOR_DATE="$(release_day)T12:00:00Z" GIT_COMMITTER_DATE="$(release_day)T12:00:00Z" \
        git -C "$repo" -c user.name=tavro -c user.email=tavro@example.org commit -q -m "tavro $version"
    git -C "$repo" tag "$tag"
    # What a newcomer's build and notes leave in the tree, which nothing packs.
    mkdir -p "$repo/b"
    echo 'CMAKE_HOME_DIRECTORY:INTERNAL=..' >"$repo/b/CMakeCache.txt"
    echo 'a note of my own' >"$repo/notes.txt"

    # The release, made twice in other ways: the same bytes, what the tag holds
    # but debian/, in tavro-VERSION/.
    local release again
    release=$("$repo/scripts/release.sh" "$tag" "$work/release") || fail "scripts/release.sh $tag failed"
    again=$(cd / && umask 0077 && TZ=Pacific/Kiritimati "$repo/scripts/release.sh" "$tag" "$work/again") ||
        fail "scripts/release.sh $tag failed the second time"
    [ "$(basename "$release")" = "tavro-$version.tar.xz" ] || fail "the release is $(basename "$release")"
    cmp "$release" "$again" || fail "two releases of $tag differ"
    if ! cmp -s <(git -C "$repo" ls-tree -r --name-only "$tag" | grep -v '^debian/' | LC_ALL=C sort) \
        <(tarball_files "$release" upstream); then
        diff <(git -C "$repo" ls-tree -r --name-only "$tag" | grep -v '^debian/' | LC_ALL=C sort) \
            <(tarball_files "$release" upstream) >&2 || true
        fail "the release does not hold exactly what $tag holds but debian/ (- $tag, + the release)"
    fi
    [ "$(tar -tf "$release" | sed 's|/.*||' | sort -u)" = "tavro-$version" ] ||
        fail "the release holds more than tavro-$version/"
    echo "ok: $(basename "$release") of $tag, twice the same bytes, holds what the tag holds but debian/ ($(tarball_files "$release" | wc -l) files)"
    # The work tree at the tag, with a build folder and a note in it: the
    # same release, byte for byte.
    local work_tree
    work_tree=$("$repo/scripts/release.sh" --work-tree "$work/work-tree") ||
        fail "scripts/release.sh --work-tree failed"
    cmp "$release" "$work_tree" || fail "the release of the work tree at $tag (and b/, notes.txt) is not the release of $tag"
    echo "ok: the work tree at the tag, b/ and notes.txt in it, gives the same release"
    git -C "$repo" tag v0.0.1
    local status=0
    "$repo/scripts/release.sh" v0.0.1 "$work/wrong" >"$work/wrong.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] && grep -q "holds version $version" "$work/wrong.out" || {
        cat "$work/wrong.out" >&2
        fail "a release of tag v0.0.1 of version $version: status $status"
    }
    echo "ok: a tag that is not v$version makes no release: $(cat "$work/wrong.out")"

    # The release alone, without the packaging: it builds and installs.
    mkdir -p "$work/alone"
    tar -C "$work/alone" -xf "$release"
    local alone="$work/alone/tavro-$version"
    { cmake -S "$alone" -B "$alone/b" && cmake --build "$alone/b" -j "$(nproc)" &&
        cmake --install "$alone/b" --prefix "$work/alone-prefix"; } >"$work/alone.log" 2>&1 || {
        tail -n 30 "$work/alone.log" >&2
        fail "the release does not build and install on its own"
    }
    local doc
    for doc in copyright changelog.gz; do
        [ -s "$work/alone-prefix/share/doc/tavro/$doc" ] || fail "the release installs no share/doc/tavro/$doc"
    done
    cmp -s "$work/alone-prefix/share/doc/tavro/copyright" "$source_dir/LICENSE" ||
        fail "the release installs another licence than LICENSE"
    echo "ok: the release builds and installs on its own, without debian/"

    # A Debian revision of the release, then a binNMU of that, as a build
    # daemon writes it: built from the release's tarball, its tests run.
    local arch binnmu="${deb_version%-*}-2+b1" maintainer
    arch=$(dpkg --print-architecture)
    maintainer=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Maintainer)
    {
        changelog_entry "$binnmu" "unstable; urgency=low, binary-only=yes" \
            "$arch Build Daemon <buildd_$arch@buildd.debian.org>  Sat, 02 Jan 2027 10:00:00 +0000" \
            "Binary-only non-maintainer upload for $arch; no source changes." \
            "Rebuild against the libraries of today."
        changelog_entry "${deb_version%-*}-2" "unstable; urgency=medium" \
            "$maintainer  Fri, 01 Jan 2027 10:00:00 +0000" "A revision of the packaging alone."
        cat "$source_dir/debian/changelog"
    } >"$repo/debian/changelog"
    "$repo/scripts/make-deb.sh" --orig "$release" "$work/rebuild" -us -uc -b >/dev/null ||
        fail "make-deb.sh --orig $(basename "$release") of $binnmu failed"
    local rebuilt="$work/rebuild/tavro_${binnmu}_$arch.deb"
    [ -f "$rebuilt" ] || fail "no $(basename "$rebuilt")"
    [ "$(dpkg-deb -f "$rebuilt" Version)" = "$binnmu" ] || fail "the package's Version is $(dpkg-deb -f "$rebuilt" Version)"
    [ -n "$(tests_passed "$work/rebuild/build.log")" ] || fail "the binNMU built without running its tests"
    cmp "$release" "$work/rebuild/tavro_${deb_version%-*}.orig.tar.xz" || fail "the package's .orig tarball is not the release"
    dpkg-deb -x "$rebuilt" "$work/rebuilt"
    grep -q "<release version=\"$version\" date=\"$(release_day)\"/>" \
        "$work/rebuilt/usr/share/metainfo/org.example.tavro.metainfo.xml" ||
        fail "the binNMU's AppStream release is not $version of $(release_day)"
    zcat "$work/rebuilt/usr/share/doc/tavro/changelog.Debian.gz" | grep -q "^tavro (${deb_version%-*}-2) " ||
        fail "the binNMU's Debian changelog lacks the revision"
    echo "ok: $(basename "$rebuilt") from the release, $(tests_passed "$work/rebuild/build.log") tests passed, AppStream release still $version of $(release_day), its files: $(dpkg-deb -c "$rebuilt" | awk '{ print $6 }' | grep '/doc/tavro/.' | xargs -n1 basename | tr '\n' ' ')"

    # A package of a version the project is not: refused while configuring.
    local other="${version%.*}.$((${version##*.} + 1))-1"
    {
        changelog_entry "$other" "unstable; urgency=medium" "$maintainer  Sun, 03 Jan 2027 10:00:00 +0000" \
            "A new upstream version that CMakeLists.txt does not have."
        cat "$source_dir/debian/changelog"
    } >"$repo/debian/changelog"
    status=0
    "$repo/scripts/make-deb.sh" --orig "$release" "$work/other" -us -uc -b >/dev/null 2>&1 || status=$?
    [ "$status" -ne 0 ] && said "$work/other/build.log" "the package is of version ${other%-*}, not of version $version" ||
        fail "a package of version $other: status $status"
    echo "ok: a package of version $other is refused while configuring: the package is of version ${other%-*}, not of version $version"

    # Which upstream versions a package may give, and the changelog's check.
    local case package_version expected
    for case in "$version:yes" "$version+ds:yes" "$version+dfsg1:yes" "$version~ds1:yes" \
        "${version}1:no" "1$version:no" "${version//./x}:no" "${version%.*}:no" "$version.1:no" \
        "$version+:no" "$version-1:no"; do
        package_version=${case%:*} expected=${case##*:}
        status=0
        cmake -DCHANGELOG="$source_dir/CHANGELOG.md" -DVERSION="$version" -DPACKAGE_VERSION="$package_version" \
            -P "$source_dir/cmake/changelog.cmake" >"$work/case.out" 2>&1 || status=$?
        if [ "$expected" = yes ] && [ "$status" -ne 0 ]; then
            cat "$work/case.out" >&2
            fail "a package of upstream version $package_version is refused"
        elif [ "$expected" = no ] && { [ "$status" -eq 0 ] || ! said "$work/case.out" 'not of version'; }; then
            cat "$work/case.out" >&2
            fail "a package of upstream version $package_version is taken for $version"
        fi
    done
    printf '# Changes\n\n## 0.9.0 (2026-01-01)\n\n- Older.\n' >"$work/CHANGELOG.md"
    status=0
    cmake -DCHANGELOG="$work/CHANGELOG.md" -DVERSION="$version" -P "$source_dir/cmake/changelog.cmake" \
        >"$work/case.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] && said "$work/case.out" "its newest entry is '## 0.9.0 (2026-01-01)'" || {
        cat "$work/case.out" >&2
        fail "a CHANGELOG.md whose newest entry is not $version: status $status"
    }
    echo "ok: the upstream versions of packages and the changelog's newest entry are held to $version"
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

# The tests debian/tests/control names, one a line.
autopkgtest_names() {
    sed -n 's/^Tests: *//p' "$source_dir/debian/tests/control" | tr ' ,' '\n\n' | sed '/^$/d'
}

# autopkgtest_passed OUTPUT: autopkgtest's summary in OUTPUT gives PASS for
# every test of debian/tests/control.
autopkgtest_passed() {
    local name summary
    summary=$(sed -n '/@@@@ summary$/,$p' "$1")
    [ -n "$(autopkgtest_names)" ] || fail "debian/tests/control names no test"
    for name in $(autopkgtest_names); do
        grep -q "^$name  *PASS" <<<"$summary" || fail "autopkgtest: $name did not pass (above)"
        echo "ok: autopkgtest $name"
    done
}

# The tests of debian/tests/ against the installed package, by autopkgtest
# itself on this machine (null: here), from the source package: their
# dependencies installed already (scripts/deps.sh test), any output on stderr
# a failure.
run_autopkgtests() {
    local dep
    for dep in $(sed -n 's/^Depends: *//p' "$source_dir/debian/tests/control" | tr ',' '\n' |
        sed 's/(.*)//; s/[[:space:]]//g'); do
        [ "$dep" = @ ] && dep=tavro
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$dep" 2>/dev/null)" = installed ] ||
            fail "the autopkgtest needs $dep, which is not installed (scripts/deps.sh test)"
    done
    local status=0
    # -B: the installed package, not one built from the source.
    "${as_root[@]}" autopkgtest -B "$dsc" -- null >"$work/autopkgtest.out" 2>&1 || status=$?
    cat "$work/autopkgtest.out"
    [ "$status" -eq 0 ] || fail "autopkgtest: exit status $status"
    autopkgtest_passed "$work/autopkgtest.out"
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

# ---- Debian unstable ----------------------------------------------------------
# In the root of scripts/debian-root.sh, as unstable has it (sdl2-compat on
# SDL3, its compiler, its lintian), the source package of BUILD_DIR/deb/ is
# built as a build daemon builds it, checked by unstable's tools, and its
# autopkgtest run there.
unstable=sid
root_script="$source_dir/scripts/debian-root.sh"
unstable_dir="$build_dir/deb-unstable"

# in_unstable [--bind ...] -- COMMAND...: COMMAND in the unstable root, as root.
in_unstable() {
    "$root_script" "$unstable" run "$@"
}

# As nobody in the unstable root, in BUILD_DIR/deb-unstable/ (there /build).
as_builder() {
    in_unstable --bind "$unstable_dir:/build" --cd /build -- \
        setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/build "$@"
}

# The unstable packages the unstable-deb check built.
unstable_packages() {
    arch=$(dpkg --print-architecture)
    unstable_deb="$unstable_dir/tavro_${deb_version}_$arch.deb"
    unstable_changes="$unstable_dir/tavro_${deb_version}_$arch.changes"
    unstable_dsc="$unstable_dir/tavro_$deb_version.dsc"
    local file
    for file in "$unstable_deb" "$unstable_changes" "$unstable_dsc"; do
        [ -f "$file" ] || fail "no $file: the install.unstable-deb test builds it"
    done
}

check_unstable_deb() {
    need_root
    built_packages
    # The build's Build-Depends, the tools of the checks and the autopkgtest's
    # Depends, so that autopkgtest later installs only the package.
    "$root_script" "$unstable" ensure --build-dep "$dsc" lintian appstream autopkgtest \
        python3 python3-xlib xauth xvfb >"$work/ensure.log" 2>&1 || {
        cat "$work/ensure.log" >&2
        fail "scripts/debian-root.sh $unstable ensure failed"
    }
    "${as_root[@]}" rm -rf "$unstable_dir"
    mkdir -p "$unstable_dir"
    cp "$dsc" "$deb_dir/tavro_${deb_version%-*}.orig.tar.xz" "$deb_dir/tavro_$deb_version.debian.tar.xz" \
        "$unstable_dir/"
    "${as_root[@]}" chown -R nobody:nogroup "$unstable_dir"
    local started=$SECONDS
    as_builder sh -c 'dpkg-source -x "$1" tree && cd tree && dpkg-buildpackage -us -uc "-J$2" && cd .. && rm -rf tree' \
        sh "$(basename "$dsc")" "$(nproc)" >"$work/build.log" 2>&1 || {
        tail -n 40 "$work/build.log" >&2
        cp "$work/build.log" "$unstable_dir/build.log" 2>/dev/null || true
        fail "building the source package in the $unstable root failed"
    }
    cp "$work/build.log" "$unstable_dir/build.log"
    unstable_packages
    local ran
    ran=$(tests_passed "$unstable_dir/build.log")
    [ -n "$ran" ] || fail "the package built in $unstable without running its unit tests (see $unstable_dir/build.log)"
    echo "ok: built in $unstable ($(in_unstable -- dpkg-query -W -f='${Version}' libsdl2-2.0-0) of libsdl2-2.0-0, $(in_unstable -- g++ --version | head -n 1)) in $((SECONDS - started)) s, $ran unit tests passed: $(cd "$unstable_dir" && ls -- *.deb | tr '\n' ' ')"

    # Then a binNMU of it, as a build daemon makes one: an entry of its own at
    # the top of the changelog, the architecture's packages alone, their tests
    # run.
    local binnmu="$deb_version+b1" day
    day=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
    changelog_entry "$binnmu" "unstable; urgency=low, binary-only=yes" \
        "$arch Build Daemon <buildd_$arch@buildd.debian.org>  $(LC_ALL=C date -R -u -d "@$((day + 86400))")" \
        "Binary-only non-maintainer upload for $arch; no source changes." \
        "Rebuild against the libraries of today." >"$work/binnmu.entry"
    cp "$work/binnmu.entry" "$unstable_dir/"
    "${as_root[@]}" chown nobody:nogroup "$unstable_dir/binnmu.entry"
    started=$SECONDS
    as_builder sh -c 'dpkg-source -x "$1" binnmu && cd binnmu && cat ../binnmu.entry debian/changelog >../changelog &&
        mv ../changelog debian/changelog && dpkg-buildpackage -us -uc -B "-J$2" && cd .. && rm -rf binnmu binnmu.entry' \
        sh "$(basename "$dsc")" "$(nproc)" >"$work/binnmu.log" 2>&1 || {
        tail -n 40 "$work/binnmu.log" >&2
        cp "$work/binnmu.log" "$unstable_dir/binnmu.log" 2>/dev/null || true
        fail "a binNMU ($binnmu) in the $unstable root failed"
    }
    cp "$work/binnmu.log" "$unstable_dir/binnmu.log"
    local rebuilt="$unstable_dir/tavro_${binnmu}_$arch.deb"
    [ -f "$rebuilt" ] && [ "$(dpkg-deb -f "$rebuilt" Version)" = "$binnmu" ] || fail "the binNMU made no $(basename "$rebuilt")"
    ran=$(tests_passed "$unstable_dir/binnmu.log")
    [ -n "$ran" ] || fail "the binNMU built without running its unit tests (see $unstable_dir/binnmu.log)"
    echo "ok: a binNMU in $unstable in $((SECONDS - started)) s, $ran unit tests passed: $(basename "$rebuilt")"
}

check_unstable_lintian() {
    need_root
    unstable_packages
    lintian_check "$(lintian_policy "$("$root_script" "$unstable" path)")" "$unstable_changes" \
        as_builder lintian -I --pedantic --fail-on error "$(basename "$unstable_changes")"

    # Unstable's appstreamcli knows everything the entry says: it reports nothing.
    as_builder sh -c 'rm -rf unpacked && dpkg-deb -x "$1" unpacked &&
        appstreamcli validate --pedantic --no-net unpacked/usr/share/metainfo/org.example.tavro.metainfo.xml 2>&1 &&
        appstreamcli validate-tree --pedantic --no-net unpacked 2>&1 && rm -rf unpacked' sh "$(basename "$unstable_deb")" \
        >"$work/appstream.out" 2>&1 || {
        cat "$work/appstream.out" >&2
        fail "unstable's appstreamcli failed"
    }
    cat "$work/appstream.out"
    ! grep -q '^ *[EWIP]: ' "$work/appstream.out" || fail "unstable's appstreamcli validate --pedantic reports something"
    echo "ok: unstable's appstreamcli $(in_unstable -- appstreamcli --version | sed -n 's/.*version: *//p') validate and validate-tree --pedantic report nothing"
}

# Whether the unstable root has tavro installed.
unstable_has_tavro() {
    [ -n "$(in_unstable -- dpkg-query -W -f='${db:Status-Status}' tavro 2>/dev/null | grep -v '^not-installed$')" ]
}

purge_in_unstable() {
    in_unstable -- env DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 tavro \
        >"$work/purge.log" 2>&1 || {
        cat "$work/purge.log" >&2
        return 1
    }
    purge_in_unstable_on_exit=
}

check_unstable_autopkgtest() {
    need_root
    unstable_packages
    # One run at a time installs the package in the root, across clones.
    exec 9>"/tmp/tavro-$unstable-root-package.lock"
    flock -w 1800 9 || fail "another run has had tavro installed in the $unstable root for 30 minutes"
    purge_in_unstable_on_exit=yes
    if unstable_has_tavro; then
        echo "note: tavro was left installed in the $unstable root (a run cut short?): purging it first"
        purge_in_unstable || fail "cannot purge tavro in the $unstable root"
        purge_in_unstable_on_exit=yes
    fi
    local status=0
    in_unstable --bind "$unstable_dir:/build" --cd /build -- \
        autopkgtest "./$(basename "$unstable_deb")" "./$(basename "$unstable_dsc")" -- null \
        >"$work/autopkgtest.out" 2>&1 || status=$?
    cat "$work/autopkgtest.out"
    purge_in_unstable || fail "apt-get purge tavro in the $unstable root failed"
    ! unstable_has_tavro || fail "tavro is still installed in the $unstable root after apt-get purge"
    [ "$status" -eq 0 ] || fail "autopkgtest in $unstable: exit status $status"
    autopkgtest_passed "$work/autopkgtest.out"
    echo "ok: purged from the $unstable root again"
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
unstable-deb) check_unstable_deb ;;
unstable-lintian) check_unstable_lintian ;;
unstable-autopkgtest) check_unstable_autopkgtest ;;
rebuild) check_rebuild ;;
*) fail "unknown check '$check'" ;;
esac
