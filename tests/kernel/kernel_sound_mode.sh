#!/usr/bin/env bash
# Inside the virtual machine: the station's sound and the listener's mode
# through the V4L2 bridge on vivid's TV tuner, read back with Debian's
# v4l2-ctl. What vivid does (vivid-vid-cap.c, vivid-core.c): under PAL (its
# inputs' standard from the start) a station in colour carries by its channel
# number, the frequency in 62.5 kHz units over 96, modulo 3: 0 mono, 1
# stereo, 2 two languages. So E5 (175.25 MHz, number 29) is bilingual, E11
# (217.25, 36) mono and channel 26 (511.25, 85) stereo; between its channels
# it hears nothing. S_TUNER keeps any audmode up to LANG1_LANG2, whatever the
# station carries, and refuses only higher ones, which no mode of Rastel's is;
# a node without a tuner (its video output) takes none.
# Usage: kernel_sound_mode.sh RASTELCTL
set -u
rastelctl=$1
. "$(dirname "$0")/kernel_lib.sh"

modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }
video=$(vivid_node vid-cap) output=$(vivid_node vid-out)
label="vivid's capture node ($video) and output node ($output)" check [ -c "$video" -a -c "$output" ]
mkdir -p "$TMPDIR/ctl" "$TMPDIR/out"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$video" >"$TMPDIR/ctl/ativideo.ini"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n[Picture]\nDevice=%s\n' "$video" "$output" >"$TMPDIR/out/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }
json() { jq -r "$1" <<<"$2"; }
# v4l2-ctl's own words: "Current audio mode   : lang2", "Available subchannels: lang1 lang2".
audmode() { v4l2-ctl -d "$video" --get-tuner | sed -n 's/.*Current audio mode *: *//p'; }
subchannels() { v4l2-ctl -d "$video" --get-tuner | sed -n 's/.*Available subchannels *: *//p' | sed 's/ *$//'; }

scenario "each station's sound as vivid's rule gives it, in status and status --json"
for c in "E5 bilingual lang1 lang2" "E11 mono mono" "511.25 stereo stereo" "178.25 unknown"; do
    read -r where want subs <<<"$c"
    ctl -q tune "$where"
    out=$(ctl status 2>&1)
    got=$(sed -n 's/^sound: //p' <<<"$out")
    js=$(json .sound "$(ctl --json status 2>/dev/null)")
    echo "  $where: rastelctl $got, JSON $js; v4l2-ctl's subchannels: $(subchannels)"
    label="$where: sound $want ($got, JSON $js)" check [ "$got" = "$want" -a "$js" = "$want" ]
    label="$where: v4l2-ctl hears '$subs' ($(subchannels))" check [ "$(subchannels)" = "$subs" ]
done

scenario "tune E5 --sound lang2: v4l2-ctl reads lang2 back"
err=$(ctl -q tune E5 --sound lang2 2>&1)
rc=$?
label="exit 0, nothing said ($rc: $err)" check [ "$rc" -eq 0 -a -z "$err" ]
label="v4l2-ctl --get-tuner: lang2 ($(audmode))" check [ "$(audmode)" = lang2 ]

scenario "the mode kept across stations, and a station that lacks it said once"
err=$(ctl -q tune E11 2>&1)
label="tune E11: exit 0" check [ $? -eq 0 ]
label="vivid still plays lang2 on E11 ($(audmode))" check [ "$(audmode)" = lang2 ]
err=$(ctl -q tune E11 --sound lang2 2>&1)
rc=$?
echo "  $err"
label="tune E11 --sound lang2: exit 0, E11's mono said once ($rc)" check \
    [ "$rc" -eq 0 -a "$err" = "rastelctl: sound: E11 (217.25 MHz) carries mono, no lang2; lang2 stays chosen for the stations that carry it" ]
ctl -q tune E5
label="back on E5: lang2 ($(audmode))" check [ "$(audmode)" = lang2 ]
for m in mono stereo lang1 both auto; do
    ctl -q tune E5 --sound "$m"
    want=$m
    [ "$m" = both ] && want=bilingual
    [ "$m" = auto ] && want=lang1  # two languages: the first
    label="tune E5 --sound $m: v4l2-ctl reads $want ($(audmode))" check [ "$(audmode)" = "$want" ]
done
ctl -q tune 511.25 --sound auto
label="auto on 511.25, stereo: stereo ($(audmode))" check [ "$(audmode)" = stereo ]

scenario "[Sound] Mode= set on each station tuned"
printf '[Sound]\nMode=lang2\n' >>"$TMPDIR/ctl/ativideo.ini"
ctl -q tune E5
label="Mode=lang2, tune E5: lang2 ($(audmode))" check [ "$(audmode)" = lang2 ]
ctl -q status >/dev/null
label="status leaves the mode as it was" check [ "$(audmode)" = lang2 ]

scenario "a mode that cannot be set is said as refused"
err=$("$rastelctl" --config "$TMPDIR/out/ativideo.ini" -q tune E5 --sound lang1 2>&1)
rc=$?
echo "  $err"
label="the picture on vivid's output node: exit 7 ($rc)" check [ "$rc" -eq 7 ]
label="said, naming the node ($err)" check grep -q "sound: $output: has no tuner" <<<"$err"
label="the mode vivid plays untouched ($(audmode))" check [ "$(audmode)" = lang2 ]
out=$("$rastelctl" --config "$TMPDIR/out/ativideo.ini" --json status 2>/dev/null)
label="its status: sound unknown ($(json .sound "$out"))" check [ "$(json .sound "$out")" = unknown ]
summary
