#!/usr/bin/env bash
# Copies the files git tracks in a work tree, as they are in it now, to a
# folder: nothing that git does not track (no build folder, no file of your
# own), modes kept. A file deleted in the work tree but not yet in git is left
# out.
#
#   scripts/tracked-files.sh WORK_TREE DEST [PATH...]    only those under PATHs, if given
set -euo pipefail
[ $# -ge 2 ] || {
    echo "usage: $0 WORK_TREE DEST [PATH...]" >&2
    exit 2
}
tree=$1 dest=$2
shift 2
mkdir -p "$dest"
git -C "$tree" ls-files -z --cached -- "$@" |
    (cd "$tree" && while IFS= read -r -d '' file; do
        [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
    done) |
    tar -C "$tree" --null --no-recursion -T - -cf - | tar -C "$dest" -xf -
