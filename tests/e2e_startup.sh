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
    label="idle status reads" check wait_log "$work/normal.log" '^R C1 ' 3
    press "$id" Escape
    wait_exit $pid; rc=$?
    label="exit code $rc after Esc" check [ $rc -eq 0 ]
    log="$work/normal.log"
    label="first transfer: $(sed -n 1p "$log")" check [ "$(sed -n 1p "$log")" = "W C0 [00] ok" ]
    label="second transfer: $(sed -n 2p "$log")" check [ "$(sed -n 2p "$log")" = "W C0 [0D 0E 8E 91] ok" ]
    reads=$(tail -n +3 "$log" | grep -c '^R C1 \[\] -> \[..\] ok$')
    others=$(tail -n +3 "$log" | grep -vc '^R C1 ')
    label="expected idle status reads, got $reads" check [ "$reads" -ge 2 ]
    label="unexpected transfers after start-up: $(tail -n +3 "$log" | grep -v '^R C1 ' | head -3)" check [ "$others" -eq 0 ]
else
    miss "main window did not appear"; stop $pid
fi

scenario "--> Editor hands 170 MHz to the companion's editor window"
coproc companion { exec "$fake_kanalox" main editor; }
companion_pid=$companion_PID  # bash forgets companion_PID once the coprocess ends
adopt "$companion_pid"
read -r -t 5 -u "${companion[0]}" ready
start editor "$sim_config"
if id=$(wait_window "$main_title"); then
    label="idle status reads" check wait_log "$work/editor.log" '^R C1 ' 1
    click "$id" 212 90   # the middle of "--> Editor"
    if read -r -t 5 -u "${companion[0]}" got; then
        label="companion received: $got" check [ "$got" = "editor 1124 0 1700000" ]
    else
        miss "companion received nothing"
    fi
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "main window did not appear"; stop $pid
fi
eval "exec ${companion[1]}>&-"
wait_exit "$companion_pid" >/dev/null

scenario "no tuner at any address: the not-found box, then exit code 0"
start absent "$sim_config
[Simulator]
Address=none"
if id=$(wait_window "Chyba p.* TV karty"); then
    press "$id" Return
    wait_exit $pid; rc=$?
    label="exit code $rc" check [ $rc -eq 0 ]
    label="probe order: $(tr '\n' ' ' <"$work/absent.log")" check \
        [ "$(cut -c1-9 "$work/absent.log" | tr '\n' ' ')" = "W C0 [00] W C6 [00] W C4 [00] W C2 [00] " ]
    label="main window shown" check not window_anywhere "$main_title"
else
    miss "not-found box did not appear"; stop $pid
fi

scenario "/debug without a driver: the bus warning, then DEVICE_PORT=0xC0"
start nodriver "" /debug
if id=$(wait_window "Chyba"); then
    label="a line naming the library on stderr" check grep -q "ATI_I2C.DLL" "$work/nodriver.out"
    press "$id" Return
    if id=$(wait_window "Information"); then
        press "$id" Return
        if id=$(wait_window "$main_title"); then press "$id" Escape; else miss "no main window"; fi
    else
        miss "no debug box"
    fi
    label="exit code" check wait_exit $pid
else
    miss "bus warning did not appear"; stop $pid
fi

scenario "/eng /debug: English, and no debug box"
start engdebug "$sim_config" /eng /debug
if id=$(wait_window "$main_title"); then
    label="debug box shown" check not window_anywhere "Information"
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "main window did not appear"; stop $pid
fi

scenario "Esc in a message box closes the box, and the program goes on"
start escbox "$sim_config"
if id=$(wait_window "$main_title"); then
    label="idle status reads" check wait_log "$work/escbox.log" '^R C1 ' 1
    click "$id" 212 90   # "--> Editor", with no companion running
    if box=$(wait_window "Error while looking for Kanalox"); then
        press "$box" Escape
        label="Esc left the box open" check wait_gone "Error while looking for Kanalox"
        reads=$(grep -c '^R C1 ' "$work/escbox.log")
        label="the program stopped with the box" check wait_log "$work/escbox.log" '^R C1 ' $((reads + 5))
        press "$id" Escape
        label="exit code" check wait_exit $pid
    else
        miss "no box"; stop $pid
    fi
else
    miss "main window did not appear"; stop $pid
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
    id=$(wait_window "$main_title") || { miss "$what: main window did not appear"; stop $pid; return 1; }
    label="$what: idle status reads" check wait_log "$work/popup.log" '^R C1 ' 1
    if [ "$title" = "Band survey" ]; then
        # Ctrl+B again while the survey has not come: a key sent before the
        # window is active is lost.
        survey=""
        for _ in 1 2 3 4 5; do
            press "$id" ctrl+b
            survey=$(wait_for 2 window_now "Band survey") && break
        done
        label="$what: a survey window" check [ -n "$survey" ]
    fi
    # Again while the popup has not come, as for Ctrl+B.
    local opened=""
    for _ in 1 2 3; do
        eval "$3"
        wait_for 3 popups_are 1 && { opened=1; break; }
    done
    if [ -z "$opened" ]; then
        miss "$what did not open"
    else
        xdotool key --clearmodifiers Escape
        label="Esc left $what open" check wait_popups 0
        reads=$(grep -c '^R C1 ' "$work/popup.log")
        label="the program stopped after Esc on $what" check wait_log "$work/popup.log" '^R C1 ' $((reads + 5))
        label="Esc on $what closed $title" check window_now "$title" >/dev/null
    fi
    press "$id" Escape
    label="$what: exit code after Esc on the main window" check wait_exit $pid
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
    close_box_then "idle poll" "$id" key Escape
    wait_exit $pid; rc=$?
    label="exit code $rc after Esc" check [ $rc -eq 0 ]
    label="expected one failed read: $(grep -c ' fail ' "$work/dead.log")" check [ "$(grep -c ' fail ' "$work/dead.log")" -eq 1 ]
else
    miss "main window did not appear"; stop $pid
fi

# Starts a search on a tuner that dies at its second step, closes that
# step's box and at once (close_box_then) presses the key or clicks as
# asked. Sets id to the main window.
search_on_dying_tuner() {  # search_on_dying_tuner NAME key KEY | search_on_dying_tuner NAME click X Y
    start "$1" "$sim_config
[Simulator]
FailReadsAfterWrite=4"
    id=$(wait_window "$main_title") || { miss "main window did not appear"; stop $pid; return 1; }
    label="idle status reads" check wait_log "$work/$1.log" '^R C1 ' 2
    click "$id" 276 164   # "Scan >>"
    local name=$1; shift
    close_box_then "second search step" "$id" "$@"
    sent=$(messages "$work/$name.log")
}

scenario "the tuner dies during a search: STOP in the pause after its box ends the search"
if search_on_dying_tuner deadscan click 204 164; then   # STOP, within the second
    close_box "idle poll after the search"   # comes a second later
    label="the search went on after STOP" check [ "$(messages "$work/deadscan.log")" -eq "$sent" ]
    click "$id" 256 196   # ">": the step buttons work again
    label="> sent nothing" check wait_log "$work/deadscan.log" '^W C0 \[.. .. .. ..\]' $((sent + 1))
    close_box_then "the read after >" "$id" key Escape
    wait_exit $pid; rc=$?
    label="exit code $rc after Esc" check [ $rc -eq 0 ]
fi

scenario "the tuner dies during a search: Esc in the pause after its box ends the program"
if search_on_dying_tuner deadscanesc key Escape; then
    wait_exit $pid; rc=$?
    label="exit code $rc after Esc" check [ $rc -eq 0 ]
    label="the search went on after Esc" check [ "$(messages "$work/deadscanesc.log")" -eq "$sent" ]
fi

scenario "a bare driver name is Rastel's own, whatever LD_LIBRARY_PATH holds"
mkdir -p "$work/impostor"
cp "$impostor" "$work/impostor/librastel-sim.so"
LD_LIBRARY_PATH="$work/impostor" start own "$sim_config"
if id=$(wait_window "$main_title"); then
    label="the simulator answered the probe" check [ "$(sed -n 1p "$work/own.log")" = "W C0 [00] ok" ]
    label="the impostor was loaded" check not grep -q "entry point" "$work/own.out"
    press "$id" Escape
    label="exit code" check wait_exit $pid
else
    miss "main window did not appear (the impostor's bus warning?)"; stop $pid
fi

scenarios_summary
finish
