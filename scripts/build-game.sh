#!/usr/bin/env bash
# Builds the game in build/: build/tavro, its manual page and the rest that
# installing it needs (the "release" preset). The one definition of that
# build, used by play.sh, run-tests.sh and install-deb.sh. Needs the packages
# of scripts/deps.sh build.
set -euo pipefail
exec "$(dirname "$0")/cmake-build.sh" release
