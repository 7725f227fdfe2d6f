#!/usr/bin/env bash
# One station behind both faces: the same remote commands through the window
# (offscreen) and through rastelctl serve give the same answers and put the
# same bytes on the bus. The table has a command of every kind, commands
# refused during a search, and, in the window only, commands while a box waits
# (rastelctl has no boxes: its errors are lines on stderr, and nothing waits).
# Usage: e2e_faces.sh RASTEL RASTELCTL
set -u
rastel=$1
ctl=$2
. "$(dirname "$0")/e2e_common.sh"

# The commands, in the extended form: each answer ends with its RPRT line.
table=(
    'f' '\rastel_band 1' 'F 175250000' 'M AM 7000000' 'V VFOA' '\rastel_step up' '\rastel_step down2'
    '\rastel_channel E7' '\rastel_precision 0' 'F 900000000' '\rastel_channel E99' '\rastel_band 4'
    'l STRENGTH' '\rastel_status'
)
after=('\rastel_survey 3' '\rastel_status' 'f')

ask() {  # ask FD COMMAND: prints the answer, up to and with its RPRT line
    printf '+%s\n' "$2" >&"$1"
    local line
    while IFS= read -r -t 30 line <&"$1"; do
        printf '%s\n' "$line"
        [[ $line == RPRT* ]] && return 0
    done
    echo "(no answer to $2)"
    return 1
}
writes() { grep -c '^W ' "$1" 2>/dev/null || echo 0; }
written_since() { [ $(( $(writes "$1") - $2 )) -ge "$3" ]; }  # written_since LOG BEFORE N

# Starts a face on a free port; sets port and pid. The configuration's
# simulator writes its log beside it.
start_face() {  # start_face NAME window|serve EXTRA-SIMULATOR-LINES
    face_name=$1 face=$2 face_extra=$3
    mkdir -p "$work/$1"
    on_free_port launch_face "$work/$1.out" "listening on 127.0.0.1:PORT"
}
launch_face() {
    local name=$face_name
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25, 300.25, 471.25\nBusClock=100000\nLog=%s\n%s\n[RemoteControl]\nListen=127.0.0.1:%s\n' \
        "$work/$name.log" "$face_extra" "$port" >"$work/$name/ativideo.ini"
    rm -f "$work/$name.log"
    if [ "$face" = window ]; then
        XDG_CONFIG_HOME="$work/$name" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
            spawn "$rastel" /eng >"$work/$name.out" 2>&1
    else
        spawn env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$work/$name/ativideo.ini" serve >"$work/$name.out" 2>&1
    fi
}

# The whole table through one face; its answers in NAME.answers.
drive() {  # drive NAME window|serve EXTRA-SIMULATOR-LINES
    local name=$1 out="$work/$1.answers"
    start_face "$@" || { miss "$name: no remote control"; cat "$work/$name.out"; return 1; }
    face_pids+=("$pid")
    exec 3<>"/dev/tcp/127.0.0.1/$port" 4<>"/dev/tcp/127.0.0.1/$port"
    : >"$out"
    for c in "${table[@]}"; do ask 3 "$c" >>"$out"; done
    # A search from E7 at 50 kHz runs some 2000 steps to 300.25 MHz; another
    # client's step, search and survey wait for no step of it and are refused.
    local before
    before=$(writes "$work/$name.log")
    echo "$before" >"$work/$name.table-writes"
    printf '+%s\n' '\rastel_scan up' >&3
    label="$name: the search under way" check wait_for 10 written_since "$work/$name.log" "$before" 100
    { ask 4 '\rastel_step up'; ask 4 '\rastel_scan down'; ask 4 '\rastel_survey'; ask 4 'f'; } >>"$out.during"
    local line
    while IFS= read -r -t 60 line <&3; do echo "$line" >>"$out"; [[ $line == RPRT* ]] && break; done
    for c in "${after[@]}"; do ask 3 "$c" >>"$out"; done
}

face_pids=()
drive serve serve ""
grep '^W ' "$work/serve.log" >"$work/serve.writes"
drive window window ""
grep '^W ' "$work/window.log" >"$work/window.writes"
label="the same answers ($(wc -l <"$work/serve.answers") lines)" check cmp -s "$work/serve.answers" "$work/window.answers"
# Where the search stands when f comes depends on the clock: f is answered, and
# everything else is the same.
label="the same answers during the search" check cmp -s <(grep -v '^Frequency:' "$work/serve.answers.during") \
    <(grep -v '^Frequency:' "$work/window.answers.during")
label="f answered during the search" check grep -q '^Frequency: 1[89][0-9]' "$work/window.answers.during"
label="refused during the search: step, search, survey; f answered" check \
    [ "$(grep -c '^RPRT -9$' "$work/serve.answers.during")" -eq 3 ]
label="the search settled on 300.25 MHz" check grep -qx 'Frequency: 300250000' "$work/serve.answers"
label="the same bytes on the bus ($(wc -l <"$work/serve.writes") writes)" check cmp -s "$work/serve.writes" "$work/window.writes"
[ "$failures" -eq 0 ] || diff "$work/serve.answers" "$work/window.answers" | head -20
exec 3<&- 3>&- 4<&- 4>&-
for p in "${face_pids[@]}"; do stop "$p"; done

# A box waits in the window: the write after the table's fails, and its error
# box stays open. Another client's get is answered, its sets are refused.
n=$(( $(cat "$work/window.table-writes") + 1 ))
start_face box window "FailWrite=$n" || fail "box: no remote control"
exec 3<>"/dev/tcp/127.0.0.1/$port" 4<>"/dev/tcp/127.0.0.1/$port"
for c in "${table[@]}"; do ask 3 "$c" >/dev/null; done
printf '+%s\n' '\rastel_scan up' >&3
box_came() { grep -q "error" "$work/box.out" || [ "$(writes "$work/box.log")" -ge "$n" ]; }
label="the write that fails was sent" check wait_for 10 box_came
box=$( { ask 4 'F 175250000'; ask 4 '\rastel_step up'; ask 4 'f'; } )
label="a box waits: sets refused, the get answered" check [ "$box" = $'set_freq: 175250000\nRPRT -9\nrastel_step: up\nRPRT -9\nget_freq:\nFrequency: 189250000\nRPRT 0' ]
exec 3<&- 3>&- 4<&- 4>&-

finish
