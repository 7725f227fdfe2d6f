#!/usr/bin/env bash
# Inside the virtual machine: Rastel's FM radio on vivid's radio receiver,
# the card's radio node found beside its video node through the V4L2
# bridge's settings. What vivid does (vivid-radio-rx.c, vivid-radio-common.c,
# vivid-rds-gen.c): a station on every whole MHz and one at its
# transmitter's 95.5 MHz; full signal and stereo on a station, none 50 kHz
# off it; RDS blocks within 12.5 kHz of one, PI 0x8088 and as its name the
# frequency in kHz ("95000.0"), and the transmitter's own name, "VIVID-TX",
# at 95.5 MHz. Its RDS runs in a cycle of about five seconds: a name is
# whole after two to four.
# Usage: kernel_radio.sh RASTELCTL
set -u
rastelctl=$1
. "$(dirname "$0")/kernel_lib.sh"

modprobe vivid n_devs=1 || { echo "FAIL: modprobe vivid"; exit 1; }
video=$(vivid_node vid-cap)
label="vivid's capture node ($video)" check [ -c "$video" ]
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$video" >"$TMPDIR/ctl/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }
json() { jq -r "$1" <<<"$2"; }

scenario "tune 95.0 then status: stereo, full signal, vivid's name and PI"
out=$(ctl --radio -q tune 95.0 2>&1)
label="tune 95.0 --radio exits 0 ($out)" check [ $? -eq 0 ]
out=$(ctl --json --radio status --from 95.0 --rds-wait 10 2>&1)
echo "  $out"
label="stereo, signal 100 ($(json '"\(.stereo) \(.signal)"' "$out"))" check [ "$(json '"\(.stereo) \(.signal)"' "$out")" = "true 100" ]
label="PS 95000.0, PI 8088 ($(json '"\(.ps) \(.pi)"' "$out"))" check [ "$(json '"\(.ps) \(.pi)"' "$out")" = "95000.0 8088" ]

scenario "95.5 MHz: vivid's own transmitter"
ctl --radio -q tune 95.5
out=$(ctl --json --radio status --from 95.5 --rds-wait 10 2>&1)
echo "  $out"
label="PS VIVID-TX ($(json .ps "$out"))" check [ "$(json .ps "$out")" = VIVID-TX ]

scenario "50 kHz off a station: no stereo, no signal, no name"
ctl --radio -q tune 95.05
out=$(ctl --json --radio status --from 95.05 --rds-wait 1 2>&1)
echo "  $out"
label="no stereo, signal 0, no PS ($(json '"\(.stereo) \(.signal) \(.ps)"' "$out"))" check \
    [ "$(json '"\(.stereo) \(.signal) \(.ps)"' "$out")" = "false 0 null" ]

scenario "a search up from 95.05 settles on 95.5, down on 95.0"
out=$(ctl --json --radio search up --from 95.05 2>&1)
label="up: 95.5 ($(json .frequency_mhz "$out"))" check [ "$(json .frequency_mhz "$out")" = 95.5 ]
out=$(ctl --json --radio search down --from 95.5 2>&1)
label="down: 95 ($(json .frequency_mhz "$out"))" check [ "$(json .frequency_mhz "$out")" = 95 ]

scenario "a survey of 87.5-108 MHz: every station of vivid's, centred, with its name, nothing between"
t0=$(now)
out=$(ctl --json --radio survey --rds-wait 10 2>"$TMPDIR/survey.err")
rc=$?
echo "  $(since "$t0") s, exit $rc $(head -c 300 "$TMPDIR/survey.err")"
found=$(json '.stations[] | "\(.frequency_mhz)=\(.ps)"' "$out" | tr '\n' ' ')
echo "  $found"
want=""
for m in $(seq 88 108); do
    want+="$m=${m}000.0 "
    [ "$m" = 95 ] && want+="95.5=VIVID-TX "
done
label="exit 0" check [ "$rc" -eq 0 ]
label="the 22 stations at their frequencies, each named" check [ "$found" = "$want" ]
summary
