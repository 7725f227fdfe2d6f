#!/usr/bin/env bash
# Inside the virtual machine: the scanners users have today, on the same
# vivid tuner as the bridge's test: xawtv's scantv (the channel table's
# nominal frequencies) and tvtime-scanner (a sweep of the tuner's range), each
# with its time and what it found. The band survey is measured against them.
# Then Rastel's band survey (rastelctl, through the V4L2 bridge) on the same
# device, its time per MHz beside tvtime-scanner's, and its station files
# read by xawtv's v4lctl and by tvtime's own parser.
# Usage: kernel_peers.sh RASTELCTL
set -u
rastelctl=$1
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

scenario "xawtv's v4lctl tunes the stations of Rastel's .xawtv"
ctl -q survey 2 --format xawtv -o "$TMPDIR/.xawtv" 2>/dev/null
sed -n '1,12p' "$TMPDIR/.xawtv" | sed 's/^/    /'
by_frequency=$(sed -n 's/^\[\(.* MHz\)\]$/\1/p' "$TMPDIR/.xawtv" | head -n 1)
for station in E5 ${by_frequency:+"$by_frequency"}; do
    HOME=$TMPDIR v4lctl -c "$dev" setstation "$station" >"$TMPDIR/v4lctl.out" 2>&1
    got=$(v4l2-ctl -d "$dev" --get-freq | sed -n 's/.*(\([0-9.]*\) MHz).*/\1/p')
    want=$(awk -v s="$station" -F' = ' '$0 == "[" s "]" { getline; print $2 }' "$TMPDIR/.xawtv")
    label="v4lctl setstation '$station' set $got MHz (the file has $want)" check \
        awk -v g="$got" -v w="$want" 'BEGIN { exit !(w != "" && g + 0 == w + 0) }'
done

scenario "tvtime's own parser reads Rastel's stationlist.xml"
rm -rf "$TMPDIR/.tvtime" && mkdir -p "$TMPDIR/.tvtime"
ctl -q survey 3 --format tvtime -o "$TMPDIR/.tvtime/stationlist.xml" 2>/dev/null
HOME=$TMPDIR timeout 20 tvtime-scanner -d "$dev" -i 0 -n PAL >"$TMPDIR/tvtime-read.out" 2>&1
grep -v Checking "$TMPDIR/tvtime-read.out" | head -n 4 | sed 's/^/    /'
label="no complaint about the file" check [ -z "$(grep -i -E 'no station file|error|warning' "$TMPDIR/tvtime-read.out")" ]
summary
