#!/usr/bin/env bash
# Inside the virtual machine (bench/peers.sh --radio starts it): the FM
# scanners users have today on vivid's radio receiver, beside Rastel's radio
# survey on the same card: xawtv's radio (radio -i, its scan of the band) and
# fmtools' fmscan (over 87.5-108 MHz on Rastel's 50 kHz raster, and as it
# comes), each with its time, the stations it found of vivid's 22 in
# 87.5-108 MHz (one on every whole MHz, and the transmitter's at 95.5 MHz:
# tests/kernel/kernel_radio_node.sh), how far each is off its station, and
# what it found where vivid has none. A measurement, not a test: about 8
# minutes, nearly all of them fmscan's.
# Usage: radio_peers_vm.sh RASTELCTL KERNEL-LIB [RADIO-SURVEY-TOOL]
set -u
rastelctl=$1
tool=${3:-}
. "$2"
# The card as the television peers have it (one TV input, for the bridge),
# with vivid's radio receiver and transmitter beside it.
modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }
video="" rx=""
for n in /sys/class/video4linux/*; do
    case $(cat "$n/name") in
        vivid-000-vid-cap) video=/dev/${n##*/} ;;
        *-rx) rx=/dev/${n##*/} ;;
    esac
done
label="vivid's picture ($video) and radio receiver ($rx)" check [ -c "$video" ] && [ -c "$rx" ]

# vivid's stations in 87.5-108 MHz, and how far from its centre a station
# is heard at all: its signal falls to 0 at 800 units of 62.5 Hz, 50 kHz.
stations="$(seq 88 108) 95.5"
heard_khz=50
# score NAME SECONDS FILE MHZ: what a program found (MHz, the first word of
# each line of FILE) in its sweep of MHZ MHz, against vivid's stations: how many of them, the
# farthest off (kHz), each find more than 50 kHz from any (false), a station
# found twice, and finds outside 87.5-108 MHz. One line, and the finds.
score() {
    awk -v name="$1" -v secs="$2" -v mhz="$4" -v st="$stations" -v heard="$heard_khz" '
        BEGIN { n = split(st, s, " ") }
        { f = $1 + 0
          if (f < 87.5 - 0.0005 || f > 108.0005) { outside++; next }
          best = -1
          for (i = 1; i <= n; i++) { d = (f - s[i]) * 1000; if (d < 0) d = -d; if (best < 0 || d < best) { best = d; at = i } }
          if (best > heard + 0.0005) { false_++; falses = falses sprintf(" %.3f", f); next }
          if (hit[at]++) twice++
          if (best > worst) worst = best
          finds = finds sprintf(" %.3f", f) }
        END {
          for (i = 1; i <= n; i++) if (hit[i]) found++; else missed = missed " " s[i]
          printf "  %s: %d of %d stations in %s s (%.3f s a MHz over %s MHz), farthest %.1f kHz off; %d false, %d found twice, %d outside 87.5-108 MHz\n",
              name, found, n, secs, secs / mhz, mhz, worst, false_, twice, outside
          if (finds != "") printf "    found:%s\n", finds
          if (missed != "") printf "    missed:%s\n", missed
          if (falses != "") printf "    false:%s\n", falses
          printf "%d %d %d\n", found, false_, worst > "/dev/stderr" }' "$3" 2>"$TMPDIR/score"
    read -r found false_ worst <"$TMPDIR/score"
}

scenario "xawtv's radio: its scan of the band, ~/.radio written to standard output (radio -i)"
# -b 1: vivid's first band, FM 64-108 MHz (44 MHz), on whose bottom its
# scan's 50 kHz raster starts; the band it would pick from the frequency
# vivid starts on (95 MHz). Its scan takes the whole band, no less.
radio -c "$rx" -b '?' -q 2>&1 | sed 's/^/    /'
t0=$(now)
HOME=$TMPDIR timeout 600 radio -c "$rx" -b 1 -l 0 -i >"$TMPDIR/radio.conf" 2>"$TMPDIR/radio.err"
rc=$?
secs=$(since "$t0") radio_secs=$(since "$t0")
sed -n '1,3p' "$TMPDIR/radio.conf" | sed 's/^/    /'
tr '\r' '\n' <"$TMPDIR/radio.err" | grep -E '^(baseline|Station)' | head -n 3 | sed 's/^/    /'
# [Stations] lines BAND:HZ=scan-N.
sed -n 's/^[0-9]*:\([0-9]*\)=scan-.*/\1/p' "$TMPDIR/radio.conf" | awk '{ printf "%.6f\n", $1 / 1e6 }' >"$TMPDIR/radio.found"
score "radio" "$secs" "$TMPDIR/radio.found" 44
echo "    RDS names: none (radio reads no RDS)"
label="radio ran and found stations (exit $rc)" check [ "$rc" -eq 0 -a "$found" -gt 0 ]

scenario "fmscan over 87.5-108 MHz on a 50 kHz raster (fmscan -s 87.5 -e 108 -i 0.05)"
t0=$(now)
timeout 900 fmscan -d "$rx" -s 87.5 -e 108 -i 0.05 -q >"$TMPDIR/fmscan.out" 2>&1
rc=$?
secs=$(since "$t0")
# Lines "MHZ: PERCENT%", each step whose mean signal passed the threshold (50 %).
grep -E '^[0-9.]+: [0-9.]+%' "$TMPDIR/fmscan.out" | head -n 3 | sed 's/^/    /'
grep -E '^[0-9.]+: [0-9.]+%' "$TMPDIR/fmscan.out" | sed 's/:.*//' >"$TMPDIR/fmscan.found"
score "fmscan" "$secs" "$TMPDIR/fmscan.found" 20.5
echo "    RDS names: none (fmscan reads no RDS)"
label="fmscan ran and found stations (exit $rc)" check [ "$rc" -eq 0 -a "$found" -gt 0 ]

scenario "fmscan as it comes (87.9-107.9 MHz by 0.2 MHz, the American raster)"
t0=$(now)
timeout 900 fmscan -d "$rx" -q >"$TMPDIR/fmscan-default.out" 2>&1
rc=$?
secs=$(since "$t0")
grep -E '^Scanning' "$TMPDIR/fmscan-default.out" | sed 's/^/    /'
grep -E '^[0-9.]+: [0-9.]+%' "$TMPDIR/fmscan-default.out" | sed 's/:.*//' >"$TMPDIR/fmscan-default.found"
score "fmscan (its defaults)" "$secs" "$TMPDIR/fmscan-default.found" 20
label="fmscan with its defaults ran (exit $rc)" check [ "$rc" -eq 0 ]

# rastel NAME COMMAND...: Rastel's survey, its stations one a line (MHz
# first) among what it prints, scored as the peers' are.
rastel() {
    local name=$1; shift
    t0=$(now)
    "$@" >"$TMPDIR/rastel.out" 2>"$TMPDIR/rastel.err"
    rc=$?
    secs=$(since "$t0")
    sed 's/^/    /' "$TMPDIR/rastel.out" | head -n 30
    sed 's/^/    ! /' "$TMPDIR/rastel.err" | head -n 5
    grep -E '^ *[0-9]+\.[0-9]+' "$TMPDIR/rastel.out" | sed 's/^ *//' >"$TMPDIR/rastel.found"
    score "$name" "$secs" "$TMPDIR/rastel.found" 20.5
    # The names RDS gave, where the survey waited for them.
    names=$(grep -c 'ps="[^"]' "$TMPDIR/rastel.out")
    echo "    RDS names: $names of $found stations"
    label="$name found vivid's 22 stations ($found, exit $rc)" check [ "$rc" -eq 0 -a "$found" -eq 22 ]
}

scenario "Rastel's radio survey on the same card (the V4L2 bridge, its radio node found beside $video)"
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$video" >"$TMPDIR/ctl/ativideo.ini"
measured=""
if "$rastelctl" --help 2>&1 | grep -q -- '--radio'; then
    rastel "rastelctl --radio survey" "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" --radio survey
    measured=1
fi
if [ -n "$tool" ]; then
    # The station's own survey by the benchmark's tool, its RDS wait chosen:
    # without waiting for RDS, as the peers read none; then waiting up to
    # 10 s a station for its name (vivid sends a name three times in 5 s; a
    # decoder takes it once it has it whole).
    rastel "Rastel's radio survey, no RDS wait" "$tool" "$TMPDIR/ctl/ativideo.ini" 0
    label="less time a MHz than radio's scan" check awk -v r="$secs" -v p="$radio_secs" 'BEGIN { exit !(r / 20.5 < p / 44) }'
    rastel "Rastel's radio survey, up to 10 s a station for its RDS name" "$tool" "$TMPDIR/ctl/ativideo.ini" 10000
    label="every station's RDS name ($names of 22)" check [ "$names" -eq 22 ]
    measured=1
fi
[ -n "$measured" ] || echo "  rastelctl has no --radio survey yet, and no survey tool was given: Rastel's row is not measured"
summary
