#!/usr/bin/env bash
# Configures and builds Rastel in ./build (Release).
#   scripts/build.sh          everything: the program, its drivers, the tests and the benchmarks
#   scripts/build.sh --program  the program and its drivers only (-DBUILD_TESTING=OFF)
set -euo pipefail
cd "$(dirname "$0")/.."
testing=ON
[ "${1:-}" = "--program" ] && testing=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=$testing >/dev/null
if [ "$testing" = OFF ]; then
    cmake --build build -j"$(nproc)" --target rastel rastelctl rastel-sim rastel-i2cdev rastel-v4l2
else
    cmake --build build -j"$(nproc)"
fi
