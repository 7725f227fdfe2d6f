#!/usr/bin/env bash
# Inside the virtual machine: vivid's radio receiver through the radio room
# (rastel_radio_tool), each figure expected worked out here from vivid's own
# code (vivid-radio-rx.c, vivid-radio-common.c): a station on every whole
# MHz and one at its transmitter's 95.5 MHz; the signal quality q is the
# distance to the nearer in 62.5 Hz units; signal 0xffff - |q| * 0xffff / 800
# (0 beyond 800, 50 kHz), afc q itself, stereo from 0x8000 and RDS from 0xc000
# on FM; S_FREQUENCY clamps to the band the frequency falls in by the middles
# between the bands and does not round; the hardware seek keeps nothing.
# Usage: kernel_radio_node.sh RADIO_TOOL
set -u
tool=$1
. "$(dirname "$0")/kernel_lib.sh"

modprobe vivid n_devs=1 || { echo "FAIL: modprobe vivid"; exit 1; }
# The receiver and the transmitter, by the names vivid gives them.
rx="" tx=""
for n in /sys/class/video4linux/radio*; do
    case $(cat "$n/name") in
        *-rx) rx=/dev/$(basename "$n") ;;
        *-tx) tx=/dev/$(basename "$n") ;;
    esac
done
label="vivid's radio receiver ($rx) and transmitter ($tx)" check [ -c "$rx" ] && [ -c "$tx" ]
video=$(vivid_node vid-cap)
# one STEP...: the tool's output for these steps on the receiver.
one() { "$tool" "$rx" "$@" 2>&1; }
# field LINE NAME: NAME's value in a line "step: a=1 b=2".
field() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<" ${1#*:}"; }

scenario "what the node is"
out=$(one info hear)
echo "$out" | sed 's/^/  /'
info=$(grep '^info:' <<<"$out") hear=$(grep '^hear:' <<<"$out")
label="driver vivid ($(field "$info" driver))" check [ "$(field "$info" driver)" = vivid ]
# AM_FREQ_RANGE_LOW to FM_FREQ_RANGE_HIGH: 520 kHz to 108 MHz.
label="range 520 kHz to 108 MHz in 62.5 Hz units ($(field "$info" range) $(field "$info" units))" \
    check [ "$(field "$info" range)" = 520000-108000000 ] && [ "$(field "$info" units)" = 62.5Hz ]
label="stereo, RDS as blocks, hardware seek" check grep -q 'stereo=1 rds=1 blocks=1 hwseek=1' <<<"$info"
# dev->radio_rx_freq = 95000 * 16 and a signal quality of 0 before any tune.
label="it starts on 95 MHz at full signal ($hear)" \
    check [ "$(field "$hear" frequency)" = 95000000 ] && [ "$(field "$hear" signal)" = 65535 ]

# Figures only: each node's device caps as v4l2-ctl reads them, for the
# unit test's fake.
for n in "$rx" "$tx" "$video"; do echo "  $n: $(v4l2-ctl -d "$n" -D | sed -n 's/^\tDevice Caps *: //p')"; done

scenario "the card's radio from its video node ($video)"
out=$("$tool" "$rx" find "$video" find "$rx")
echo "$out" | sed 's/^/  /'
label="$video's card's radio is the receiver $rx" check grep -qx "find: radio=$rx" <<<"$(head -n 1 <<<"$out")"
label="a radio node is no video node to go by" check grep -q "^fail: $rx: not a V4L2 video node" <<<"$out"
out=$("$tool" "$tx" info 2>&1)
echo "  $out"
label="the transmitter is refused as no tuner" check grep -q "^fail: $tx: not a radio tuner (device caps 0x[0-9a-f]*: a transmitter" <<<"$out"
out=$("$tool" "$video" info 2>&1)
echo "  $out"
label="the video node is refused as no radio" check grep -q "^fail: $video: not a radio tuner" <<<"$out"

scenario "tuned and heard"
# MHz|took Hz|signal|afc|stereo|rds
CASES='95.0|95000000|65535|0|1|1
95.05|95050000|0|800|0|0
95.025|95025000|32768|400|1|0
94.99|94990000|52428|-160|1|1
95.5|95500000|65535|0|1|1
95.3|95300000|0|-3200|0|0
1.0|1000000|65535|0|0|0
30|26100000|0|0|0|0
50|64000000|65535|0|1|1
108|108000000|65535|0|1|1'
while IFS='|' read -r mhz took signal afc stereo rds; do
    out=$(one tune "$mhz" hear)
    echo "  $mhz MHz: $(tr '\n' ' ' <<<"$out")"
    t=$(grep '^tune:' <<<"$out") h=$(grep '^hear:' <<<"$out")
    label="$mhz MHz: the driver took $took ($(field "$t" took)), G_FREQUENCY says it ($(field "$h" frequency))" \
        check [ "$(field "$t" took)" = "$took" ] && [ "$(field "$h" frequency)" = "$took" ]
    label="$mhz MHz: signal $signal afc $afc stereo $stereo rds $rds ($h)" \
        check [ "$(field "$h" signal)" = "$signal" ] && [ "$(field "$h" afc)" = "$afc" ] &&
        [ "$(field "$h" stereo)" = "$stereo" ] && [ "$(field "$h" rds)" = "$rds" ]
done <<<"$CASES"
out=$(one tune 30)
label="a frequency moved by the driver is said ($out)" check grep -q "^note: $rx: the driver took 26.1 MHz for 30 MHz" <<<"$out"
out=$(one tune 108.001)
label="beyond the range is refused before the driver ($out)" check grep -q "^fail: $rx: 108.001 MHz is outside its tuner's range" <<<"$out"
# AFC across a station, every 12.5 kHz: q runs -800..800 through 0 on it.
echo "  afc near 100 MHz: $(for k in -50 -37.5 -25 -12.5 0 12.5 25 37.5 50; do
    one tune "$(awk -v k="$k" 'BEGIN { printf "%.4f", 100 + k / 1000 }')" hear | sed -n 's/^hear: signal=\([0-9]*\) afc=\([-0-9]*\).*/\2 (\1)/p'
done | tr '\n' ' ')"

scenario "mono and stereo"
out=$(one mono hear)
label="mono kept ($(grep '^hear' <<<"$out"))" check grep -q 'audmode=mono' <<<"$out"
out=$(one stereo hear)
label="stereo kept ($(grep '^hear' <<<"$out"))" check grep -q 'audmode=stereo' <<<"$out"

scenario "the hardware seek keeps nothing"
one tune 95.05 >/dev/null
seek=$(v4l2-ctl -d "$rx" --freq-seek=dir=1 2>&1); rc=$?
label="vivid takes the seek (exit $rc: $seek)" check [ "$rc" -eq 0 ]
out=$(one hear)
label="still on 95.05 MHz after the seek ($out)" check [ "$(field "$out" frequency)" = 95050000 ]
summary
