#!/usr/bin/env bash
# Builds tavro and starts it. Installs the build packages it misses first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF -DTAVRO_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target tavro
exec ./build/tavro
