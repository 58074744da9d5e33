#!/usr/bin/env bash
# Builds the game in build/: build/tavro, its manual page and the rest that
# installing it needs. The one definition of that build, used by play.sh,
# run-tests.sh and install-deb.sh. Needs the packages of scripts/deps.sh build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/cmake-build.sh build -- \
    -DCMAKE_BUILD_TYPE=Release \
    -DTAVRO_WERROR=OFF \
    -DTAVRO_SANITIZE=OFF \
    -DTAVRO_HARDENING=ON \
    -DTAVRO_TESTS=OFF \
    -DTAVRO_SYSTEM_TESTS=OFF \
    -DTAVRO_BENCH=OFF
