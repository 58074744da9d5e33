#!/usr/bin/env bash
# A Debian root of another release (unstable, trixie, ...) made by debootstrap
# and kept in a cache outside the work tree, for building and testing the game
# as that release has it (its compiler, its SDL: sdl2-compat on SDL3 in
# unstable). Needs root, or sudo without a password prompt.
#
#   scripts/debian-root.sh SUITE ensure [--build-dep DSC]... [PACKAGE...]
#        makes the root if it is missing or not known to be whole, installs the
#        packages it misses (and the Build-Depends of each DSC), prints its path
#   scripts/debian-root.sh SUITE path
#        prints where the root is (made or not)
#   scripts/debian-root.sh SUITE run [--bind DIR[:INSIDE]]... [--env NAME=VALUE]... [--cd DIR]
#                                    [--as-caller] -- COMMAND...
#        runs COMMAND inside the whole root (ensure it first), as root (as the
#        caller's user and group with --as-caller, HOME in /tmp), with
#        /proc, /sys, /dev, /tmp and the X sockets of this machine, and each
#        --bind DIR at INSIDE (default: the same path); the mounts are the
#        command's own (a private mount namespace) and go with it
#   scripts/debian-root.sh SUITE remove
#        deletes the root
#
# The root is at ${TAVRO_ROOT_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tavro-roots}/SUITE.
# It counts as whole only while its stamp is there and dpkg inside reports
# nothing half installed: the stamp is taken away before any change to it and
# written again after, so a root that an interrupted run left behind is made
# anew, never trusted. One run at a time changes a root, and never while a
# command runs in it (a lock beside it: shared by the commands that run in the
# root and by an ensure that finds nothing to do, held alone by a change);
# commands run in it side by side.
set -euo pipefail

tool=debian-root
say() { echo "$tool: $*" >&2; }
fail() {
    echo "$tool: $*" >&2
    exit 1
}
usage() {
    sed -n '7,20p' "$0" >&2
    exit 2
}

[ $# -ge 2 ] || usage
suite=$1 verb=$2
shift 2
[[ $suite =~ ^[a-z][a-z0-9-]*$ ]] || fail "not a suite name: $suite"

cache="${TAVRO_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavro-roots}"
root="$cache/$suite"
stamp="$root/.tavro-root-whole"
lock="$cache/$suite.lock"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "this needs root: run it as root, or install sudo"
    as_root=(sudo -n)
fi

# The archive this machine's apt uses: the first deb URI of its sources.
mirror() {
    local uri
    uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '{ print $1 }' | grep -v -- '-security' | head -n 1 || true)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

in_root() { "${as_root[@]}" chroot "$root" "$@"; }

# apt inside the root: no prompts, no services started, and the archive's
# snapshot may carry a Release file whose validity has run out.
root_apt() {
    in_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
        apt-get -o Acquire::Check-Valid-Until=false -o Dpkg::Use-Pty=0 "$@"
}

is_whole() {
    [ -f "$stamp" ] || return 1
    local audit
    audit=$(in_root dpkg --audit 2>&1) || return 1
    [ -z "$audit" ]
}

make_root() {
    command -v debootstrap >/dev/null || {
        say "installing debootstrap"
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 debootstrap >&2
    }
    if [ -e "$root" ]; then
        say "the $suite root in $root is not whole (an interrupted run?): making it again"
        "${as_root[@]}" rm -rf --one-file-system "$root"
    fi
    local from
    from=$(mirror)
    say "making a Debian $suite root in $root from $from (a few minutes, once)"
    "${as_root[@]}" debootstrap --variant=minbase --include=ca-certificates "$suite" "$root" "$from" \
        >"$cache/$suite.debootstrap.log" 2>&1 || {
        tail -n 30 "$cache/$suite.debootstrap.log" >&2
        fail "debootstrap of $suite failed (whole log: $cache/$suite.debootstrap.log)"
    }
    # No daemons started by package scripts inside; the snapshot's expired
    # Release file accepted; no documentation or translations unpacked.
    printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$root/usr/sbin/policy-rc.d" >/dev/null
    "${as_root[@]}" chmod 755 "$root/usr/sbin/policy-rc.d"
    printf 'Acquire::Check-Valid-Until "false";\nAPT::Install-Recommends "false";\n' |
        "${as_root[@]}" tee "$root/etc/apt/apt.conf.d/90tavro-root" >/dev/null
    root_apt update >"$cache/$suite.install.log" 2>&1 || {
        tail -n 30 "$cache/$suite.install.log" >&2
        fail "apt-get update inside the $suite root failed"
    }
    "${as_root[@]}" touch "$stamp"
    say "the $suite root is made"
}

# Packages of the list that are not installed in the root.
missing_packages() {
    local pkg
    for pkg in "$@"; do
        in_root dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' ||
            echo "$pkg"
    done
}

# take_lock shared|exclusive: takes the root's lock on descriptor 8, which the
# commands started from here inherit.
take_lock() {
    mkdir -p "$cache" || fail "cannot make $cache"
    exec 8>>"$lock" || fail "cannot open $lock"
    flock -n "--$1" 8 && return
    say "waiting for another run of $tool on the $suite root"
    flock -w 3600 "--$1" 8 || fail "another run has held $lock for an hour"
}

# build_deps_wanted DSC: whether apt-get build-dep of that source package
# would install anything (or cannot say: then it is tried for real, to
# report why). The .dsc alone is copied in: apt reads only it.
build_deps_wanted() {
    local dsc=$1 inside plan status=0
    inside=/var/tmp/tavro-build-dep-$$-$(basename "$dsc")
    "${as_root[@]}" cp -- "$dsc" "$root$inside"
    plan=$(root_apt -s build-dep "$inside" 2>&1) || status=$?
    "${as_root[@]}" rm -f "$root$inside"
    [ "$status" -ne 0 ] || grep -q '^Inst ' <<<"$plan"
}

# install_build_deps DSC: what apt-get build-dep of that source package
# installs, if anything. Under the exclusive lock.
install_build_deps() {
    local dsc=$1 inside
    build_deps_wanted "$dsc" || return 0
    say "installing in the $suite root: the Build-Depends of $(basename "$dsc")"
    inside=/var/tmp/tavro-build-dep-$(basename "$dsc")
    "${as_root[@]}" cp -- "$dsc" "$root$inside"
    "${as_root[@]}" rm -f "$stamp"
    { root_apt update && root_apt build-dep -y "$inside"; } >"$cache/$suite.install.log" 2>&1 || {
        tail -n 30 "$cache/$suite.install.log" >&2
        fail "installing the Build-Depends of $dsc in the $suite root failed (whole log: $cache/$suite.install.log)"
    }
    "${as_root[@]}" rm -f "$root$inside"
    "${as_root[@]}" touch "$stamp"
}

ensure() {
    local packages=() dscs=() dsc
    while [ $# -gt 0 ]; do
        if [ "$1" = --build-dep ]; then
            [ $# -ge 2 ] || usage
            [ -f "$2" ] || fail "no source package $2"
            dscs+=("$(realpath -- "$2")")
            shift 2
        else
            packages+=("$1")
            shift
        fi
    done
    take_lock shared
    local missing=() wanted=no
    if is_whole; then
        mapfile -t missing < <(missing_packages "${packages[@]}")
        for dsc in "${dscs[@]}"; do
            if build_deps_wanted "$dsc"; then wanted=yes; fi
        done
        if [ ${#missing[@]} -eq 0 ] && [ "$wanted" = no ]; then
            echo "$root"
            return
        fi
    fi
    flock -u 8
    take_lock exclusive
    is_whole || make_root
    mapfile -t missing < <(missing_packages "${packages[@]}")
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing in the $suite root: ${missing[*]}"
        "${as_root[@]}" rm -f "$stamp"
        { root_apt update && root_apt install -y "${missing[@]}"; } >"$cache/$suite.install.log" 2>&1 || {
            tail -n 30 "$cache/$suite.install.log" >&2
            fail "installing ${missing[*]} in the $suite root failed (whole log: $cache/$suite.install.log)"
        }
        "${as_root[@]}" touch "$stamp"
    fi
    for dsc in "${dscs[@]}"; do
        install_build_deps "$dsc"
    done
    flock -u 8
    echo "$root"
}

run() {
    local binds=() envs=() dir=/ user=0:0
    while [ $# -gt 0 ]; do
        case $1 in
        --as-caller)
            user="$(id -u):$(id -g)"
            shift
            ;;
        --bind)
            binds+=("$2")
            shift 2
            ;;
        --env)
            envs+=("$2")
            shift 2
            ;;
        --cd)
            dir=$2
            shift 2
            ;;
        --)
            shift
            break
            ;;
        *) usage ;;
        esac
    done
    [ $# -gt 0 ] || usage
    take_lock shared  # held by the command until it ends
    is_whole || fail "the $suite root in $root is not whole: run '$0 $suite ensure' first"
    # Inside a private mount namespace: bind what the command needs, then
    # chroot. The mounts end with the command, whatever way it ends.
    local script='set -e
root=$1; dir=$2; user=$3; shift 3
for d in proc sys dev tmp; do mkdir -p "$root/$d"; done
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount --bind /tmp "$root/tmp"
while [ "$1" != "--" ]; do
    src=${1%%:*}; dst=${1#*:}
    [ "$dst" != "$1" ] || dst=$src
    mkdir -p "$root$dst"
    mount --bind "$src" "$root$dst"
    shift
done
shift
envs=()
while [ "$1" != "--" ]; do envs+=("$1"); shift; done
shift
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
home=/root
if [ "$user" != 0:0 ]; then
    home=/tmp/tavro-root-home-${user%%:*}
    mkdir -p "$home" && chown "$user" "$home"
fi
exec chroot --userspec="$user" "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$home" LANG=C.UTF-8 "${envs[@]}" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$dir" "$@"'
    exec "${as_root[@]}" unshare --mount --propagation private \
        bash -c "$script" bash "$root" "$dir" "$user" "${binds[@]}" -- "${envs[@]}" -- "$@"
}

case $verb in
path) echo "$root" ;;
ensure) ensure "$@" ;;
run) run "$@" ;;
remove)
    take_lock exclusive
    "${as_root[@]}" rm -rf --one-file-system "$root"
    say "removed $root"
    ;;
*) usage ;;
esac
