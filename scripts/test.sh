#!/usr/bin/env bash
# Builds Rastel and runs every test: the plain build, then the same suite in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (any finding fails
# the run), then the tests on Debian's own kernel in a virtual machine, then
# each fuzz target for a while when clang is there, then the Debian package
# with its checks (installed and started too when run as root, as CI does). Starts its
# own X server (Xvfb) for the tests that need one; the window tests run on
# Qt's offscreen platform.
#
#   scripts/test.sh [--quick] [ctest arguments]
#     --quick   the plain build's suite only, without the virtual machine,
#               for the edit-and-test loop
set -euo pipefail
cd "$(dirname "$0")/.."
quick=""
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
scripts/install-deps.sh
scripts/build.sh

display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
# -noreset: without it the server resets whenever its last client leaves, and a
# test that connects in that moment fails.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
up=""
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
[ -n "$up" ] || { echo "Xvfb did not start on $display"; exit 1; }
export DISPLAY="$display"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

echo "== plain build"
ctest --test-dir build --output-on-failure -LE kernel "$@"
[ -n "$quick" ] && exit 0

echo "== sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRASTEL_SANITIZE=ON -DRASTEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# The sanitizers' options are the tests' own (see tests/CMakeLists.txt).
ctest --test-dir build-sanitize --output-on-failure -LE kernel "$@"

echo "== the real kernel, in a virtual machine (QEMU)"
# Verbose: each test prints its boot time, its scenarios' times and its figures.
ctest --test-dir build --output-on-failure -V -L kernel "$@"

scripts/fuzz.sh 30

if [ "$(id -u)" -eq 0 ]; then scripts/package.sh --install; else scripts/package.sh; fi
