#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory.
#
#   scripts/make-deb.sh BUILD_DIR [OUT_DIR] [CONFIG]
#
# Writes OUT_DIR/tavro_<version>_<arch>.deb (OUT_DIR defaults to BUILD_DIR)
# and prints its path as the last line. Depends is worked out by
# dpkg-shlibdeps (Debian package dpkg-dev) from the packaged game.
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 3 ] || {
    echo "usage: $0 BUILD_DIR [OUT_DIR] [CONFIG]" >&2
    exit 2
}
build_dir=$(realpath -- "$1")
out_dir=$(realpath -m -- "${2:-$1}")
config=${3:-}

[ -f "$build_dir/CPackConfig.cmake" ] || {
    echo "$0: $build_dir is not a configured tavro build directory" >&2
    exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
deb="$out_dir/tavro_${version}_$(dpkg --print-architecture).deb"

mkdir -p "$out_dir"
rm -f "$deb"
args=(--config "$build_dir/CPackConfig.cmake" -G DEB -B "$out_dir")
[ -n "$config" ] && args+=(-C "$config")
log="$out_dir/cpack.log"
if ! cpack "${args[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$0: cpack failed" >&2
    exit 1
fi
[ -f "$deb" ] || {
    cat "$log" >&2
    echo "$0: cpack made no $deb" >&2
    exit 1
}
echo "$deb"
