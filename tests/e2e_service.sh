#!/usr/bin/env bash
# The remote control as a system service, without a running systemd: the
# units as cmake --install puts them and systemd-analyze reads them (verify,
# and the exposure its security check gives), socket activation through
# systemd-socket-activate with Debian's rigctl as the client, two instances
# of the template side by side, and the journal's priorities on stderr.
# Usage: e2e_service.sh RASTELCTL BUILD
set -u
ctl=$1 build=$2
for need in cmake systemd-analyze systemd-socket-activate rigctl man; do
    command -v $need >/dev/null || { echo "needs $need (cmake, systemd, libhamlib-utils, man-db)"; exit 1; }
done
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0 passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { if "$@"; then passed=$((passed + 1)); else fail "${label:-check}"; fi; }
# A busy machine may take its time over a first connection, which starts rastelctl.
rig() { timeout 60 rigctl -m 2 -r "$1" "${@:2}" 2>/dev/null; }

echo "== the units, as cmake --install puts them and systemd reads them"
# A root of our own: the system's units (for the targets ours name) without
# any rastel-remote an installed package brought, then this build installed
# into it with its own prefix.
root=$work/root
mkdir -p "$root/lib/systemd/system"
cp -a /lib/systemd/system/. "$root/lib/systemd/system/" 2>/dev/null
rm -f "$root"/lib/systemd/system/rastel-remote*
DESTDIR=$root cmake --install "$build" >"$work/install.out" 2>&1 || { cat "$work/install.out"; fail "cmake --install"; }
installed=$(cd "$root" && find . -path '*/bin/rastelctl' | sed 's/^\.//')
socket=$(cd "$root" && find . -name rastel-remote.socket ! -path './lib/systemd/system/*.wants/*' | sed 's/^\.//')
unitdir=$(dirname "$socket")
echo "  rastelctl in $installed, the units in $unitdir"
for unit in rastel-remote.service rastel-remote@.service; do
    exec=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$root$unitdir/$unit")
    label="$unit: ExecStart= names the installed rastelctl ($exec, installed $installed)" check \
        [ -n "$installed" -a "$exec" = "$installed" ]
done
# Documentation= names the build's own manual pages: MANPATH points man at
# them and nowhere else, installed package or not.
mandir=$(dirname "$(dirname "$(find "$root" -path '*/man1/rastelctl.1')")")
out=$(MANPATH=$mandir systemd-analyze verify --root="$root" rastel-remote.socket rastel-remote.service \
      rastel-remote@4533.socket rastel-remote@4533.service 2>&1)
label="systemd-analyze verify: nothing to say ($out)" check [ $? -eq 0 -a -z "$out" ]
for unit in rastel-remote.service rastel-remote@4533.service; do
    line=$(systemd-analyze security --offline=true --root="$root" "$unit" 2>&1 | grep 'Overall exposure level')
    exposure=$(sed -n 's/.*: \([0-9.]*\) .*/\1/p' <<<"$line")
    echo "  $unit: exposure $exposure"
    label="$unit: exposure $exposure, at most 2.0" check awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 2.0) }'
done
label="the socket listens on loopback only" check \
    [ "$(grep '^ListenStream=' "$root$socket" | tr '\n' ' ')" = "ListenStream=127.0.0.1:4532 ListenStream=[::1]:4532 " ]

echo "== socket activation: systemd-socket-activate hands rastelctl serve two sockets"
# Sets port to one no TCP socket of this machine holds, on 127.0.0.1 or on
# ::1, and this test has not had yet; read from the kernel's tables (a look
# by connecting would wake whoever listens).
used=()
free_port() {
    local p
    for p in $(shuf -i 20000-40000 -n 50); do
        [[ " ${used[*]} " == *" $p "* ]] && continue
        awk -v p="$(printf '%04X' "$p")" 'FNR > 1 { split($2, a, ":"); if (a[2] == p) found = 1 } END { exit found }' \
            /proc/net/tcp /proc/net/tcp6 2>/dev/null || continue
        used+=("$p")
        port=$p
        return 0
    done
    return 1
}
# start_service NAME: a simulated tuner of its own behind
# systemd-socket-activate on a free port; sets port and service. The port
# may be taken between the look and the bind: then another.
start_service() {
    local name=$1 out=$work/$1.out
    mkdir -p "$work/$name"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 471.25\nLog=%s/%s.log\n' "$work" "$name" \
        >"$work/$name/ativideo.ini"
    for _ in 1 2 3; do
        free_port || { echo "  no free port"; return 1; }
        XDG_RUNTIME_DIR=$work/$name systemd-socket-activate -l "127.0.0.1:$port" -l "[::1]:$port" \
            "$ctl" --config "$work/$name/ativideo.ini" serve >"$out" 2>&1 &
        service=$!
        pids+=("$service")
        for _ in $(seq 600); do
            grep -q "Listening on \[::1\]:$port" "$out" && return 0
            kill -0 "$service" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$service" 2>/dev/null; then echo "  $name: not listening on $port after 60 s"; return 1; fi
        grep -q 'in use' "$out" || { echo "  $name: systemd-socket-activate ended: $(cat "$out")"; return 1; }
    done
    return 1
}
start_service one || fail "systemd-socket-activate did not listen"
label="nothing started before the first connection" check [ ! -e "$work/one.log" ]
label="rigctl F then f through the handed socket" check [ "$(rig "127.0.0.1:$port" F 175250000 f)" = "175250000" ]
label="the message on the bus" check grep -q '^W C0 \[0D 62 8E 91\]' "$work/one.log"
label="a second client, over ::1, finds the tuner where the first left it" check [ "$(rig "[::1]:$port" f)" = "175250000" ]
label="rastelctl served both sockets" check [ "$(grep -c 'remote control: listening on' "$work/one.out")" -eq 2 ]
serve=$(pgrep -f "rastelctl --config $work/one/ativideo.ini serve" | head -n 1)
if [ -n "$serve" ]; then
    writes=$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")
    kill -TERM "$serve"
    wait "$service"; rc=$?
    label="SIGTERM ends it with 0 ($rc)" check [ "$rc" -eq 0 ]
    label="SIGTERM leaves the tuner where it is: nothing sent at the end" check \
        [ "$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")" -eq "$writes" ]
else
    fail "no rastelctl serve to send SIGTERM to"
fi

echo "== the template: two cards on two ports, each its own tuner"
if start_service card-a && a=$port && start_service card-b && b=$port; then
    rig "127.0.0.1:$a" F 175250000 >/dev/null
    rig "127.0.0.1:$b" F 471250000 >/dev/null
    label="card a answers with its own frequency" check [ "$(rig "127.0.0.1:$a" f)" = "175250000" ]
    label="card b with its own" check [ "$(rig "127.0.0.1:$b" f)" = "471250000" ]
    only_a() { grep -q '^W C0 \[0D 62 8E 91\]' "$work/card-a.log" && ! grep -q '^W C0 \[0D 62 8E 91\]' "$work/card-b.log"; }
    label="175.25 MHz's message reached card a's tuner and not card b's" check only_a
else
    fail "the two instances did not listen"
fi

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
