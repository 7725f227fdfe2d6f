#!/usr/bin/env bash
# The remote control as a system service, without a running systemd: the
# units as systemd-analyze reads them (verify, and the exposure its security
# check gives), socket activation through systemd-socket-activate with
# Debian's rigctl as the client, two instances of the template side by side,
# and the journal's priorities on stderr.
# Usage: e2e_service.sh RASTELCTL UNIT-FOLDER
set -u
ctl=$1 units=$2
for need in systemd-analyze systemd-socket-activate rigctl; do
    command -v $need >/dev/null || { echo "needs $need (systemd, libhamlib-utils)"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0 passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { if "$@"; then passed=$((passed + 1)); else fail "${label:-check}"; fi; }
rig() { timeout 10 rigctl -m 2 -r "$1" "${@:2}" 2>/dev/null; }

echo "== the units, as systemd reads them"
# A root of our own: the system's units, ours beside them, and rastelctl
# where ExecStart= looks for it.
root=$work/root
mkdir -p "$root/usr/bin" "$root/lib/systemd/system"
cp -a /lib/systemd/system/. "$root/lib/systemd/system/" 2>/dev/null
cp "$units"/rastel-remote* "$root/lib/systemd/system/"
cp "$ctl" "$root/usr/bin/rastelctl"
out=$(systemd-analyze verify --root="$root" rastel-remote.socket rastel-remote.service rastel-remote@4533.socket \
      rastel-remote@4533.service 2>&1)
label="systemd-analyze verify: nothing to say ($out)" check [ $? -eq 0 -a -z "$out" ]
for unit in rastel-remote.service rastel-remote@4533.service; do
    line=$(systemd-analyze security --offline=true --root="$root" "$unit" 2>&1 | grep 'Overall exposure level')
    exposure=$(sed -n 's/.*: \([0-9.]*\) .*/\1/p' <<<"$line")
    echo "  $unit: exposure $exposure"
    label="$unit: exposure $exposure, at most 2.0" check awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }'
done
label="the socket listens on loopback only" check \
    [ "$(grep '^ListenStream=' "$units/rastel-remote.socket" | tr '\n' ' ')" = "ListenStream=127.0.0.1:4532 ListenStream=[::1]:4532 " ]

echo "== socket activation: systemd-socket-activate hands rastelctl serve two sockets"
free_port() { local p; for p in $(shuf -i 20000-40000 -n 20); do ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && { echo $p; return; }; done; }
# start_service NAME PORT: a simulated tuner of its own, activated on PORT.
start_service() {
    mkdir -p "$work/$1"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 471.25\nLog=%s/%s.log\n' "$work" "$1" >"$work/$1/ativideo.ini"
    XDG_RUNTIME_DIR=$work/$1 systemd-socket-activate -l "127.0.0.1:$2" -l "[::1]:$2" \
        "$ctl" --config "$work/$1/ativideo.ini" serve >"$work/$1.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q "Listening on \[::1\]:$2" "$work/$1.out" && return 0; sleep 0.1; done
    return 1
}
port=$(free_port)
start_service one "$port" || fail "systemd-socket-activate did not listen"
label="nothing started before the first connection" check [ ! -e "$work/one.log" ]
label="rigctl F then f through the handed socket" check [ "$(rig "127.0.0.1:$port" F 175250000 f)" = "175250000" ]
label="the message on the bus" check grep -q '^W C0 \[0D 62 8E 91\]' "$work/one.log"
label="a second client, over ::1, finds the tuner where the first left it" check [ "$(rig "[::1]:$port" f)" = "175250000" ]
label="rastelctl served both sockets" check [ "$(grep -c 'remote control: listening on' "$work/one.out")" -eq 2 ]
serve=$(pgrep -f "rastelctl --config $work/one/ativideo.ini serve" | head -n 1)
writes=$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")
kill -TERM "$serve"
for _ in $(seq 50); do kill -0 "$serve" 2>/dev/null || break; sleep 0.1; done
wait "${pids[0]}"; rc=$?
label="SIGTERM ends it with 0 ($rc)" check [ "$rc" -eq 0 ]
label="SIGTERM leaves the tuner where it is: nothing sent at the end" check [ "$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")" -eq "$writes" ]

echo "== the template: two cards on two ports, each its own tuner"
a=$(free_port); b=$(free_port)
start_service card-a "$a" && start_service card-b "$b" || fail "the two instances did not listen"
rig "127.0.0.1:$a" F 175250000 >/dev/null
rig "127.0.0.1:$b" F 471250000 >/dev/null
label="card a answers with its own frequency" check [ "$(rig "127.0.0.1:$a" f)" = "175250000" ]
label="card b with its own" check [ "$(rig "127.0.0.1:$b" f)" = "471250000" ]
only_a() { grep -q '^W C0 \[0D 62 8E 91\]' "$work/card-a.log" && ! grep -q '^W C0 \[0D 62 8E 91\]' "$work/card-b.log"; }
label="175.25 MHz's message reached card a's tuner and not card b's" check only_a

echo "== the journal's priorities on stderr"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nAddress=none\n' >"$work/none.ini"
: >"$work/journal.err"
JOURNAL_STREAM=$(stat -c '%d:%i' "$work/journal.err") "$ctl" --config "$work/none.ini" probe 2>>"$work/journal.err"
label="an error to the journal starts with <3> ($(head -n 1 "$work/journal.err"))" check grep -q '^<3>rastelctl: ' "$work/journal.err"
"$ctl" --config "$work/none.ini" probe 2>"$work/plain.err"
label="elsewhere the line is plain" check grep -q '^rastelctl: ' "$work/plain.err"
JOURNAL_STREAM=1:1 "$ctl" --config "$work/none.ini" probe 2>"$work/other.err"
label="a JOURNAL_STREAM that is not stderr changes nothing" check grep -q '^rastelctl: ' "$work/other.err"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
