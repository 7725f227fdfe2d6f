#!/usr/bin/env bash
# Inside the virtual machine: the V4L2 bridge on the kernel's own virtual
# video driver, vivid, whose analog TV tuner has a channel every 6 MHz from
# 49.25 MHz (colour within 0.25 MHz of it, grey within 1 MHz, noise beyond).
# The real rastel with librastel-v4l2.so, driven with Debian's rigctl,
# against what v4l2-ctl reports.
# Usage: kernel_v4l2.sh RASTEL_BINARY RASTELCTL BUS_TOOL
set -u
rastel=$1 rastelctl=$2 tool=$3
. "$(dirname "$0")/kernel_lib.sh"

scenario "vivid with one input, the TV input, so no S_INPUT is needed"
modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }
dev=/dev/video0
label="a TV tuner on $dev" check grep -q "Analog TV" <<<"$(v4l2-ctl -d $dev --get-tuner)"
mhz() { v4l2-ctl -d $dev --get-freq | sed -n 's/.*(\([0-9.]*\) MHz).*/\1/p'; }
# What vivid reports at the tuned frequency: strength in percent, then afc.
tuner_report() { v4l2-ctl -d $dev --get-tuner | sed -n 's|.*Signal strength/AFC *: *\([0-9]*\)%/\(-\{0,1\}[0-9]*\).*|\1 \2|p'; }

scenario "start-up through the bridge sets 170 MHz"
start_rastel bridge "[I2CBusDriver]
I2C=librastel-v4l2.so
Device=$dev" || exit 1
label="start-up frequency $(mhz)" check [ "$(mhz)" = "170.000000" ]

scenario "rigctl F 175250000 reaches the kernel"
rig F 175250000
label="v4l2-ctl --get-freq $(mhz)" check [ "$(mhz)" = "175.250000" ]
label="f reads it back" check [ "$(rig f)" = "175250000" ]

scenario "the status byte against what vivid reports"
# The mapping for vivid's three answers: colour (100 %, afc 0) is lock and
# centre; grey (50 %, afc the offset in 62.5 kHz steps) the AFC window's edge
# on the side afc says; noise (0 %) no lock at an edge.
expected_status() {  # expected_status PERCENT AFC
    case "$1" in
        100) echo 66 ;;
        50) if [ "$2" -lt 0 ]; then echo 4; elif [ "$2" -gt 0 ]; then echo 0; else echo 4; fi ;;
        0) echo 0 ;;
        *) echo "?" ;;
    esac
}
printf '  %-10s %-8s %-6s %-10s %s\n' MHz signal afc "RAWSTR" expected
for f in 175.25 175.5 174.75 175.75 176.5 180; do
    hz=$(awk -v f="$f" 'BEGIN { printf "%d", f * 1000000 }')
    rig F "$hz"
    sleep 0.5   # a few idle polls after the tune
    read -r percent afc <<<"$(tuner_report)"
    status=$(rig l RAWSTR)
    want=$(expected_status "$percent" "$afc")
    printf '  %-10s %-8s %-6s %-10s %s\n' "$f" "$percent%" "$afc" "$status" "$want"
    label="status at $f MHz: $status, vivid $percent%/$afc" check [ "$status" = "$want" ]
done

scenario "searches settle on the 175.25 MHz channel"
for way in "up 170000000" "down 180000000"; do
    set -- $way
    rig F "$2"
    t0=$(now)
    settled=$(raw 1 "rastel_scan $1\nq\n")
    echo "  search $1 from $(( $2 / 1000000 )) MHz: $settled Hz, $(since "$t0") s; vivid at $(mhz) MHz"
    label="search $1 settled near 175.25 MHz ($settled)" check [ "$settled" -ge 174750000 -a "$settled" -le 175750000 ]
    label="search $1: the kernel is where rastel says" check [ "$(mhz)" = "$(awk -v h="$settled" 'BEGIN { printf "%.6f", h / 1e6 }')" ]
done

stop_rastel

scenario "rastelctl tune E5 through the bridge, with no window"
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n' "$dev" >"$TMPDIR/ctl/ativideo.ini"
v4l2-ctl -d $dev --set-freq=170 >/dev/null
out=$("$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" tune E5)
label="rastelctl tune E5 exits 0" check [ $? -eq 0 ]
label="v4l2-ctl --get-freq after it: $(mhz)" check [ "$(mhz)" = "175.250000" ]
label="it reads lock and the centre" check grep -q '^afc: 2$' <<<"$out"

scenario "a tune as a whole process: rastelctl, v4l2-ctl, and a bare driver load with one transfer"
# Figures only: the median of 21 runs each, in this (slow) machine.
median_ms() {  # median_ms COMMAND...: runs it 21 times
    local i t0 times=()
    for i in $(seq 21); do t0=$(date +%s%N); "$@" >/dev/null 2>&1; times+=($(( ($(date +%s%N) - t0) / 1000 ))); done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 11p | awk '{ printf "%.2f", $1 / 1000 }'
}
ctl=$(median_ms "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" -q tune E5)
peer=$(median_ms v4l2-ctl -d $dev --set-freq=175.25)
bare=$(RASTEL_CONFIG="$TMPDIR/ctl/ativideo.ini" median_ms "$tool" librastel-v4l2.so w C0 0D 62 8E 91)
echo "  rastelctl tune: $ctl ms; v4l2-ctl --set-freq: $peer ms (ratio $(awk -v a="$ctl" -v b="$peer" 'BEGIN { printf "%.2f", a / b }'), goal <= 1.5); bare driver and one transfer: $bare ms (ratio $(awk -v a="$ctl" -v b="$bare" 'BEGIN { printf "%.2f", a / b }'))"
summary
