#!/usr/bin/env bash
# Builds tavro's Debian packages with dpkg-buildpackage, from its release
# tarball, so that nothing but the files git tracks gets into them (no build
# folder, no file of your own in the tree).
#
#   scripts/make-deb.sh [--user NAME] [--orig TARBALL] OUT_DIR [DPKG_BUILDPACKAGE_OPTION...]
#
# The upstream tarball, OUT_DIR/tavro_<upstream version>.orig.tar.xz, is
# TARBALL, a release (scripts/release.sh TAG), the way a Debian revision of a
# release is built; without --orig it is scripts/release.sh --work-tree, this
# work tree as it is now. The tree is that tarball unpacked into OUT_DIR/ with
# the debian/ of this work tree (the files git tracks, as they are now), and
# is removed again once the build succeeded; dpkg-buildpackage's output is in
# OUT_DIR/build.log.
#
# With no options it makes everything (dpkg-buildpackage -us -uc): the source
# package (tavro_<version>.dsc, the .orig.tar.xz and the .debian.tar.xz), the
# binary packages (tavro_<version>_<arch>.deb and
# tavro-dbgsym_<version>_<arch>.deb) and the .changes file, all in OUT_DIR;
# -b makes only the binary packages, -S only the source package. The build
# runs the unit tests unless DEB_BUILD_OPTIONS has nocheck. It needs the
# packages of scripts/deps.sh package (the Build-Depends of debian/control).
# Prints the .changes file's path as the last line.
#
# --user NAME (as root only): build as that user, who owns OUT_DIR.
set -euo pipefail

tool=$(basename "$0")
fail() {
    echo "$tool: $*" >&2
    exit 1
}
usage() {
    echo "usage: $0 [--user NAME] [--orig TARBALL] OUT_DIR [DPKG_BUILDPACKAGE_OPTION...]" >&2
    exit 2
}
user=
orig=
while [ $# -gt 0 ]; do
    case $1 in
    --user)
        [ $# -ge 2 ] || usage
        user=$2
        shift 2
        ;;
    --orig)
        [ $# -ge 2 ] || usage
        orig=$(realpath -- "$2")
        shift 2
        ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || usage
out_dir=$(realpath -m -- "$1")
shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-us -uc)

source_dir=$(realpath -- "$(dirname "$0")/..")
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    fail "$source_dir is no git work tree; in an unpacked source package, run dpkg-buildpackage there instead"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
# The upstream part of the version: no epoch, nothing from the last hyphen on.
upstream=${version#*:}
[[ $upstream == *-* ]] ||
    fail "debian/changelog's version $version has no Debian revision, which a 3.0 (quilt) package needs"
upstream=${upstream%-*}

as_user=()
if [ -n "$user" ]; then
    [ "$(id -u)" -eq 0 ] || fail "--user needs root"
    as_user=(setpriv "--reuid=$user" "--regid=$(id -g "$user")" --clear-groups
        env "HOME=$out_dir")
fi

mkdir -p "$out_dir"
orig_tarball="$out_dir/tavro_$upstream.orig.tar.xz"
if [ -z "$orig" ]; then
    made=$("$source_dir/scripts/release.sh" --work-tree "$out_dir/release")
    mv -f "$made" "$orig_tarball"
    rmdir "$out_dir/release"
elif [ "$orig" != "$orig_tarball" ]; then
    cp -f "$orig" "$orig_tarball"
fi

# The tree: the upstream tarball's one folder, and this work tree's debian/.
top=$(tar -tJf "$orig_tarball" | sed -n 1p)
top=${top%%/*}
[[ $top == tavro-* ]] || fail "$orig_tarball does not hold a tavro-<version>/ folder"
tree="$out_dir/$top"
rm -rf "$tree"
tar -C "$out_dir" -xJf "$orig_tarball"
[ ! -e "$tree/debian" ] || fail "$orig_tarball holds a debian/ folder, which the release leaves out"
"$source_dir/scripts/tracked-files.sh" "$source_dir" "$tree" debian
# Modes as git knows them (644, 755), whatever the umask of the checkout and
# of this run: dpkg-source packs them as they are.
chmod -R u+rw,go=rX,a-st "$tree/debian"
[ -f "$tree/debian/control" ] || fail "git lists no debian/control in $source_dir"
[ -z "$user" ] || chown -R "$user:$(id -g "$user")" "$out_dir"

log="$out_dir/build.log"
if ! (cd "$tree" && "${as_user[@]}" dpkg-buildpackage "${options[@]}" "-J$(nproc)") >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "dpkg-buildpackage ${options[*]} failed (all of its output: $log)"
fi
rm -rf "$tree"

changes=$(sed -n 's/^ dpkg-genchanges .*-O\.\.\/\(.*\.changes\)$/\1/p' "$log" | tail -n1)
[ -n "$changes" ] && [ -f "$out_dir/$changes" ] || fail "dpkg-buildpackage wrote no .changes file (see $log)"
echo "$out_dir/$changes"
