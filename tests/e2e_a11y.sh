#!/usr/bin/env bash
# The window as a screen reader reads it: AT-SPI on a session bus of its own,
# the real rastel on the simulated tuner under the test's X server, and
# tests/a11y_test.py reading the tree with pyatspi.
# Usage: e2e_a11y.sh RASTEL
set -u
rastel=$1
here=$(dirname "$(realpath "$0")")
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
for need in dbus-run-session /usr/libexec/at-spi-bus-launcher xdotool; do
    command -v "$need" >/dev/null || [ -x "$need" ] || { echo "needs $need (at-spi2-core, dbus, xdotool)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "needs python3-pyatspi"; exit 1; }
work=$(mktemp -d)
trap '[ -n "${E2E_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/config"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=48.25, 175.25, 471.25\nBusClock=400000\n' >"$work/config/ativideo.ini"
export work rastel here
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.out" 2>&1 &
    bus=$!
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=xcb \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$rastel" /eng >"$work/rastel.out" 2>&1 &
    app=$!
    timeout 120 /usr/bin/python3 "$here/a11y_test.py"
    rc=$?
    kill $app $bus 2>/dev/null
    wait $app 2>/dev/null
    exit $rc'
