#!/usr/bin/env bash
# Inside the virtual machine: the band survey through the V4L2 bridge on
# vivid, whose tuner has a channel every 6 MHz from 49.25 MHz: 135 of them in
# 48.25-855.25 MHz. Each must be found once, within one tuning step of its
# carrier, though vivid's centre is flat over ±0.25 MHz. Then the station
# files of rastelctl's survey, read by the programs they are for: xawtv's
# v4lctl tunes the stations of its .xawtv, and tvtime's own parser reads its
# stationlist.xml.
# Usage: kernel_survey.sh RASTEL_BINARY RASTELCTL
set -u
rastel=$1
rastelctl=$2
dev=/dev/video0
. "$(dirname "$0")/kernel_lib.sh"
modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }

scenario "the survey of the whole range through the bridge"
start_rastel survey "[I2CBusDriver]
I2C=librastel-v4l2.so
Device=/dev/video0" || exit 1
t0=$(now)
raw 400 'rastel_survey\nq\n' >"$TMPDIR/survey.txt"
seconds=$(since "$t0")
stations=$(grep -c '^[0-9]' "$TMPDIR/survey.txt")
echo "  survey: $stations stations in $seconds s ($(awk -v s="$seconds" 'BEGIN { printf "%.3f", s / 807 }') s per MHz of 807)"
head -n 3 "$TMPDIR/survey.txt" | sed 's/^/    /'
label="answered with RPRT 0" check grep -q '^RPRT 0$' "$TMPDIR/survey.txt"
label="135 stations ($stations)" check [ "$stations" -eq 135 ]
# Each within one step (62.5 kHz) of 49.25 + 6k MHz, in order, once.
bad=$(awk '/^[0-9]/ { want = 49250000 + 6000000 * n++; d = $1 - want; if (d < 0) d = -d; if (d > 62500) print $1 " for " want }' "$TMPDIR/survey.txt" | head -n 5)
label="each on its carrier${bad:+: $bad}" check [ -z "$bad" ]
stop_rastel

mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$dev" >"$TMPDIR/ctl/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }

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
