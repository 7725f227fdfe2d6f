#!/usr/bin/env bash
# Inside the virtual machine (bench/peers.sh starts it): the scanners users
# have today, on the same vivid tuner as the bridge's test: xawtv's scantv
# (the channel table's nominal frequencies) and tvtime-scanner (a sweep of the
# tuner's range), each with its time and what it found, then Rastel's band
# survey (rastelctl, through the V4L2 bridge) on the same device, its time per
# MHz beside tvtime-scanner's. A measurement, not a test: about 16 minutes,
# nearly all of them tvtime-scanner's.
# Usage: peers_vm.sh RASTELCTL KERNEL-LIB
set -u
rastelctl=$1
. "$2"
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
tvtime_seconds=$(since "$t0")
grep -E '<list|<station ' "$TMPDIR/.tvtime/stationlist.xml" 2>/dev/null | head -n 4 | sed 's/^/    /'
label="tvtime-scanner ran and found stations" check [ "$rc" -eq 0 -a "${found:-0}" -gt 0 ]

scenario "Rastel's survey on the same device (rastelctl, the V4L2 bridge)"
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$dev" >"$TMPDIR/ctl/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }
t0=$(now)
ctl survey -o "$TMPDIR/survey.csv" 2>"$TMPDIR/survey.err"
rc=$?
survey_seconds=$(since "$t0")
found=$(($(wc -l <"$TMPDIR/survey.csv") - 1))
awk -v r="$survey_seconds" -v t="$tvtime_seconds" 'BEGIN {
    printf "  per MHz: Rastel %.4f s over 807 MHz, tvtime-scanner %.4f s over 914 MHz: %.0f times less (goal: less)\n",
        r / 807, t / 914, (t / 914) / (r / 807) }'
echo "  rastelctl survey: exit $rc, $survey_seconds s, $found stations"
label="rastelctl survey found the 135 channels ($found)" check [ "$rc" -eq 0 -a "$found" -eq 135 ]
label="less time per MHz than tvtime-scanner" check awk -v r="$survey_seconds" -v t="$tvtime_seconds" 'BEGIN { exit !(r / 807 < t / 914) }'

summary
