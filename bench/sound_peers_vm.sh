#!/usr/bin/env bash
# Inside the virtual machine (bench/peers.sh --sound starts it): the card's
# sound through Rastel's loop beside xawtv's radio loopback (radio -l 1 -L
# ms, its ALSA copy from the card to the output) on the same snd-aloop
# devices (modprobe snd-aloop pcm_substreams=2): the tests' sound tool plays
# a tone turning between 2000 and 4000 Hz into Loopback,0,0, each loop
# captures plughw:Loopback,1,0 and plays to plughw:Loopback,0,1, and the
# tool records hw:Loopback,1,1, started with its source, and measures the
# delay of each turn (tests/kernel/kernel_sound.sh). Then rastel_bench sound
# over RASTEL_BENCH_SOUND_MINUTES (10) with the loopback's card running
# fast by its "PCM Rate Shift 100000" control (SHIFT, 100020: +200 ppm), for
# the delay's p95, worst, CPU share and its growth from the first minute to
# the last. A measurement, not a test.
# Usage: sound_peers_vm.sh RASTELCTL KERNEL-LIB SOUND-TOOL RASTEL-BENCH [SECONDS] [SHIFT] [MINUTES]
set -u
rastelctl=$1
tool=$3
bench=$4
seconds=${5:-30}
shift_to=${6:-100020}
minutes=${7:-10}
. "$2"
modprobe snd-aloop pcm_substreams=2 || { echo "FAIL: modprobe snd-aloop"; exit 1; }
modprobe vivid n_devs=1 || { echo "FAIL: modprobe vivid"; exit 1; }
rx=""
for n in /sys/class/video4linux/*; do case $(cat "$n/name") in *-rx) rx=/dev/${n##*/} ;; esac; done
for _ in $(seq 50); do [ -e /proc/asound/Loopback ] && break; sleep 0.1; done
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Sound]\nCapture=plughw:Loopback,1,0\nPlayback=plughw:Loopback,0,1\n' >"$TMPDIR/ctl/ativideo.ini"
measure() {  # measure NAME COMMAND...: the tool around the loop, which runs SECONDS - 2
    local name=$1; shift
    "$tool" hw:Loopback,0,0 hw:Loopback,1,1 "$seconds" >"$TMPDIR/$name.tool" 2>&1 &
    local toolpid=$!
    wait_running pcm0p/sub0
    local t0
    t0=$(now)
    timeout -s INT $((seconds - 2)) "$@" >"$TMPDIR/$name.out" 2>&1 </dev/null
    local cpu
    wait $toolpid
    echo "== $name"
    grep -E '^(heard|tones|gaps|turns|delay|linked):' "$TMPDIR/$name.tool" | sed 's/^/  /' | cut -c1-400
    grep -a 'delay:' "$TMPDIR/$name.out" | tail -1 | sed 's/^/  own: /'
    grep -q '^heard: nothing' "$TMPDIR/$name.tool" &&
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$TMPDIR/$name.out" | tr -s '\r\n ' '\n' | grep -v '^$' | tail -n 20 | tr '\n' ' ' | sed 's/^/  said: /'
    echo
}
measure rastel "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" listen
# radio is a curses program: a terminal of its own, from script(1), on the
# machine's own pseudo-terminals.
mountpoint -q /dev/pts || { mkdir -p /dev/pts && mount -t devpts devpts /dev/pts; }
if command -v radio >/dev/null && [ -c "$rx" ]; then
    for latency in 40 500; do
        TERM=xterm measure "radio-L$latency" script -qfec \
            "radio -c $rx -f 95.0 -l 1 -r plughw:Loopback,1,0 -p plughw:Loopback,0,1 -L $latency" /dev/null
    done
else
    echo "== radio: xawtv's radio or vivid's receiver missing"
fi
# The card fast against the output: the drift rule's work over minutes.
control="iface=PCM,name=PCM Rate Shift 100000,device=0,subdevice=0"
amixer -q -c Loopback cset "$control" "$shift_to" ||
    echo "cannot set PCM Rate Shift 100000"
echo "== rastel_bench sound, PCM Rate Shift 100000 = $(amixer -c Loopback cget "$control" | sed -n 's/.*: values=//p')"
RASTEL_BENCH_SOUND_MINUTES=$minutes QT_QPA_PLATFORM=offscreen "$bench" 1 sound 2>&1 | sed 's/^/  /'
