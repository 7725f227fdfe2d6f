#!/usr/bin/env bash
# The window on a real Wayland compositor: weston's headless backend (with its
# pixman renderer, so that it can take screenshots), Qt's wayland platform.
# Start-up, remote commands acting through the window, and a box that waits
# over it, as under X.
# Usage: e2e_wayland.sh RASTEL
set -u
rastel=$1
. "$(dirname "$0")/e2e_common.sh"
command -v weston >/dev/null || fail "needs weston"
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] || [ -n "$(find /usr/lib -name 'libqwayland-generic.so' 2>/dev/null | head -n 1)" ] ||
    fail "needs qt6-wayland"
spawn weston --backend=headless-backend.so --use-pixman --socket=rastel-test --width=1280 --height=800 --debug \
    --idle-time=0 >"$work/weston.out" 2>&1
wait_for 20 test -S "$XDG_RUNTIME_DIR/rastel-test" || { cat "$work/weston.out"; fail "weston did not start"; }
export WAYLAND_DISPLAY=rastel-test
unset DISPLAY

start() {  # start NAME EXTRA-SIMULATOR-LINES: rastel on wayland with remote control; sets port and pid
    start_name=$1 start_extra=$2
    mkdir -p "$work/$1"
    on_free_port launch "$work/$1.out" "listening on 127.0.0.1:PORT"
}
launch() {
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25\nLog=%s\n%s\n[RemoteControl]\nListen=127.0.0.1:%s\n' \
        "$work/$start_name.log" "$start_extra" "$port" >"$work/$start_name/ativideo.ini"
    rm -f "$work/$start_name.log"
    XDG_CONFIG_HOME="$work/$start_name" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=wayland LANG=C.UTF-8 \
        spawn "$rastel" /eng >"$work/$start_name.out" 2>&1
}
ask() { printf '%s\n' "$2" >&"$1"; local line; IFS= read -r -t 30 line <&"$1" && echo "$line"; }
screenshot() {  # screenshot NAME: weston's own, into the work folder
    (cd "$work" && timeout 10 weston-screenshooter >/dev/null 2>&1)
    local shot
    shot=$(ls -t "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] && mv "$shot" "$work/$1.png" && echo "  screenshot: $work/$1.png"
}

echo "== start-up on wayland: the probe, then 170 MHz"
start plain "" || { cat "$work/plain.out"; fail "rastel did not come up on wayland"; }
label="the probe and 170 MHz" check grep -q '^W C0 \[0D 0E 8E 91\] ok$' "$work/plain.log"
label="no complaint from the platform" check [ -z "$(grep -i 'could not\|failed to' "$work/plain.out")" ]
exec 3<>"/dev/tcp/127.0.0.1/$port"
label="a channel through the window" check [ "$(ask 3 'rastel_channel E5')" = "RPRT 0" ]
label="a search through the window settles on 182.25" check [ "$(ask 3 'rastel_scan up')" = "182250000" ]
screenshot window
exec 3<&- 3>&-
stop $pid

echo "== a box waits over the window, and nothing tunes beneath it"
start box "FailWrite=3" || fail "rastel did not come up"
exec 3<>"/dev/tcp/127.0.0.1/$port" 4<>"/dev/tcp/127.0.0.1/$port"
printf 'F 175250000\n' >&3  # the third write fails: its box opens, the command waits for it
label="the third write failed" check wait_for 10 grep -qs ' fail ' "$work/box.log"
label="another client's set is refused while the box waits" check [ "$(ask 4 'F 182250000')" = "RPRT -9" ]
label="its get is answered" check [ "$(ask 4 'f')" = "170000000" ]
screenshot box
exec 3<&- 3>&- 4<&- 4>&-

finish
