#!/usr/bin/env bash
# Builds tavro in build/ and starts it. Installs the build packages it misses first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh build
scripts/build-game.sh
exec ./build/tavro
