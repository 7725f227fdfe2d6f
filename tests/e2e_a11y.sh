#!/usr/bin/env bash
# The window as a screen reader reads it: AT-SPI on a session bus of its own,
# the real rastel on the simulated tuner under the test's X server, and
# tests/a11y_test.py reading the tree with pyatspi; then the radio window on
# a tuner with FM, read by tests/a11y_radio_test.py.
# Usage: e2e_a11y.sh RASTEL
set -u
rastel=$1
here=$(dirname "$(realpath "$0")")
. "$here/e2e_common.sh"
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
for need in dbus-daemon /usr/libexec/at-spi-bus-launcher xdotool; do
    command -v "$need" >/dev/null || [ -x "$need" ] || fail "needs $need (at-spi2-core, dbus, xdotool)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "needs python3-pyatspi"
mkdir -p "$work/config"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=48.25, 175.25, 471.25\nBusClock=400000\n' >"$work/config/ativideo.ini"
# A session bus of the test's own, as dbus-run-session gives one; the
# accessibility bus, and the services either starts, are ended with the test.
spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/session-bus" >"$work/session-bus.out" 2>&1
wait_for 20 test -S "$work/session-bus" || fail "the session bus did not start: $(cat "$work/session-bus.out")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus"
spawn /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.out" 2>&1
XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 spawn "$rastel" /eng >"$work/rastel.out" 2>&1
rastel_pid=$pid
timeout 120 /usr/bin/python3 "$here/a11y_test.py"
rc=$?
label="the tree as a screen reader reads it (a11y_test.py: exit $rc)" check [ "$rc" -eq 0 ]
stop "$rastel_pid"

# The radio window, on the simulator playing an FM1216ME MK3 whose RDS
# decoder hears a station named RASTEL 1 at the band's bottom (the RdsPI
# keys' station, and the FM station of a simulator that has them).
mkdir -p "$work/radio"
printf '%s\n' '[I2CBusDriver]' 'I2C=librastel-sim.so' '[Tuner]' 'Type=38' '[Simulator]' 'Stations=175.25' \
    'RdsPI=2201' 'RdsPS="RASTEL 1"' 'RadioStations=87.5:7' 'RadioRds=87.5:2201:10:"RASTEL 1"' >"$work/radio/ativideo.ini"
XDG_CONFIG_HOME="$work/radio" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 spawn "$rastel" /eng >"$work/rastel-radio.out" 2>&1
timeout 120 /usr/bin/python3 "$here/a11y_radio_test.py"
rc=$?
label="the radio window as a screen reader reads it (a11y_radio_test.py: exit $rc)" check [ "$rc" -eq 0 ]
finish
