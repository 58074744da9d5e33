#!/usr/bin/env bash
# Makes tavro's release tarball: the source of a release, and the upstream
# tarball its Debian package is built from.
#
#   scripts/release.sh TAG OUT_DIR            the release: the tree of TAG, which
#                                             must be vVERSION
#   scripts/release.sh --work-tree OUT_DIR    the same of this work tree as it is
#                                             now (what scripts/make-deb.sh builds
#                                             when it is given no tarball)
#
# Writes OUT_DIR/tavro-VERSION.tar.xz, VERSION being the project's version in
# that tree's CMakeLists.txt, and prints its path. It holds the files git
# tracks and nothing else, under tavro-VERSION/, but for debian/: the Debian
# package adds its packaging to the release (scripts/make-deb.sh), as any
# distribution adds its own. One tree gives the same bytes
# however often, wherever and by whomever it is made: names in order, every
# file dated by the commit (the tag's, or HEAD's for the work tree), owned by
# root, mode 644 or 755, compressed by xz on one thread.
set -euo pipefail

tool=$(basename "$0")
fail() {
    echo "$tool: $*" >&2
    exit 1
}
usage() {
    echo "usage: $0 TAG OUT_DIR | $0 --work-tree OUT_DIR" >&2
    exit 2
}
[ $# -eq 2 ] || usage
from=$1
out_dir=$(realpath -m -- "$2")
repo=$(realpath -- "$(dirname "$0")/..")
git -C "$repo" rev-parse --git-dir >/dev/null 2>&1 || fail "$repo is no git work tree"

# project(tavro VERSION x.y.z ...) of a CMakeLists.txt on stdin.
project_version() {
    sed -n 's/^project(tavro VERSION \([0-9][0-9.]*\)[ )].*/\1/p; T; q'
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$from" = --work-tree ]; then
    version=$(project_version <"$repo/CMakeLists.txt")
    [ -n "$version" ] || fail "CMakeLists.txt names no project version"
    date=$(git -C "$repo" log -1 --format=%ct HEAD)
    "$repo/scripts/tracked-files.sh" "$repo" "$work/tavro-$version"
else
    git -C "$repo" rev-parse -q --verify "refs/tags/$from" >/dev/null ||
        fail "no tag $from (a release is made from a tag: git tag v<version>)"
    commit=$(git -C "$repo" rev-parse "refs/tags/$from^{commit}")
    version=$(git -C "$repo" show "$commit:CMakeLists.txt" | project_version)
    [ -n "$version" ] || fail "CMakeLists.txt of $from names no project version"
    [ "$from" = "v$version" ] || fail "tag $from holds version $version: its tag is v$version"
    date=$(git -C "$repo" log -1 --format=%ct "$commit")
    mkdir -p "$work/tavro-$version"
    git -C "$repo" -c core.autocrlf=false archive --format=tar "$commit" |
        tar -C "$work/tavro-$version" -xf -
fi

# The Debian packaging is not upstream's: its own tarball adds it.
rm -rf "$work/tavro-$version/debian"

mkdir -p "$out_dir"
tarball="$out_dir/tavro-$version.tar.xz"
tar -C "$work" --sort=name --format=gnu --mtime="@$date" --owner=0 --group=0 --numeric-owner \
    --mode=u+rw,go=rX,a-st -cf - "tavro-$version" | xz -6 -T1 -c >"$work/tarball"
mv -f "$work/tarball" "$tarball"
echo "$tarball"
