#!/usr/bin/env bash
# The scanners users have today beside Rastel's survey, on vivid in Debian's
# own kernel (the virtual machine of the kernel tests): xawtv's scantv,
# tvtime-scanner and rastelctl survey, each with its time and what it found,
# and Rastel's time per MHz beside tvtime-scanner's. A measurement run by
# hand, not part of the test command (about 16 minutes).
#   bench/peers.sh [BUILD-FOLDER]     (default: build)
set -eu
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[ -x "$build/bin/rastelctl" ] || { echo "no $build/bin/rastelctl: build first (scripts/build.sh)"; exit 1; }
exec bash tests/kernel/vm.sh --timeout 2400 bench/peers_vm.sh "$build/bin/rastelctl" "$(pwd)/tests/kernel/kernel_lib.sh"
