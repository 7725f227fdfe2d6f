#!/usr/bin/env bash
# The real rastel with the V4L2 bridge driver, on a stand-in for the kernel's
# video interface preloaded into it: start-up, "Scan >>" settling on the
# stand-in's carrier, Esc.
# Usage: e2e_v4l2.sh RASTEL_BINARY FAKE_DEVICE_LIBRARY VERSION
set -u
rastel=$1
fake_device=$2
version=$3
. "$(dirname "$0")/e2e_lib.sh"

frequencies() { grep -c '^S_FREQUENCY ' "$work/v4l2.log" 2>/dev/null || echo 0; }
last_frequency() { tail -n 1 "$work/v4l2.log" 2>/dev/null; }

echo "== start-up through the bridge: the probe finds the played tuner, 170 MHz is set"
# A preloaded library comes before AddressSanitizer's runtime; that order is
# ours on purpose here.
preload="$fake_device" FAKE_V4L2_STATIONS="182.25" FAKE_V4L2_LOG="$work/v4l2.log" \
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    start bridge "[I2CBusDriver]
I2C=librastel-v4l2.so
Device=/fake/video0"
if id=$(wait_window "$main_title"); then
    label="start-up: $(sed -n 1p "$work/v4l2.log")" check [ "$(sed -n 1p "$work/v4l2.log")" = "S_FREQUENCY 2720" ]

    echo "== Scan >> settles on the carrier the stand-in reports, 182.25 MHz"
    click "$id" 276 164   # the middle of "Scan >>"
    settled() { [ "$(last_frequency)" = "S_FREQUENCY 2916" ]; }
    wait_for 20 settled
    label="the search settled on 182.25 MHz: $(last_frequency) after $(frequencies) tunes" check settled
    label="only $(frequencies) tunes: was there a search?" check [ "$(frequencies)" -gt 100 ]
    label="the driver complained: $(grep rastel-v4l2 "$work/bridge.out")" check not grep -q "rastel-v4l2" "$work/bridge.out"
    press "$id" Escape
    label="exit code after Esc" check wait_exit $pid
else
    miss "the window did not appear (the bridge found no tuner?)"; stop $pid
fi

finish
