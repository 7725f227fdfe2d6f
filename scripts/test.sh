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
# Each phase's time at its end, so a slow machine shows where the time went.
phase_started=$(date +%s) phase_name="set-up (packages, locales, the build)"
phase() {
    local now; now=$(date +%s)
    echo "-- $phase_name: $((now - phase_started)) s"
    phase_started=$now phase_name=$1
}
trap 'phase "end"' EXIT
scripts/install-deps.sh --test
# The locales of users whose decimal point is a comma: numbers that leave the
# program are checked under them.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for l in cs_CZ de_DE; do
    if ! locale -a 2>/dev/null | grep -qx "$l.utf8"; then
        $sudo sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -qx "$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
        generate=1
    fi
done
[ -z "${generate:-}" ] || $sudo locale-gen >/dev/null
scripts/build.sh

. scripts/xvfb.sh
start_xvfb
# A runtime folder where the machine gives none (CI, a chroot), gone at the end.
made_runtime=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    made_runtime=$XDG_RUNTIME_DIR
fi
export XDG_RUNTIME_DIR
trap 'stop_xvfb; [ -z "$made_runtime" ] || rm -rf "$made_runtime"; phase "end"' EXIT

# Side by side, one test a core: tests that share something (the X server,
# the build folder, the kernel tests' machine) take it in turn
# (tests/CMakeLists.txt).
jobs=$(nproc)
phase "the plain build's suite"
echo "== plain build"
ctest --test-dir build --output-on-failure -LE kernel -j"$jobs" "$@"
[ -n "$quick" ] && exit 0

phase "the sanitized build and its suite"
echo "== sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRASTEL_SANITIZE=ON -DRASTEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# The sanitizers' options are the tests' own (see tests/CMakeLists.txt).
ctest --test-dir build-sanitize --output-on-failure -LE kernel -j"$jobs" "$@"

phase "the real kernel"
echo "== the real kernel, in a virtual machine (QEMU)"
# Verbose: the machine's boot time, each scenario's steps, times and figures.
ctest --test-dir build --output-on-failure -V -L kernel -j"$jobs" "$@"

phase "fuzzing"
scripts/fuzz.sh 30
phase "the package"

if [ "$(id -u)" -eq 0 ]; then scripts/package.sh --install; else scripts/package.sh; fi
