#!/usr/bin/env bash
# Installs tavro as a Debian package, as root or through sudo.
#
#   scripts/install-deb.sh         build the binary packages in build-deb/
#                                  (scripts/make-deb.sh) and install tavro
#   scripts/install-deb.sh DEB     install that package file
#
# Either way apt-get installs what the package depends on. Remove it again
# with "apt-get purge tavro" (as root) or "sudo apt-get purge tavro".
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "$0: installing a package needs root: run this as root, or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi

if [ $# -eq 0 ]; then
    scripts/deps.sh package
    changes=$(scripts/make-deb.sh build-deb -us -uc -b | tail -n1)
    version=$(dpkg-parsechangelog -S Version)
    # (A package's file name has no epoch.)
    deb="$(dirname "$changes")/tavro_${version#*:}_$(dpkg --print-architecture).deb"
elif [ $# -eq 1 ]; then
    deb=$(realpath -- "$1")
else
    echo "usage: $0 [DEB]" >&2
    exit 2
fi

echo "Installing $deb"
# --reinstall: a package rebuilt at the same version still replaces the old one.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --reinstall --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb"
