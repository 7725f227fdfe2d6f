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
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [ -n "${E2E_KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0 passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { if "$@"; then passed=$((passed + 1)); else fail "${label:-check}"; fi; }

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

# Starts a face on a free port; sets port and pid. The configuration's
# simulator writes its log beside it.
start_face() {  # start_face NAME window|serve EXTRA-SIMULATOR-LINES
    local name=$1 face=$2 extra=$3
    mkdir -p "$work/$name"
    for _ in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 182.25, 300.25, 471.25\nBusClock=100000\nLog=%s\n%s\n[RemoteControl]\nListen=127.0.0.1:%s\n' \
            "$work/$name.log" "$extra" "$port" >"$work/$name/ativideo.ini"
        rm -f "$work/$name.log"
        if [ "$face" = window ]; then
            XDG_CONFIG_HOME="$work/$name" XDG_CONFIG_DIRS="$work/none" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
                "$rastel" /eng >"$work/$name.out" 2>&1 &
        else
            env -u DISPLAY -u WAYLAND_DISPLAY "$ctl" --config "$work/$name/ativideo.ini" serve >"$work/$name.out" 2>&1 &
        fi
        pid=$!
        pids+=("$pid")
        for _ in $(seq 100); do
            grep -q "listening on 127.0.0.1:$port" "$work/$name.out" 2>/dev/null && return 0
            grep -q "cannot listen" "$work/$name.out" 2>/dev/null && break
            kill -0 "$pid" 2>/dev/null || return 1
            sleep 0.05
        done
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    done
    return 1
}

# The whole table through one face; its answers in NAME.answers.
drive() {  # drive NAME window|serve EXTRA-SIMULATOR-LINES
    local name=$1 out="$work/$1.answers"
    start_face "$@" || { fail "$name: no remote control"; cat "$work/$name.out"; return 1; }
    exec 3<>"/dev/tcp/127.0.0.1/$port" 4<>"/dev/tcp/127.0.0.1/$port"
    : >"$out"
    for c in "${table[@]}"; do ask 3 "$c" >>"$out"; done
    # A search from E7 at 50 kHz runs some 2000 steps to 300.25 MHz; another
    # client's step, search and survey wait for no step of it and are refused.
    local before
    before=$(writes "$work/$name.log")
    echo "$before" >"$work/$name.table-writes"
    printf '+%s\n' '\rastel_scan up' >&3
    for _ in $(seq 200); do [ $(( $(writes "$work/$name.log") - before )) -ge 100 ] && break; sleep 0.02; done
    { ask 4 '\rastel_step up'; ask 4 '\rastel_scan down'; ask 4 '\rastel_survey'; ask 4 'f'; } >>"$out.during"
    local line
    while IFS= read -r -t 60 line <&3; do echo "$line" >>"$out"; [[ $line == RPRT* ]] && break; done
    for c in "${after[@]}"; do ask 3 "$c" >>"$out"; done
}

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
for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
pids=()

# A box waits in the window: the write after the table's fails, and its error
# box stays open. Another client's get is answered, its sets are refused.
n=$(( $(cat "$work/window.table-writes") + 1 ))
start_face box window "FailWrite=$n" || fail "box: no remote control"
exec 3<>"/dev/tcp/127.0.0.1/$port" 4<>"/dev/tcp/127.0.0.1/$port"
for c in "${table[@]}"; do ask 3 "$c" >/dev/null; done
printf '+%s\n' '\rastel_scan up' >&3
for _ in $(seq 100); do grep -q "error" "$work/box.out" && break; [ "$(writes "$work/box.log")" -ge "$n" ] && break; sleep 0.05; done
box=$( { ask 4 'F 175250000'; ask 4 '\rastel_step up'; ask 4 'f'; } )
label="a box waits: sets refused, the get answered" check [ "$box" = $'set_freq: 175250000\nRPRT -9\nrastel_step: up\nRPRT -9\nget_freq:\nFrequency: 189250000\nRPRT 0' ]
exec 3<&- 3>&- 4<&- 4>&-

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
