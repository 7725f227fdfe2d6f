#!/usr/bin/env bash
# Starts the real rastel on an X display and drives it as a user would:
# checks what reaches the bus at start-up and the start-up boxes.
# Usage: e2e_startup.sh RASTEL_BINARY FAKE_KANALOX_BINARY VERSION IMPOSTOR_DRIVER
set -u
rastel=$1
fake_kanalox=$2
version=$3
impostor=$4  # a library without the entry point
. "$(dirname "$0")/e2e_lib.sh"

scenario "start-up on the simulator sends the probe, 170 MHz, then status reads"
start normal "$sim_config"
if id=$(wait_window "$main_title"); then
    wait_log "$work/normal.log" '^R C1 ' 3 || fail "no idle status reads"
    press "$id" Escape
    wait_exit $pid; rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc after Esc"
    log="$work/normal.log"
    [ "$(sed -n 1p "$log")" = "W C0 [00] ok" ] || fail "first transfer: $(sed -n 1p "$log")"
    [ "$(sed -n 2p "$log")" = "W C0 [0D 0E 8E 91] ok" ] || fail "second transfer: $(sed -n 2p "$log")"
    reads=$(tail -n +3 "$log" | grep -c '^R C1 \[\] -> \[..\] ok$')
    others=$(tail -n +3 "$log" | grep -vc '^R C1 ')
    [ "$reads" -ge 2 ] || fail "expected idle status reads, got $reads"
    [ "$others" -eq 0 ] || fail "unexpected transfers after start-up: $(tail -n +3 "$log" | grep -v '^R C1 ' | head -3)"
else
    fail "main window did not appear"; kill $pid
fi

scenario "--> Editor hands 170 MHz to the companion's editor window"
coproc companion { "$fake_kanalox" main editor; }
companion_pid=$companion_PID  # bash forgets companion_PID once the coprocess ends
read -r -t 5 -u "${companion[0]}" ready
start editor "$sim_config"
if id=$(wait_window "$main_title"); then
    wait_log "$work/editor.log" '^R C1 ' 1 || fail "no idle status reads"
    click "$id" 212 90   # the middle of "--> Editor"
    if read -r -t 5 -u "${companion[0]}" got; then
        [ "$got" = "editor 1124 0 1700000" ] || fail "companion received: $got"
    else
        fail "companion received nothing"
    fi
    press "$id" Escape
    wait_exit $pid || fail "exit code"
else
    fail "main window did not appear"; kill $pid
fi
eval "exec ${companion[1]}>&-"
wait "$companion_pid" 2>/dev/null

scenario "no tuner at any address: the not-found box, then exit code 0"
start absent "$sim_config
[Simulator]
Address=none"
if id=$(wait_window "Chyba p.* TV karty"); then
    press "$id" Return
    wait_exit $pid; rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc"
    [ "$(cut -c1-9 "$work/absent.log" | tr '\n' ' ')" = "W C0 [00] W C6 [00] W C4 [00] W C2 [00] " ] ||
        fail "probe order: $(tr '\n' ' ' <"$work/absent.log")"
    xdotool search --name "^$main_title\$" >/dev/null 2>&1 && fail "main window shown"
else
    fail "not-found box did not appear"; kill $pid
fi

scenario "/debug without a driver: the bus warning, then DEVICE_PORT=0xC0"
start nodriver "" /debug
if id=$(wait_window "Chyba"); then
    grep -q "ATI_I2C.DLL" "$work/nodriver.out" || fail "no line naming the library on stderr"
    press "$id" Return
    if id=$(wait_window "Information"); then
        press "$id" Return
        if id=$(wait_window "$main_title"); then press "$id" Escape; else fail "no main window"; fi
    else
        fail "no debug box"
    fi
    wait_exit $pid || fail "exit code"
else
    fail "bus warning did not appear"; kill $pid
fi

scenario "/eng /debug: English, and no debug box"
start engdebug "$sim_config" /eng /debug
if id=$(wait_window "$main_title"); then
    xdotool search --name "^Information\$" >/dev/null 2>&1 && fail "debug box shown"
    press "$id" Escape
    wait_exit $pid || fail "exit code"
else
    fail "main window did not appear"; kill $pid
fi

scenario "Esc in a message box closes the box, and the program goes on"
start escbox "$sim_config"
if id=$(wait_window "$main_title"); then
    wait_log "$work/escbox.log" '^R C1 ' 1 || fail "no idle status reads"
    click "$id" 212 90   # "--> Editor", with no companion running
    if box=$(wait_window "Error while looking for Kanalox"); then
        press "$box" Escape
        wait_gone "Error while looking for Kanalox" || fail "Esc left the box open"
        reads=$(grep -c '^R C1 ' "$work/escbox.log")
        wait_log "$work/escbox.log" '^R C1 ' $((reads + 5)) || fail "the program stopped with the box"
        press "$id" Escape
        wait_exit $pid || fail "exit code"
    else
        fail "no box"; kill $pid
    fi
else
    fail "main window did not appear"; kill $pid
fi

scenario "Esc on a popup closes the popup and nothing else, in the window and the survey's"
# Starts the program afresh, opens a popup with COMMAND (evaluated: it may
# name the main window as $id and the survey window as $survey), presses
# Esc on it (where the X server sends keys while it is open), and checks it
# closed while the window WINDOW-TITLE stayed and the program went on polling
# the tuner; then Esc on the main window ends the program.
esc_on_popup() {  # esc_on_popup WHAT WINDOW-TITLE COMMAND
    local what=$1 title=$2 reads
    start popup "$sim_config"
    id=$(wait_window "$main_title") || { fail "$what: main window did not appear"; kill $pid; return 1; }
    wait_log "$work/popup.log" '^R C1 ' 1 || fail "$what: no idle status reads"
    if [ "$title" = "Band survey" ]; then
        # Ctrl+B again while the survey has not come: a key sent before the
        # window is active is lost.
        survey=""
        for _ in 1 2 3 4 5; do
            press "$id" ctrl+b
            for _ in $(seq 20); do
                survey=$(xdotool search --onlyvisible --name "^Band survey\$" 2>/dev/null | head -n 1)
                [ -n "$survey" ] && break 2
                sleep 0.1
            done
        done
        [ -n "$survey" ] || fail "$what: no survey window"
    fi
    # Again while the popup has not come, as for Ctrl+B.
    local opened=""
    for _ in 1 2 3; do
        eval "$3"
        for _ in $(seq 60); do
            [ "$(popups)" -eq 1 ] && { opened=1; break 2; }
            sleep 0.05
        done
    done
    if [ -z "$opened" ]; then
        fail "$what did not open"
    else
        xdotool key --clearmodifiers Escape
        wait_popups 0 || fail "Esc left $what open"
        reads=$(grep -c '^R C1 ' "$work/popup.log")
        wait_log "$work/popup.log" '^R C1 ' $((reads + 5)) || fail "the program stopped after Esc on $what"
        xdotool search --onlyvisible --name "^$title\$" >/dev/null || fail "Esc on $what closed $title"
    fi
    press "$id" Escape
    wait_exit $pid || fail "$what: exit code after Esc on the main window"
}
hover() {  # hover WINDOW X Y: rests the pointer there, for its tool tip
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 mousemove --window "$1" $(($2 + 2)) "$3"
}
esc_on_popup "the window's menu" "$main_title" 'xdotool mousemove --window "$id" 380 20 click 3'
esc_on_popup "the precision list's Undo/Redo menu" "$main_title" 'xdotool mousemove --window "$id" 120 58 click 3'
esc_on_popup "the open precision list" "$main_title" 'xdotool mousemove --window "$id" 312 58 click 1'
esc_on_popup "the open channel list" "$main_title" 'xdotool mousemove --window "$id" 356 114 click 1'
# The survey's band list has the focus when its window opens; F4 opens it.
esc_on_popup "the survey's band list" "Band survey" 'press "$survey" F4'
esc_on_popup "the tool tip of Only stations with a picture" "Band survey" 'hover "$survey" 211 22'

scenario "a tuner that stops answering: after its box, Esc ends the program"
start dead "$sim_config
[Simulator]
FailReadsFrom=2"
if id=$(wait_window "$main_title"); then
    close_box "idle poll"
    press "$id" Escape
    wait_exit $pid; rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc after Esc"
    [ "$(grep -c ' fail ' "$work/dead.log")" -eq 1 ] || fail "expected one failed read: $(grep -c ' fail ' "$work/dead.log")"
else
    fail "main window did not appear"; kill $pid
fi

# Starts a search on a tuner that dies at its second step, and closes that
# step's box. Sets id to the main window.
search_on_dying_tuner() {
    start "$1" "$sim_config
[Simulator]
FailReadsAfterWrite=4"
    id=$(wait_window "$main_title") || { fail "main window did not appear"; kill $pid; return 1; }
    wait_log "$work/$1.log" '^R C1 ' 2 || fail "no idle status reads"
    click "$id" 276 164   # "Scan >>"
    close_box "second search step"
}

scenario "the tuner dies during a search: STOP in the pause after its box ends the search"
if search_on_dying_tuner deadscan; then
    click "$id" 204 164   # STOP, within the second
    sent=$(messages "$work/deadscan.log")
    close_box "idle poll after the search"   # comes a second later
    [ "$(messages "$work/deadscan.log")" -eq "$sent" ] || fail "the search went on after STOP"
    click "$id" 256 196   # ">": the step buttons work again
    wait_log "$work/deadscan.log" '^W C0 \[.. .. .. ..\]' $((sent + 1)) || fail "> sent nothing"
    close_box "the read after >"
    press "$id" Escape
    wait_exit $pid; rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc after Esc"
fi

scenario "the tuner dies during a search: Esc in the pause after its box ends the program"
if search_on_dying_tuner deadscanesc; then
    sent=$(messages "$work/deadscanesc.log")
    press "$id" Escape
    wait_exit $pid; rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc after Esc"
    [ "$(messages "$work/deadscanesc.log")" -eq "$sent" ] || fail "the search went on after Esc"
fi

scenario "a bare driver name is Rastel's own, whatever LD_LIBRARY_PATH holds"
mkdir -p "$work/impostor"
cp "$impostor" "$work/impostor/librastel-sim.so"
LD_LIBRARY_PATH="$work/impostor" start own "$sim_config"
if id=$(wait_window "$main_title"); then
    [ "$(sed -n 1p "$work/own.log")" = "W C0 [00] ok" ] || fail "the simulator did not answer the probe"
    grep -q "entry point" "$work/own.out" && fail "the impostor was loaded"
    press "$id" Escape
    wait_exit $pid || fail "exit code"
else
    fail "main window did not appear (the impostor's bus warning?)"; kill $pid
fi

scenarios_summary
[ $failures -eq 0 ] || { echo "end-to-end: $failures failures"; exit 1; }
