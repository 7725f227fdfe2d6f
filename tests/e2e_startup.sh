#!/usr/bin/env bash
# Starts the real rastel on an X display and drives it as a user would:
# checks what reaches the bus at start-up and the start-up boxes.
# Usage: e2e_startup.sh RASTEL_BINARY FAKE_KANALOX_BINARY
set -u
rastel=$1
fake_kanalox=$2
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "needs an X display and xdotool"; exit 77
fi
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; cat "$work"/*.out 2>/dev/null | tail -n 5; failures=$((failures + 1)); }

# Waits for a top-level window with this exact title; prints its id.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
press() { xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key --clearmodifiers "$2"; }
wait_exit() {
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }; sleep 0.1; done
    kill "$1"; wait "$1"; return 124
}
start() {  # start NAME CONFIG-TEXT ARGS... : runs rastel with its own config folder
    local name=$1 config=$2; shift 2
    mkdir -p "$work/$name"
    [ -n "$config" ] && printf '%s\n' "$config" >"$work/$name/ativideo.ini"
    XDG_CONFIG_HOME="$work/$name" XDG_CONFIG_DIRS="$work/none" RASTEL_SIM_LOG="$work/$name.log" \
        LANG=en_GB.UTF-8 "$rastel" "$@" >"$work/$name.out" 2>&1 &
    pid=$!
}
sim_config='[I2CBusDriver]
I2C=librastel-sim.so'
main_title='FI1216 tuner for ATI-TV  v1.71'

echo "== start-up on the simulator sends the probe, 170 MHz, then status reads"
start normal "$sim_config"
if id=$(wait_window "$main_title"); then
    sleep 0.5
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

echo "== --> Editor hands 170 MHz to the companion's editor window"
coproc companion { "$fake_kanalox" main editor; }
read -r -t 5 -u "${companion[0]}" ready
start editor "$sim_config"
if id=$(wait_window "$main_title"); then
    sleep 0.3
    xdotool mousemove --window "$id" 212 90 click 1   # the middle of "--> Editor"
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
wait "$companion_PID" 2>/dev/null

echo "== no tuner at any address: the not-found box, then exit code 0"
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

echo "== /debug without a driver: the bus warning, then DEVICE_PORT=0xC0"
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

echo "== /eng /debug: English, and no debug box"
start engdebug "$sim_config" /eng /debug
if id=$(wait_window "$main_title"); then
    xdotool search --name "^Information\$" >/dev/null 2>&1 && fail "debug box shown"
    press "$id" Escape
    wait_exit $pid || fail "exit code"
else
    fail "main window did not appear"; kill $pid
fi

if [ $failures -eq 0 ]; then echo "5 passed, 0 failed"; exit 0; fi
echo "end-to-end: $failures failures"; exit 1
