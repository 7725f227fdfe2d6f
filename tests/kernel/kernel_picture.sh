#!/usr/bin/env bash
# Inside the virtual machine: the picture from vivid's TV input, whose video
# follows its tuner (75 % colour bars within 0.25 MHz of a channel every
# 6 MHz from 49.25 MHz, the same without colour within 1 MHz, noise beyond),
# through rastelctl snapshot and the picture window; then ffmpeg streaming
# from vivid while Rastel, its own picture closed, tunes beside it.
# Usage: kernel_picture.sh RASTELCTL PICTURE_SHOT
set -u
ctl=$1 shot=$2
. "$(dirname "$0")/kernel_lib.sh"

scenario "vivid with one input, its TV input"
modprobe vivid n_devs=1 num_inputs=1 input_types=0x01 || { echo "FAIL: modprobe vivid"; exit 1; }
dev=/dev/video0
mkdir -p "$TMPDIR/pic"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$dev" >"$TMPDIR/pic/ativideo.ini"
export XDG_CONFIG_HOME=$TMPDIR/pic XDG_CONFIG_DIRS=$TMPDIR/none
command -v convert >/dev/null || { echo "FAIL: needs ImageMagick's convert"; exit 1; }
command -v ffmpeg >/dev/null || { echo "FAIL: needs ffmpeg"; exit 1; }

# pixel FILE X Y: "R G B"
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:; }
near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le "${3:-24}" ]; }
bars=("191 191 191" "191 191 0" "0 191 191" "0 191 0" "191 0 191" "191 0 0" "0 0 191" "0 0 0")
# bars_in FILE: 0 when the picture's eight bars, left to right, are vivid's,
# sampled at each bar's middle on the middle line of the picture's rectangle
# (centred at 4:3 in the file).
bars_in() {
    local w h pw left i fmt="" got want="" r g b
    read -r w h <<<"$(convert "$1" -format '%w %h' info:)"
    pw=$(( w < h * 4 / 3 ? w : h * 4 / 3 )); left=$(( (w - pw) / 2 ))
    # All eight pixels in one call: convert is slow in the virtual machine.
    for i in 0 1 2 3 4 5 6 7; do
        local x=$(( left + i * pw / 8 + pw / 16 )) y=$(( h / 2 ))
        fmt+="%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)] "
    done
    got=($(convert "$1" -format "$fmt" info:))
    for i in 0 1 2 3 4 5 6 7; do
        read -r r g b <<<"${bars[$i]}"
        near "${got[$((i * 3))]}" "$r" && near "${got[$((i * 3 + 1))]}" "$g" && near "${got[$((i * 3 + 2))]}" "$b" ||
            { echo "  $1: bar $i is ${got[*]:$((i * 3)):3}, not $r $g $b"; return 1; }
    done
}
# grey_in FILE: R = G = B (within the converter's rounding) at each bar.
grey_in() {
    local w h i r g b
    read -r w h <<<"$(convert "$1" -format '%w %h' info:)"
    for i in 0 1 2 3 4 5 6 7; do
        read -r r g b <<<"$(pixel "$1" $(( i * w / 8 + w / 16 )) $(( h / 2 )))"
        near "$r" "$g" 3 && near "$g" "$b" 3 || { echo "  $1: bar $i is $r $g $b"; return 1; }
    done
}
# MHz, class, and vivid's flags as it sets them: signal, horizontal lock,
# colour (vivid marks noise with NO_H_LOCK alone, grey with COLOR_KILL).
CASES='175.25|colour picture|true|true|true
175.75|picture without colour|true|true|false
471.25|no picture|true|false|true'

scenario "rastelctl snapshot at a channel, beside it and off vivid's grid (E21)"
while IFS='|' read -r freq class signal hlock colour; do
    t0=$(now)
    out=$("$ctl" --json snapshot "$freq" -o "$TMPDIR/snap-$freq.png" 2>"$TMPDIR/snap.err")
    rc=$?
    echo "  $freq MHz: $out ($(since "$t0") s)"
    label="snapshot $freq: exit 0 ($rc: $(cat "$TMPDIR/snap.err"))" check [ "$rc" -eq 0 ]
    label="snapshot $freq: '$class'" check jq -e --arg c "$class" '.picture == $c' <<<"$out" >/dev/null
    label="snapshot $freq: vivid's flags" check jq -e --argjson s "$signal" --argjson h "$hlock" --argjson c "$colour" \
        '.decoder.signal == $s and .decoder.horizontal_lock == $h and .decoder.colour == $c' <<<"$out" >/dev/null
    case $class in
        "colour picture") label="snapshot $freq: vivid's 75 % bars, left to right" check bars_in "$TMPDIR/snap-$freq.png" ;;
        "picture without colour") label="snapshot $freq: R = G = B across the bars" check grey_in "$TMPDIR/snap-$freq.png" ;;
    esac
done <<<"$CASES"
out=$("$ctl" status)
label="status: the decoder's flags and the class, last at 471.25" check grep -qx "picture: no picture" <<<"$out"

scenario "frames until the picture shows the new channel (from E21 to 175.25)"
printf '  %-8s %s\n' frames class
for n in 1 2 3 5; do
    "$ctl" -q tune 471.25
    class=$("$ctl" --json snapshot 175.25 --frames "$n" -o "$TMPDIR/settle.png" | jq -r .picture)
    printf '  %-8s %s\n' "$n" "$class"
    [ "$n" -eq 5 ] && label="the default 5 frames: colour" check [ "$class" = "colour picture" ]
done

scenario "the picture window (offscreen) at the same three"
"$shot" "$TMPDIR/window" 175.25 175.75 471.25 >"$TMPDIR/shot.out" 2>"$TMPDIR/shot.err"
label="the window's shots: exit $?" check [ -s "$TMPDIR/shot.out" ]
sed 's/^/  /' "$TMPDIR/shot.out"
while IFS='|' read -r freq class signal hlock colour; do
    line=$(grep "^$freq " "$TMPDIR/shot.out")
    label="window at $freq: '$class'" check grep -q "^$freq $class|" <<<"$line"
    case $class in
        "colour picture") label="window at $freq: the bars at the decoder's aspect" check bars_in "$TMPDIR/window-$freq.png"
                          label="window at $freq: vivid's flags" check grep -q "|signal, horizontal lock, colour " <<<"$line" ;;
        "picture without colour") label="window at $freq: the colour killer" check grep -q "|signal, horizontal lock, no colour " <<<"$line" ;;
        "no picture") label="window at $freq: no horizontal lock" check grep -q "|signal, no horizontal lock, colour " <<<"$line" ;;
    esac
done <<<"$CASES"
mkdir -p "$TMPDIR/keep" && cp "$TMPDIR"/window-*.png "$TMPDIR"/snap-*.png "$TMPDIR/keep/"

scenario "ffmpeg streams from vivid; Rastel tunes through the bridge beside it, its own picture closed"
mkdir -p "$TMPDIR/ff"
v4l2-ctl -d $dev --set-freq=471.25 >/dev/null
ffmpeg -nostdin -loglevel error -f v4l2 -i $dev -vf fps=5 -frames:v 30 "$TMPDIR/ff/%03d.png" 2>"$TMPDIR/ff.err" &
ff=$!
for _ in $(seq 100); do [ -e "$TMPDIR/ff/003.png" ] && break; sleep 0.1; done
"$ctl" snapshot -o "$TMPDIR/busy.png" 2>"$TMPDIR/busy.err"
rc=$?
label="snapshot while ffmpeg streams: exit 6 ($rc)" check [ "$rc" -eq 6 ]
label="snapshot while ffmpeg streams: says so ($(cat "$TMPDIR/busy.err"))" check \
    grep -q "^rastelctl: no picture: $dev: is busy: another program streams from it$" "$TMPDIR/busy.err"
"$ctl" tune 175.25 >/dev/null
label="the tune reached vivid while ffmpeg streams" check grep -q "175.250000" <<<"$(v4l2-ctl -d $dev --get-freq)"
wait $ff
label="ffmpeg ran to its end ($(cat "$TMPDIR/ff.err"))" check [ -e "$TMPDIR/ff/030.png" ]
not_bars() { ! bars_in "$1" >/dev/null; }
label="ffmpeg's first frame is noise, not bars" check not_bars "$TMPDIR/ff/001.png"
label="ffmpeg's last frame is vivid's bars" check bars_in "$TMPDIR/ff/030.png"
first_bars=$(for f in "$TMPDIR"/ff/*.png; do bars_in "$f" >/dev/null && { basename "$f"; break; }; done)
echo "  ffmpeg's frames turn to bars at $first_bars (5 a second; Rastel tuned after about 003)"

scenario "the survey with pictures: every vivid channel filed with its picture"
t0=$(now)
"$ctl" survey --format json --thumbnails "$TMPDIR/thumbs" -o "$TMPDIR/survey.json" 2>"$TMPDIR/survey.err"
rc=$?
n=$(jq '.stations | length' "$TMPDIR/survey.json")
colour=$(jq '[.stations[] | select(.picture == "colour picture")] | length' "$TMPDIR/survey.json")
waited=$(jq -r '[.stations[].frames_waited] | "\(min) to \(max), \(add / length * 100 | round / 100) on average"' "$TMPDIR/survey.json")
echo "  $n stations in $(since "$t0") s, $colour of them colour pictures; frames waited $waited"
label="survey with pictures: exit 0 ($rc: $(cat "$TMPDIR/survey.err"))" check [ "$rc" -eq 0 ]
label="all 135 of vivid's channels ($n)" check [ "$n" -eq 135 ]
label="each classed colour picture ($colour)" check [ "$colour" -eq 135 ]
# Every thumbnail's eight bar middles in one call of convert (160x120: a bar
# every 20 pixels).
fmt="%f"
for i in 0 1 2 3 4 5 6 7; do fmt+=" %[fx:int(255*p{$((i * 20 + 10)),60}.r+0.5)] %[fx:int(255*p{$((i * 20 + 10)),60}.g+0.5)] %[fx:int(255*p{$((i * 20 + 10)),60}.b+0.5)]"; done
bad=0
while read -r name values; do
    read -r -a got <<<"$values"
    for i in 0 1 2 3 4 5 6 7; do
        read -r r g b <<<"${bars[$i]}"
        near "${got[$((i * 3))]}" "$r" && near "${got[$((i * 3 + 1))]}" "$g" && near "${got[$((i * 3 + 2))]}" "$b" ||
            { bad=$((bad + 1)); echo "  no bars in $name: ${got[*]}"; break; }
    done
done < <(convert "$TMPDIR"/thumbs/*.png -format "$fmt\n" info:)
label="each of the $(ls "$TMPDIR/thumbs" | wc -l) thumbnails shows the colour bars ($bad without)" check \
    [ "$bad" -eq 0 -a "$(ls "$TMPDIR/thumbs" | wc -l)" -eq 135 ]
"$ctl" survey -o "$TMPDIR/sheet.html" 2>/dev/null
label="the contact sheet shows 135 stations" check [ "$(grep -o '<section class="card">' "$TMPDIR/sheet.html" | wc -l)" -eq 135 ]
label="tidy finds nothing to mend in it" check tidy -errors -q "$TMPDIR/sheet.html"
cp "$TMPDIR/sheet.html" "$TMPDIR/keep/"

summary
