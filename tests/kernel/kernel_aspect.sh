#!/usr/bin/env bash
# Inside the virtual machine: the broadcast's Wide Screen Signalling from
# vivid's VBI node. What vivid sends (vivid-vbi-cap.c, vivid-vbi-gen.c):
# sliced WSS on line 23 of the first field, its aspect ratio label from the
# "Standard Aspect Ratio" control of the TV input: 4x3 as 0x08 (4:3 full
# format), 14x9 as 0x01 (14:9 letterbox, centre), 16x9 as 0x0b (16:9
# letterbox, centre), 16x9 Anamorphic as 0x07 (16:9 full format). Rastel
# shows each as a widescreen set does: the letterbox zoomed to its shape.
# Usage: kernel_aspect.sh RASTELCTL ASPECT_WATCH
set -u
ctl=$1 watch=$2
. "$(dirname "$0")/kernel_lib.sh"

modprobe vivid n_devs=1 num_inputs=1 input_types=0x01 || { echo "FAIL: modprobe vivid"; exit 1; }
dev=/dev/video0
label="vivid's VBI capture node beside its video node" check [ -c /dev/vbi0 ]
mkdir -p "$TMPDIR/cfg"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$dev" >"$TMPDIR/cfg/ativideo.ini"
export XDG_CONFIG_HOME=$TMPDIR/cfg XDG_CONFIG_DIRS=$TMPDIR/none
v4l2-ctl -d $dev -L 2>/dev/null | grep -A5 standard_aspect_ratio | sed 's/^/  /'
# The menu's entries by their names, as this kernel's vivid numbers them
# ("1: 4x3" ... beneath the control's line).
entry() {
    v4l2-ctl -d $dev -L | awk -v want="$1" '/standard_aspect_ratio/ { on = 1; next }
        on && /0x/ { on = 0 }
        on { line = $0; sub(/^[ \t]+/, "", line); n = index(line, ": ");
             if (n && substr(line, n + 2) == want) { print substr(line, 1, n - 1); exit } }'
}
e43=$(entry 4x3) e149=$(entry 14x9) e169=$(entry 16x9) e169a=$(entry "16x9 Anamorphic")
label="vivid's Standard Aspect Ratio entries ($e43 $e149 $e169 $e169a)" check [ -n "$e43" -a -n "$e149" -a -n "$e169" -a -n "$e169a" ]
"$ctl" -q tune 175.25

# VALUE|what status and snapshot say|the stored file's size
CASES="$e169a|16:9|1024x576
$e169|16:9|1024x576
$e149|14:9|896x576
$e43|4:3|768x576"

scenario "rastelctl status and snapshot at each label"
while IFS='|' read -r value aspect size; do
    v4l2-ctl -d $dev --set-ctrl standard_aspect_ratio="$value"
    out=$("$ctl" status 2>&1)
    label="status at entry $value: 'aspect: $aspect' ($(grep aspect <<<"$out"))" check grep -qx "aspect: $aspect" <<<"$out"
    json=$("$ctl" --json snapshot -o "$TMPDIR/snap-$value.png" 2>&1)
    echo "  $json"
    label="snapshot at entry $value: JSON aspect $aspect" check jq -e --arg a "$aspect" '.aspect == $a' <<<"$json" >/dev/null
    got=$(identify -format '%wx%h' "$TMPDIR/snap-$value.png")
    label="snapshot at entry $value: stored at $size ($got)" check [ "$got" = "$size" ]
done <<<"$CASES"

scenario "the picture window (offscreen) turns to 16:9 and back to 4:3"
"$watch" $dev 175.25 "$TMPDIR/window" "$e169a=16:9" "$e43=4:3" "$e169=16:9" "$e43=4:3" >"$TMPDIR/watch.out" 2>"$TMPDIR/watch.err"
rc=$?
sed 's/^/  /' "$TMPDIR/watch.out" "$TMPDIR/watch.err"
label="the window followed each: exit 0 ($rc)" check [ "$rc" -eq 0 ]
while read -r value expected word seconds rest; do
    label="entry $value: the window at $expected within a second ($seconds s)" check \
        awk -v s="$seconds" -v w="$word" 'BEGIN { exit !(w == "after" && s <= 1.0) }'
done <"$TMPDIR/watch.out"
label="four turns seen" check [ "$(wc -l <"$TMPDIR/watch.out")" -eq 4 ]
mkdir -p "$TMPDIR/keep" && cp "$TMPDIR"/window-*.png "$TMPDIR"/snap-*.png "$TMPDIR/keep/" 2>/dev/null

summary
