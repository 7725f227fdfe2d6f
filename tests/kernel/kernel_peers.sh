#!/usr/bin/env bash
# Inside the virtual machine: the scanners users have today, on the same
# vivid tuner as the bridge's test: xawtv's scantv (the channel table's
# nominal frequencies) and tvtime-scanner (a sweep of the tuner's range), each
# with its time and what it found. The band survey is measured against them.
# Usage: kernel_peers.sh
set -u
. "$(dirname "$0")/kernel_lib.sh"
modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }
dev=/dev/video0

scenario "xawtv's scantv over the European channel table"
t0=$(now)
timeout 900 scantv -n PAL -f europe-west -c "$dev" -C /dev/null -o "$TMPDIR/scantv.conf" >"$TMPDIR/scantv.out" 2>&1
rc=$?
found=$(grep -c '^\[' "$TMPDIR/scantv.conf" 2>/dev/null)
echo "  scantv: exit $rc, $(since "$t0") s, $found stations"
grep -A2 '^\[' "$TMPDIR/scantv.conf" 2>/dev/null | head -n 12 | sed 's/^/    /'
label="scantv ran and found stations" check [ "$rc" -eq 0 -a "${found:-0}" -gt 0 ]

scenario "tvtime-scanner across the tuner's range"
mkdir -p "$TMPDIR/.tvtime"
t0=$(now)
HOME=$TMPDIR timeout 1800 tvtime-scanner -d "$dev" -i 0 -n PAL >"$TMPDIR/tvtime.out" 2>&1
rc=$?
found=$(grep -c '<station ' "$TMPDIR/.tvtime/stationlist.xml" 2>/dev/null)
echo "  tvtime-scanner: exit $rc, $(since "$t0") s, ${found:-0} stations"
grep -i 'found\|station' "$TMPDIR/tvtime.out" | head -n 5 | sed 's/^/    /'
grep '<station ' "$TMPDIR/.tvtime/stationlist.xml" 2>/dev/null | head -n 5 | sed 's/^/    /'
label="tvtime-scanner ran and found stations" check [ "$rc" -eq 0 -a "${found:-0}" -gt 0 ]
summary
