#!/usr/bin/env bash
# The remote control as a system service, without a running systemd: the
# units as cmake --install puts them and systemd-analyze reads them (verify,
# and the exposure its security check gives), socket activation through
# systemd-socket-activate with Debian's rigctl as the client, two instances
# of the template side by side, and the journal's priorities on stderr.
# Usage: e2e_service.sh RASTELCTL BUILD
set -u
ctl=$1 build=$2
. "$(dirname "$0")/e2e_common.sh"
for need in cmake systemd-analyze systemd-socket-activate rigctl man; do
    command -v $need >/dev/null || fail "needs $need (cmake, systemd, libhamlib-utils, man-db)"
done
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
DESTDIR=$root cmake --install "$build" >"$work/install.out" 2>&1 || { cat "$work/install.out"; miss "cmake --install"; }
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
# start_service NAME: a simulated tuner of its own behind
# systemd-socket-activate on a free port (see on_free_port); sets port and
# service.
start_service() {
    service_name=$1
    mkdir -p "$work/$1"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 471.25\nLog=%s/%s.log\n' "$work" "$1" \
        >"$work/$1/ativideo.ini"
    on_free_port launch_service "$work/$1.out" 'Listening on \[::1\]:PORT' || return 1
    service=$pid
}
launch_service() {
    XDG_RUNTIME_DIR=$work/$service_name spawn systemd-socket-activate -l "127.0.0.1:$port" -l "[::1]:$port" \
        "$ctl" --config "$work/$service_name/ativideo.ini" serve >"$work/$service_name.out" 2>&1
}
if start_service one; then
    label="nothing started before the first connection" check [ ! -e "$work/one.log" ]
    label="rigctl F then f through the handed socket" check [ "$(rig "127.0.0.1:$port" F 175250000 f)" = "175250000" ]
    label="the message on the bus" check grep -q '^W C0 \[0D 62 8E 91\]' "$work/one.log"
    label="a second client, over ::1, finds the tuner where the first left it" check [ "$(rig "[::1]:$port" f)" = "175250000" ]
    label="rastelctl served both sockets" check [ "$(grep -c 'remote control: listening on' "$work/one.out")" -eq 2 ]
    serve=$(pgrep -f "rastelctl --config $work/one/ativideo.ini serve" | head -n 1)
    if [ -n "$serve" ]; then
        writes=$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")
        kill -TERM "$serve"
        wait_exit "$service"; rc=$?
        label="SIGTERM ends it with 0 ($rc)" check [ "$rc" -eq 0 ]
        label="SIGTERM leaves the tuner where it is: nothing sent at the end" check \
            [ "$(grep -c '^W C0 \[.. .. .. ..\]' "$work/one.log")" -eq "$writes" ]
    else
        miss "no rastelctl serve to send SIGTERM to"
    fi
else
    miss "systemd-socket-activate did not listen"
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
    miss "the two instances did not listen"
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

finish
