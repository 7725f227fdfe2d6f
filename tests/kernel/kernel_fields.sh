#!/usr/bin/env bash
# Inside the virtual machine: the fields of vivid's moving test pattern as
# Rastel shows them. What vivid draws (vivid-kthread-cap.c, v4l2-tpg-core.c):
# with "Horizontal Movement" set, its pattern moves by a step a field
# (Move Right Fast: ((720 + 319) / 320) * 4 = 12 pixels at 720 wide), and
# an interlaced frame's two fields are of two moments, the second a step on
# (tpg_fill_plane_pattern's older and newer line starts; the counter goes on
# by two steps a frame, one a buffer of V4L2_FIELD_ALTERNATE). On 625 lines
# the top field is the older in INTERLACED, INTERLACED_TB and SEQ_TB, the
# bottom one in INTERLACED_BT; in SEQ_BT vivid stores the bottom field first
# but draws the top one from the older moment, as in SEQ_TB.
# Usage: kernel_fields.sh RASTELCTL FIELD_RUN
set -u
ctl=$1 run=$2
. "$(dirname "$0")/kernel_lib.sh"

dev=/dev/video0
# vivid anew, its pattern moving: a format of fields alone (ALTERNATE, 288
# lines) leaves its crop and compose rectangles at half the picture for the
# formats asked after it.
load_vivid() {
    modprobe -r vivid 2>/dev/null
    modprobe vivid n_devs=1 num_inputs=1 input_types=0x01 || { echo "FAIL: modprobe vivid"; exit 1; }
    v4l2-ctl -d $dev --set-freq=175.25 >/dev/null
    [ -z "${fast:-}" ] || v4l2-ctl -d $dev --set-ctrl horizontal_movement="$fast"
}
load_vivid
step=12 width=720
# The menu's entries by their names, as this kernel's vivid numbers them.
entry() {
    v4l2-ctl -d $dev -L | awk -v want="$1" '/horizontal_movement/ { on = 1; next }
        on && /0x/ { on = 0 }
        on { line = $0; sub(/^[ \t]+/, "", line); n = index(line, ": ");
             if (n && substr(line, n + 2) == want) { print substr(line, 1, n - 1); exit } }'
}
fast=$(entry "Move Right Fast") still=$(entry "No Movement")
label="vivid's Horizontal Movement entries ('$fast' '$still')" check [ -n "$fast" -a -n "$still" ]
v4l2-ctl -d $dev --set-ctrl horizontal_movement="$fast"

# advances FILE: 0 when each picture's pattern stands on its even and its
# odd lines alike, and steps on from the picture before: the later field
# of a frame exactly one, from frame to frame one, or more where vivid
# dropped frames itself (under load it does, its movement counting on: two
# steps a frame of two fields, so an odd number from such a frame to the
# next), but one for at least half the pictures; else says where it did
# not. vivid's timestamps are no measure of the fields between: under load
# they are irregular.
advances() {
    awk -v step=$step -v w=$width -v per="${2:-2}" 'NR > 1 && $3 != $4 { printf "  picture %d: at %d on even lines, %d on odd\n", NR - 1, $3, $4; bad = 1 }
        NR > 2 { d = (($3 - prev) % w + w) % w; k = d / step
                 if (d % step || k < 1 || k > 9 || ($1 == pf && k != 1) || (per == 2 && k % 2 == 0)) { printf "  picture %d (frame %d field %d): %d pixels on from the one before\n", NR - 1, $1, $2, d; bad = 1 }
                 if (k == 1) one++ }
        NR > 1 { prev = $3; pf = $1 }
        END { if (one < (NR - 2) / 2) { printf "  a single step only %d times\n", one; bad = 1 }; exit bad || NR != 17 }' "$1"
}
# field_apart FILE PER: 0 when Rastel showed a picture for each field it
# took, PER to a frame (2 for a frame of two fields, 1 for a field alone),
# the earlier of a frame's first, and no frame it took left out.
field_apart() {
    awk -v per="$2" 'NR == 2 { first = $1 }
        NR > 1 { n[$1]++; last = $1 }
        NR > 2 && $1 == pf && $2 != pfield + 1 { printf "  picture %d: field %d of frame %d after its field %d\n", NR - 1, $2, $1, pfield; bad = 1 }
        NR > 2 && $1 != pf && ($1 != pf + 1 || $2 != 0) { printf "  picture %d: frame %d field %d after frame %d\n", NR - 1, $1, $2, pf; bad = 1 }
        NR > 1 { pf = $1; pfield = $2 }
        END { for (f in n) if (n[f] != per && f != first && f != last) { printf "  frame %d gave %d pictures\n", f, n[f]; bad = 1 }
              exit bad || NR != 17 }' "$1"
}
# judders FILE: 0 when the pattern goes back against its movement from a
# picture to the next at least once (a wrong field order), on the even lines.
judders() {
    awk -v w=$width 'NR > 2 { d = (($3 - prev) % w + w) % w; if (d > w / 2) back++ }
        NR > 1 { prev = $3 } END { exit !(back > 0) }' "$1"
}
# combs_all FILE: 0 when a picture's even and odd lines stand a step apart, as
# two fields of different moments woven together do.
combs_all() {
    awk -v step=$step -v w=$width 'NR > 1 { d = (($4 - $3) % w + w) % w; if (d != step && d != w - step) bad = 1 }
        END { exit bad || NR != 17 }' "$1"
}

scenario "the field orders vivid offers, each as Rastel reads it, bob: the pattern a step on every field"
# FIELD|the layout Rastel reads|what vivid's pattern does in Rastel's order
CASES='any|interleaved-top-first|advances
interlaced|interleaved-top-first|advances
interlaced-tb|interleaved-top-first|advances
interlaced-bt|interleaved-bottom-first|advances
seq-tb|sequential-top-first|advances
seq-bt|sequential-bottom-first|judders
alternate|bottom-field+top-field|advances'
while IFS='|' read -r field layout expect; do
    t0=$(now)
    "$run" run $dev "$field" bob 16 >"$TMPDIR/$field.txt" 2>"$TMPDIR/$field.err"
    rc=$?
    echo "  $field: $(head -n 1 "$TMPDIR/$field.txt"), $(since "$t0") s: $(tail -n +2 "$TMPDIR/$field.txt" | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $3 }')"
    label="$field: 16 pictures in a row ($rc: $(cat "$TMPDIR/$field.err"))" check [ "$rc" -eq 0 ]
    label="$field: Rastel reads it as $layout" check grep -q "^layout $layout " "$TMPDIR/$field.txt"
    per=2; [ "$field" = alternate ] && per=1
    case $expect in
        advances) label="$field: a step of $step on every field, even and odd lines together" check advances "$TMPDIR/$field.txt" $per ;;
        judders) label="$field: vivid's older field is the top one, so the pattern goes back and forth" check judders "$TMPDIR/$field.txt" ;;
    esac
    label="$field: a picture a field, $per to a frame" check field_apart "$TMPDIR/$field.txt" $per
done <<<"$CASES"
load_vivid

scenario "adaptive, field by field: the pattern a step on every field, without combing"
"$run" run $dev interlaced adaptive 16 >"$TMPDIR/adaptive.txt" 2>"$TMPDIR/adaptive.err"
rc=$?
echo "  $(tail -n +2 "$TMPDIR/adaptive.txt" | awk '{ printf "%s%d/%d", (NR > 1 ? " " : ""), $3, $4 }')"
label="adaptive: 16 pictures in a row ($rc: $(cat "$TMPDIR/adaptive.err"))" check [ "$rc" -eq 0 ]
label="adaptive: a step of $step on every field, even and odd lines together" check advances "$TMPDIR/adaptive.txt"
label="adaptive: a picture a field" check field_apart "$TMPDIR/adaptive.txt" 2

# Turned round, a frame's later field is shown first. (A sequential
# layout turned round changes which half holds which lines, not which half
# comes first: not a wrong order in time.)
scenario "the order turned round on purpose is caught"
for field in interlaced-tb interlaced-bt; do
    "$run" run $dev "$field" bob 16 swapped >"$TMPDIR/$field-swapped.txt" 2>"$TMPDIR/$field-swapped.err"
    rc=$?
    echo "  $field swapped: $(tail -n +2 "$TMPDIR/$field-swapped.txt" | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $3 }')"
    label="$field swapped: 16 pictures in a row ($rc: $(cat "$TMPDIR/$field-swapped.err"))" check [ "$rc" -eq 0 ]
    not_advances() { ! advances "$1" >/dev/null; }
    label="$field swapped: not a step on every field" check not_advances "$TMPDIR/$field-swapped.txt"
    label="$field swapped: the pattern goes back and forth" check judders "$TMPDIR/$field-swapped.txt"
done

scenario "weave, field by field: every picture combs, the fields of two moments side by side"
"$run" run $dev interlaced weave 16 >"$TMPDIR/weave.txt" 2>"$TMPDIR/weave.err"
rc=$?
label="weave: 16 pictures in a row ($rc: $(cat "$TMPDIR/weave.err"))" check [ "$rc" -eq 0 ]
echo "  even lines: $(tail -n +2 "$TMPDIR/weave.txt" | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $3 }')"
echo "  odd lines:  $(tail -n +2 "$TMPDIR/weave.txt" | awk '{ printf "%s%d", (NR > 1 ? " " : ""), $4 }')"
label="weave: even and odd lines a step apart in every picture" check combs_all "$TMPDIR/weave.txt"
label="weave: a picture a field" check field_apart "$TMPDIR/weave.txt" 2

scenario "rastelctl snapshot in each mode: combing where the pattern moves, and where it stands still"
# MOVEMENT|MODE|combs
SNAPS="$fast|bob|no
$fast|adaptive|no
$fast|weave|yes
$still|weave|no
$still|bob|no"
mkdir -p "$TMPDIR/keep"
while IFS='|' read -r movement mode combed; do
    v4l2-ctl -d $dev --set-ctrl horizontal_movement="$movement"
    mkdir -p "$TMPDIR/cfg-$mode"
    printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n[Picture]\nDeinterlace=%s\n' "$dev" "$mode" >"$TMPDIR/cfg-$mode/ativideo.ini"
    file="$TMPDIR/keep/snap-$mode-$movement.png"
    XDG_CONFIG_HOME=$TMPDIR/cfg-$mode XDG_CONFIG_DIRS=$TMPDIR/none "$ctl" -q snapshot -o "$file" 2>"$TMPDIR/snap.err"
    rc=$?
    label="snapshot $mode, movement $movement: exit 0 ($rc: $(cat "$TMPDIR/snap.err"))" check [ "$rc" -eq 0 ]
    read -r _ adjacent apart <<<"$("$run" comb "$file")"
    echo "  $mode, movement $movement: neighbouring lines differ by $adjacent, lines two apart by $apart"
    # Woven moving edges: about 8 edges x 12 pixels of up to 191 in each
    # component, over 720 pixels; interpolated or still, next to nothing.
    if [ "$combed" = yes ]; then
        label="$mode, moving: combs (neighbours $adjacent > 5 + lines two apart $apart)" check \
            awk -v a="$adjacent" -v b="$apart" 'BEGIN { exit !(a > b + 5) }'
    else
        label="$mode, movement $movement: no combing (neighbours $adjacent <= 1 + lines two apart $apart)" check \
            awk -v a="$adjacent" -v b="$apart" 'BEGIN { exit !(a <= b + 1) }'
    fi
done <<<"$SNAPS"
cp "$TMPDIR"/*.txt "$TMPDIR/keep/" 2>/dev/null

summary
