#!/usr/bin/env bash
# Inside the virtual machine: the band survey through the V4L2 bridge on
# vivid, whose tuner has a channel every 6 MHz from 49.25 MHz: 135 of them in
# 48.25-855.25 MHz. Each must be found once, within one tuning step of its
# carrier, though vivid's centre is flat over ±0.25 MHz.
# Usage: kernel_survey.sh RASTEL_BINARY
set -u
rastel=$1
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
summary
