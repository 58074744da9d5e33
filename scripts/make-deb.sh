#!/usr/bin/env bash
# Builds tavro's Debian packages with dpkg-buildpackage, from a clean copy of
# this source tree (the files git tracks, and new ones it does not ignore), so
# that no build folder or local file of the tree gets into the source package.
#
#   scripts/make-deb.sh [--user NAME] OUT_DIR [DPKG_BUILDPACKAGE_OPTION...]
#
# With no options it makes everything (dpkg-buildpackage -us -uc): the source
# package (tavro_<version>.dsc and .tar.xz), the binary packages
# (tavro_<version>_<arch>.deb and tavro-dbgsym_<version>_<arch>.deb) and the
# .changes file, all in OUT_DIR; -b makes only the binary packages, -S only the
# source package. It needs the packages of scripts/deps.sh package (the
# Build-Depends of debian/control). The source is copied to
# OUT_DIR/tavro-<version>/ and removed again once the build succeeded;
# dpkg-buildpackage's output is in OUT_DIR/build.log. Prints the .changes
# file's path as the last line.
#
# --user NAME (as root only): build as that user, who owns OUT_DIR; the build
# needs no root (Rules-Requires-Root: no).
set -euo pipefail

usage() {
    echo "usage: $0 [--user NAME] OUT_DIR [DPKG_BUILDPACKAGE_OPTION...]" >&2
    exit 2
}
user=
if [ "${1:-}" = --user ]; then
    [ $# -ge 2 ] || usage
    user=$2
    shift 2
fi
[ $# -ge 1 ] || usage
out_dir=$(realpath -m -- "$1")
shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-us -uc)

source_dir=$(realpath -- "$(dirname "$0")/..")
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree="$out_dir/tavro-$version"

as_user=()
if [ -n "$user" ]; then
    [ "$(id -u)" -eq 0 ] || {
        echo "$0: --user needs root" >&2
        exit 1
    }
    as_user=(setpriv "--reuid=$user" "--regid=$(id -g "$user")" --clear-groups
        env "HOME=$out_dir")
fi

git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || {
    echo "$0: $source_dir is no git work tree; in an unpacked source package, run dpkg-buildpackage there instead" >&2
    exit 1
}
rm -rf "$tree"
mkdir -p "$tree"
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && while IFS= read -r -d '' file; do
        # Files deleted in the work tree but not yet in git are left out.
        [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
    done) |
    tar -C "$source_dir" --null --no-recursion -T - -cf - | tar -C "$tree" -xf -
[ -f "$tree/debian/control" ] || {
    echo "$0: git lists no debian/control in $source_dir" >&2
    exit 1
}
[ -z "$user" ] || chown -R "$user:$(id -g "$user")" "$out_dir"

log="$out_dir/build.log"
if ! (cd "$tree" && "${as_user[@]}" dpkg-buildpackage "${options[@]}" "-J$(nproc)") >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$0: dpkg-buildpackage ${options[*]} failed (all of its output: $log)" >&2
    exit 1
fi
rm -rf "$tree"

changes=$(sed -n 's/^ dpkg-genchanges .*-O\.\.\/\(.*\.changes\)$/\1/p' "$log" | tail -n1)
[ -n "$changes" ] && [ -f "$out_dir/$changes" ] || {
    echo "$0: dpkg-buildpackage wrote no .changes file (see $log)" >&2
    exit 1
}
echo "$out_dir/$changes"
