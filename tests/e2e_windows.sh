#!/usr/bin/env bash
# The real rastel on the simulator under Xvfb, driven by keys through the X
# server as a user presses them: the picture window's keys and title, S
# writing a snapshot, the windows' shortcuts from each window, the main
# window's menu on a control that had Qt's own, and where the windows open.
# Usage: e2e_windows.sh RASTEL_BINARY VERSION
set -u
rastel=$1
version=$2
# An X server of its own with a desktop's screen: room beside the main
# window for the picture at its own size, the survey and the radio.
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb 1920x1200x24 || { echo "Xvfb did not start"; exit 1; }
. "$(dirname "$0")/e2e_lib.sh"
at_exit stop_xvfb
config="$sim_config
[Tuner]
Type=FM1216ME MK3
[Simulator]
Stations=175.25, 182.25, 471.25
RadioStations=88.5, 95.8"

# The picture window's title at start-up on the MK3 (the FI1216's is 170
# MHz): its middle band's bottom.
picture_title="158.0625 MHz — Rastel"

# A window of the program's shown with exactly this title, as the window
# manager reads it (_NET_WM_NAME: WM_NAME has no room for "·" and "—"):
# prints its id.
titled() {
    local w
    for w in $(xdotool search --onlyvisible --classname rastel 2>/dev/null); do
        [ "$(xprop -id "$w" _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ] && { echo "$w"; return 0; }
    done
    return 1
}
gone() { ! titled "$1" >/dev/null; }

# X Y WIDTH HEIGHT of a window, as the X server has it.
geometry() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$X $Y $WIDTH $HEIGHT"
}
# Whether two windows share a pixel.
overlap() {  # overlap ID ID
    local a b
    read -r -a a <<<"$(geometry "$1")"
    read -r -a b <<<"$(geometry "$2")"
    [ "${a[0]}" -lt $((b[0] + b[2])) ] && [ "${b[0]}" -lt $((a[0] + a[2])) ] &&
        [ "${a[1]}" -lt $((b[1] + b[3])) ] && [ "${b[1]}" -lt $((a[1] + a[3])) ]
}
# A key pressed again while the window it should bring has not come: a key
# sent before a window is active is lost.
press_until() {  # press_until WINDOW KEY TITLE: prints the window that came
    local got
    for _ in 1 2 3 4 5; do
        press "$1" "$2"
        got=$(wait_for 2 titled "$3") && { echo "$got"; return 0; }
    done
    return 1
}

scenario "--help names the survey, picture and radio windows and their keys"
help=$("$rastel" --help)
for line in "Ctrl+B     the band survey" "Ctrl+P     the picture" "Ctrl+R     the FM radio" "Page Up and Page Down"; do
    label="--help: '$line'" check grep -qF -- "$line" <<<"$help"
done

scenario "the picture window's keys tune as a television's and its title follows"
# On the FI1216, from 170 MHz: key, then the title it leads to.
mkdir -p "$work/keys"
printf 'XDG_PICTURES_DIR="%s"\n' "$work/pictures" >"$work/keys/user-dirs.dirs"
start keys "$sim_config
[Simulator]
Stations=175.25, 182.25"
if id=$(wait_window "$main_title"); then
    label="idle status reads" check wait_log "$work/keys.log" '^R C1 ' 1
    if picture=$(press_until "$id" ctrl+p "170 MHz — Rastel"); then
        sent=$(messages "$work/keys.log")
        for step in "Page_Up E5 · 175.25 MHz" "Page_Up E6 · 182.25 MHz" "Page_Down E5 · 175.25 MHz" "Right E5 · 175.3125 MHz" \
            "Left E5 · 175.25 MHz" "ctrl+Right 177.25 MHz" "ctrl+Left E5 · 175.25 MHz"; do
            key=${step%% *} title="${step#* } — Rastel"
            press "$picture" "$key"
            label="$key: the title '$title'" check wait_for 5 titled "$title" >/dev/null
        done
        label="each key sent its message to the tuner" check [ "$(messages "$work/keys.log")" -ge $((sent + 7)) ]
        press "$picture" s
        label="S: a snapshot in the pictures folder" check \
            wait_for 5 eval 'ls "$work/pictures" 2>/dev/null | grep -qE "^rastel-[0-9]{8}-[0-9]{6}-E5-175.25MHz\.png$"'
        label="the snapshot is a PNG" check eval 'file "$work/pictures"/*.png | grep -q "PNG image data"'
    else
        miss "Ctrl+P: no picture window"
    fi
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "main window did not appear"; stop $pid
fi

scenario "Ctrl+B, Ctrl+P and Ctrl+R from each window; the windows open clear of each other"
start shortcuts "$config"
if id=$(wait_window "$main_title"); then
    label="idle status reads" check wait_log "$work/shortcuts.log" '^R C1 ' 1
    picture=$(press_until "$id" ctrl+p "$picture_title") || miss "Ctrl+P in the main window"
    survey=$(press_until "$picture" ctrl+b "Band survey") || miss "Ctrl+B in the picture window"
    press "$picture" Escape
    label="Esc closed the picture" check wait_for 10 gone "$picture_title"
    picture=$(press_until "$survey" ctrl+p "$picture_title") || miss "Ctrl+P in the survey window"
    radio=$(press_until "$survey" ctrl+r "Radio") || miss "Ctrl+R in the survey window"
    if [ -n "$picture" ] && [ -n "$survey" ] && [ -n "$radio" ]; then
        for w in "main $id" "survey $survey" "picture $picture" "radio $radio"; do echo "${w%% *}: $(geometry "${w#* }")"; done
        label="the survey over the main window" check not overlap "$survey" "$id"
        label="the picture over the main window" check not overlap "$picture" "$id"
        label="the radio over the main window" check not overlap "$radio" "$id"
        label="the picture and the survey over each other" check not overlap "$picture" "$survey"
        label="the radio over the survey" check not overlap "$radio" "$survey"
        label="the radio over the picture" check not overlap "$radio" "$picture"
        [ -z "${E2E_SCREENSHOT:-}" ] || import -window root "$E2E_SCREENSHOT"
    fi
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "main window did not appear"; stop $pid
fi

scenario "the program's menu on the scroll bar and the precision's text field"
for at in "the scroll bar:200 135" "the precision's text field:120 58"; do
    what=${at%%:*} xy=${at#*:}
    start menu "$config"
    if id=$(wait_window "$main_title"); then
        label="$what: idle status reads" check wait_log "$work/menu.log" '^R C1 ' 1
        got=""
        for _ in 1 2 3; do
            # A right click, then the menu's first entry.
            xdotool mousemove --window "$id" ${xy% *} ${xy#* } click 3
            wait_for 3 popups_are 1 || continue
            xdotool key --clearmodifiers Down Return
            got=$(wait_for 5 window_now "Band survey") && break
        done
        label="$what: the menu's first entry opened the band survey" check [ -n "$got" ]
        press "$id" Escape
        label="$what: exit code" check wait_exit $pid
    else
        miss "$what: main window did not appear"; stop $pid
    fi
done

scenarios_summary
finish
