#!/usr/bin/env bash
# The picture window's keys and full screen on a real Wayland compositor:
# weston with its X11 backend, a window of its own on an X server of the
# test's, so that xdotool's keys reach weston as a keyboard's do and weston
# hands them to the window it has activated. What passes between Rastel and
# weston is read from the protocol itself (WAYLAND_DEBUG=client, libwayland's
# own log of every request and event): the titles Rastel sets, the full
# screen it asks for, the size weston gives it and the size it then draws.
# Usage: e2e_wayland_keys.sh RASTEL
set -u
rastel=$1
. "$(dirname "$0")/e2e_common.sh"
command -v weston >/dev/null || fail "needs weston"
command -v xdotool >/dev/null || fail "needs xdotool"
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb 1280x1024x24 || fail "Xvfb did not start"
at_exit stop_xvfb

# weston's own output, 1024x768; its desktop shell activates each new window.
spawn weston --backend=x11-backend.so --use-pixman --socket=rastel-keys --width=1024 --height=768 --idle-time=0 \
    >"$work/weston.out" 2>&1
wait_for 20 test -S "$XDG_RUNTIME_DIR/rastel-keys" || { cat "$work/weston.out"; fail "weston did not start"; }
# Its output's X window, by the number weston gives it in its log ("x11
# output 1024x768, window id 2097157"): weston may make other windows of its
# class, which take no keys.
weston_window() { sed -n 's/.*x11 output [0-9]*x[0-9]*, window id \([0-9]*\).*/\1/p' "$work/weston.out" | head -n 1; }
wait_for 20 test -n "$(weston_window)" || { cat "$work/weston.out"; fail "weston's window did not appear on $DISPLAY"; }
output=$(weston_window)
wait_for 10 eval 'xwininfo -id "$output" 2>/dev/null | grep -q "IsViewable"' || fail "weston's window $output is not shown"

mkdir -p "$work/cfg" "$work/pictures"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=167.25, 168.25\nLog=%s\n' "$work/sim.log" \
    >"$work/cfg/ativideo.ini"
printf 'XDG_PICTURES_DIR="%s"\n' "$work/pictures" >"$work/cfg/user-dirs.dirs"
XDG_CONFIG_HOME="$work/cfg" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=wayland \
    WAYLAND_DISPLAY=rastel-keys WAYLAND_DEBUG=client LANG=C.UTF-8 spawn "$rastel" /eng >"$work/rastel.out" 2>&1
rastel_pid=$pid
protocol() { grep -a "$@" "$work/rastel.out"; }
said() { protocol -qF -- "$1"; }
# Lines of the protocol after the one numbered $1 (a mark taken before a key).
since() { tail -n +"$(($1 + 1))" "$work/rastel.out" | grep -a "${@:2}"; }
said_since() { since "$1" -qF -- "$2"; }
mark() { wc -l <"$work/rastel.out"; }
# Each key goes to weston's window, which has X's focus (given once, before
# the first key: weston reads the keys held down as its window takes the
# focus, and a key sent in that moment can be lost), and from there to the
# window weston has activated. A key is pressed again only where weston
# passed none of it on, so that nothing is done twice.
keys_since() { since "$1" -c "wl_keyboard@[0-9]*\.key("; }
key() {
    local try at
    for try in 1 2 3; do
        at=$(mark)
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$output" ] || xdotool windowfocus --sync "$output"
        xdotool key --clearmodifiers "$1"
        wait_for 5 eval '[ "$(keys_since "$at")" -gt 0 ]' && return 0
        echo "  $1: weston passed none of it on in 5 s (try $try; X's focus $(xdotool getwindowfocus 2>/dev/null), weston's window $output)"
    done
    return 1
}
# The last programming message on the bus has these bytes (the divider's
# place in it depends on the step's direction).
last_message_has() { grep '^W C0 \[.. .. .. ..\]' "$work/sim.log" | tail -n 1 | grep -qF "$1"; }
shot() { import -window "$output" "$work/$1.png" 2>/dev/null && echo "  screenshot: $work/$1.png"; }
on_failure() {
    echo "--- the last of the protocol:"
    protocol -E "set_title|fullscreen|toplevel@[0-9]+\.(configure|destroy)|set_window_geometry|wl_keyboard" | tail -n 20
    echo "--- weston said:"
    tail -n 5 "$work/weston.out"
    echo "--- rastel said:"
    grep -av '^\[' "$work/rastel.out" | tail -n 10
}

label="the main window is up" check wait_for 30 said 'set_title("FI1216 tuner for ATI-TV  v'
xdotool windowfocus --sync "$output"
# Weston's keyboard on the main window's surface: it is activated, and the keys come to it.
label="weston activates it, with the keyboard" check wait_for 10 protocol -q "wl_keyboard@[0-9]*\.enter("

echo "== Ctrl+P in the main window opens the picture window, and weston activates it"
at=$(mark)
key ctrl+p
label="the picture window is titled" check wait_for 20 said_since "$at" 'set_title("170 MHz — Rastel")'
# Its toplevel and the surface it belongs to, by their numbers on this connection.
toplevel=$(since "$at" -F 'set_title("170 MHz — Rastel")' | head -n 1 | sed -n 's/.*xdg_toplevel@\([0-9]*\)\.set_title.*/\1/p')
surface=$(protocol -F "get_toplevel(new id xdg_toplevel@$toplevel)" | head -n 1 | sed -n 's/.*xdg_surface@\([0-9]*\)\.get_toplevel.*/\1/p')
label="its toplevel ($toplevel) and surface ($surface)" check [ -n "$toplevel" -a -n "$surface" ]
# array[4]: one state, activated (the full screen's state would make it 8).
label="weston activates it" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.configure(0, 0, array[4])"
geometry() { since "$1" "xdg_surface@$surface.set_window_geometry" | tail -n 1 | sed -n 's/.*set_window_geometry(0, 0, \([0-9]*\), \([0-9]*\)).*/\1x\2/p'; }
windowed=$(geometry "$at")
echo "  the picture window: ${windowed:-?} on weston's 1024x768"
fits() { [ -n "$1" ] && [ "${1%x*}" -le 1024 ] && [ "${1#*x}" -le 768 ]; }
label="it fits weston's output ($windowed)" check fits "$windowed"

echo "== Page Down and Page Up in the picture window: the next channel below and above"
for step in "Next|SE10 · 168.25 MHz — Rastel|0C F2" "Next|SR8 · 167.25 MHz — Rastel|0C E2" "Prior|SE10 · 168.25 MHz — Rastel|0C F2"; do
    IFS='|' read -r name title bytes <<<"$step"
    at=$(mark)
    key "$name"
    label="$name: '$title'" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.set_title(\"$title\")"
    label="$name: the divider $bytes on the bus" check last_message_has "$bytes"
done
shot windowed

echo "== F: full screen at weston's output, the window's frame gone"
at=$(mark)
key f
label="Rastel asks for full screen" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.set_fullscreen("
# array[8]: two states, full screen and activated.
label="weston gives it the output, 1024x768" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.configure(1024, 768, array[8])"
label="it draws itself at that size, no frame ($(geometry "$at"))" check wait_for 10 eval '[ "$(geometry "$at")" = 1024x768 ]'
label="and a picture of that size is sent" check wait_for 10 eval 'since "$at" -q "create_buffer(new id wl_buffer@[0-9]*, [0-9]*, 1024, 768,"'
shot fullscreen
at=$(mark)
key Next
label="the keys work in full screen: Page Down to SR8" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.set_title(\"SR8 · 167.25 MHz — Rastel\")"
label="... and it stays full screen" check not said_since "$at" "xdg_toplevel@$toplevel.unset_fullscreen("

echo "== Esc leaves full screen only; the window comes back at its size"
at=$(mark)
key Escape
label="Rastel leaves full screen" check wait_for 10 said_since "$at" "xdg_toplevel@$toplevel.unset_fullscreen()"
label="back at its size ($windowed)" check wait_for 10 eval '[ "$(geometry "$at")" = "$windowed" ]'
label="the window stays" check not said_since "$at" "xdg_toplevel@$toplevel.destroy()"
shot back

echo "== S: a snapshot in the pictures folder; Ctrl+B from the picture window"
key s
label="S writes a snapshot of SR8" check \
    wait_for 10 eval 'ls "$work/pictures" | grep -qE "^rastel-[0-9]{8}-[0-9]{6}-SR8-167.25MHz\.png$"'
at=$(mark)
key ctrl+b
label="Ctrl+B opens the band survey" check wait_for 20 said_since "$at" 'set_title("Band survey")'

label="rastel is still running" check running "$rastel_pid"
label="nothing said against the platform" check [ -z "$(grep -av '^\[' "$work/rastel.out" | grep -i 'could not\|failed to\|qt.qpa')" ]
stop "$rastel_pid"
finish
