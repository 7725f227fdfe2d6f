#!/usr/bin/env bash
# The picture window's full screen under a real X server and window manager
# (Xvfb of its own, openbox, which honours _NET_WM_STATE_FULLSCREEN as a
# desktop's manager does): F and a double click take it to the whole
# screen with only the picture, Esc brings it back as it was and does
# nothing more, and Esc out of full screen closes it as before. Screenshots
# of both are kept with E2E_KEEP=1.
# Usage: e2e_fullscreen.sh RASTEL
set -u
rastel=$1
here=$(dirname "$0")
. "$here/e2e_common.sh"
. "$here/../scripts/xvfb.sh"
for need in Xvfb openbox xdotool xwininfo xprop import convert; do
    command -v "$need" >/dev/null || fail "needs $need (xvfb, openbox, xdotool, x11-utils, imagemagick)"
done
start_xvfb 1024x768x24 || fail "Xvfb did not start"
at_exit stop_xvfb
export QT_QPA_PLATFORM=xcb
spawn openbox --sm-disable
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_ready || fail "openbox did not start"

window_now() { local id; id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$id" ] && echo "$id"; }
wait_window() { wait_for 20 window_now "$1"; }
press() { xdotool windowactivate --sync "$1" 2>/dev/null; xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key --clearmodifiers "$2"; }
size_of() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
size_is() { [ "$(size_of "$1")" = "$2" ]; }
fullscreen() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The screen's middle line: vivid's eight bars, each at its eighth of the
# width, as the simulated card draws them; and the bottom line, the picture
# too where nothing but the picture is shown.
bars=("191 191 191" "191 191 0" "0 191 191" "0 191 0" "191 0 191" "191 0 0" "0 0 191" "0 0 0")
near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 24 ]; }
bars_on_line() {  # bars_on_line FILE Y
    local fmt="" i got r g b
    for i in 0 1 2 3 4 5 6 7; do
        local x=$(( i * 1024 / 8 + 64 ))
        fmt+="%[fx:int(255*p{$x,$2}.r+0.5)] %[fx:int(255*p{$x,$2}.g+0.5)] %[fx:int(255*p{$x,$2}.b+0.5)] "
    done
    got=($(convert "$1" -format "$fmt" info:))
    for i in 0 1 2 3 4 5 6 7; do
        read -r r g b <<<"${bars[$i]}"
        near "${got[$((i * 3))]}" "$r" && near "${got[$((i * 3 + 1))]}" "$g" && near "${got[$((i * 3 + 2))]}" "$b" ||
            { echo "  $1 line $2: bar $i is ${got[*]:$((i * 3)):3}, not $r $g $b"; return 1; }
    done
}

# screen_shows FILE Y...: a screenshot in FILE with the bars on each line Y.
screen_shows() {
    local shot=$1 y; shift
    import -window root "$shot" || return 1
    for y in "$@"; do bars_on_line "$shot" "$y" >/dev/null || return 1; done
}
screen_lacks() { import -window root "$1" && ! bars_on_line "$1" "$2" >/dev/null; }
# A menu of the program's showing: a window the manager is not to handle.
menu_shown() {
    local w
    for w in $(xdotool search --onlyvisible --classname rastel 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}

mkdir -p "$work/cfg"
# The simulated card with a station where the window starts, 170 MHz: its bars.
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=170.00\n' >"$work/cfg/ativideo.ini"
XDG_CONFIG_HOME="$work/cfg" XDG_CONFIG_DIRS="$work/none" LANG=en_GB.UTF-8 spawn "$rastel" /eng >"$work/rastel.out" 2>&1
main=$(wait_window '^FI1216 tuner') || fail "the main window did not appear: $(cat "$work/rastel.out")"
press "$main" ctrl+p
picture=$(wait_window '^Picture$| MHz') || fail "Ctrl+P opened no picture window"
wait_for 10 shown "$picture" || fail "the picture window is not shown"
normal=$(size_of "$picture")
echo "  the picture window at $normal"

for way in F "a double click" "the menu"; do
    echo "== full screen by $way, out with Esc"
    case $way in
        F) press "$picture" f ;;
        "a double click")
            xdotool mousemove --window "$picture" 100 100 click --repeat 2 --delay 80 1 ;;
        "the menu")
            xdotool mousemove --window "$picture" 100 100 click 3
            wait_for 10 menu_shown || miss "no menu on the picture"
            xdotool key --clearmodifiers Down Return ;;  # its first entry: Full screen
    esac
    label="$way: the whole screen ($(size_of "$picture"))" check wait_for 10 size_is "$picture" 1024x768
    label="$way: the window manager was told full screen" check fullscreen "$picture"
    # Screenshots until the window has painted at its new size.
    shot=$work/full-${way// /-}.png
    label="$way: the picture's bars across the screen's middle and its bottom line: nothing but the picture" check \
        wait_for 10 screen_shows "$shot" 384 764
    press "$picture" Escape
    label="$way: Esc brings the window back at $normal ($(size_of "$picture"))" check wait_for 10 size_is "$picture" "$normal"
    label="$way: and out of full screen" check not fullscreen "$picture"
    label="$way: Esc did nothing more: the window is still shown" check shown "$picture"
done
label="out of full screen the window's texts are back beneath the picture" check wait_for 10 screen_lacks "$work/normal.png" 764

echo "== Esc out of full screen closes the window, as it always has"
press "$picture" Escape
label="the picture window closed" check wait_for 10 not shown "$picture"
label="the main window stays" check shown "$main"
finish
