#!/usr/bin/env bash
# Inside the virtual machine: rastelctl listen on snd-aloop's loopback card
# (modprobe snd-aloop pcm_substreams=2), the simulated tuner tuned. A tone
# that turns from 2000 to 4000 Hz and back every 250 ms is played into
# Loopback,0,0 by the test's tool; Rastel captures plughw:Loopback,1,0 and
# plays to plughw:Loopback,0,1, which the tool records at hw:Loopback,1,1,
# started with its source. In the recording: each tone by its frequency, the
# delay of each turn, and the one silence of the tune that listen makes once
# the sound plays. Then a capture device another listen holds, and the card
# taken away while playing (its platform device unbound, as an unplugged
# card or a removed driver: snd-aloop itself cannot be removed while a PCM
# of it is open).
# Usage: kernel_sound.sh RASTELCTL SOUND-TOOL
set -u
rastelctl=$1
tool=$2
. "$(dirname "$0")/kernel_lib.sh"

loopback_card
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25\n[Sound]\nCapture=plughw:Loopback,1,0\nPlayback=plughw:Loopback,0,1\n' \
    >"$TMPDIR/ctl/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }

scenario "listen E5 for 3 s: the tone heard by its frequency, its delay, and the tune's one silence"
"$tool" hw:Loopback,0,0 hw:Loopback,1,1 6 "$TMPDIR/heard.raw" >"$TMPDIR/tool.out" 2>&1 &
toolpid=$!
label="the source plays" check wait_running pcm0p/sub0
t0=$(now)
ctl listen E5 --seconds 3 >"$TMPDIR/listen.out" 2>"$TMPDIR/listen.err"
rc=$?
echo "  listen: exit $rc after $(since "$t0") s; $(tr '\n' ' ' <"$TMPDIR/listen.out") / $(tr '\n' ' ' <"$TMPDIR/listen.err")"
wait $toolpid
cat "$TMPDIR/tool.out" | sed 's/^/  /'
label="exit 0" check [ "$rc" -eq 0 ]
label="tuned to E5" check grep -q '^channel: E5' "$TMPDIR/listen.out"
heard=$(sed -n 's/^heard: \([0-9.]*\) to \([0-9.]*\) s$/\1 \2/p' "$TMPDIR/tool.out")
label="heard for about 3 s ($heard)" check awk -v h="$heard" 'BEGIN { split(h, a, " "); d = a[2] - a[1]; exit !(d > 2.7 && d < 3.5) }'
tones=$(sed -n 's/^tones: \([0-9]*\) of \([0-9]*\) blocks.*at most \([0-9]*\) of.*/\1 \2 \3/p' "$TMPDIR/tool.out")
label="the tones by their frequency, 2000 and 4000 Hz, nearly every block ($tones)" check \
    awk -v t="$tones" 'BEGIN { split(t, a, " "); exit !(a[2] > 1000 && a[1] >= 0.95 * a[2] && a[3] < 800) }'
label="the tool's own source and recording kept time" check grep -q 'xruns of the tool: 0$' "$TMPDIR/tool.out"
delay=$(sed -n 's/^delay: \([0-9]*\) turns, median \([0-9.]*\) ms, worst \([0-9.]*\) ms$/\1 \2 \3/p' "$TMPDIR/tool.out")
gaps=$(sed -n 's/^gaps://p' "$TMPDIR/tool.out")
xruns=$(sed -n 's/^rastelctl: delay: .* \([0-9]*\) xruns$/\1/p' "$TMPDIR/listen.err")
# An xrun (the machine's host busy elsewhere: the loop keeps 20 ms and no
# more) is a fade out and in, and a turn beside it may be heard late: the
# worst turn counts where Rastel recovered from none.
label="the delay of the turns at most 40 ms, each of them without an xrun ($delay; ${xruns:-?} xruns)" check \
    awk -v d="$delay" -v x="${xruns:-0}" 'BEGIN { split(d, a, " "); exit !(a[1] >= 8 && a[2] > 0 && a[2] <= 40 && (x > 0 || a[3] <= 40)) }'
# The first silence is the tune's, within the first half second heard; any
# other is an xrun that Rastel recovered from (said in its count).
label="the tune's silence, 2.5 to 100 ms, at the start; others only for xruns Rastel recovered from ($gaps)" check \
    awk -v g="$gaps" -v h="$heard" -v x="${xruns:-0}" 'BEGIN { n = split(g, a, " "); split(h, s, " "); if (n < 1 || n > 1 + x) exit 1;
        split(a[1], t, "@"); if (!(t[1] >= 2.5 && t[1] <= 100 && t[2] - s[1] < 0.5)) exit 1;
        for (i = 2; i <= n; i++) { split(a[i], t, "@"); if (t[1] > 100) exit 1 } }'
label="Rastel's own delay said ($(grep delay: "$TMPDIR/listen.err"))" check grep -q '^rastelctl: delay: [0-9.]* ms, worst [0-9.]* ms, [0-9]* xruns$' "$TMPDIR/listen.err"

scenario "a capture device another listen holds: one line, exit 8"
ctl listen --seconds 20 >/dev/null 2>"$TMPDIR/first.err" &
first=$!
label="the first listen captures" check wait_running pcm1c/sub0
ctl listen --seconds 1 >/dev/null 2>"$TMPDIR/busy.err"
rc=$?
echo "  exit $rc: $(cat "$TMPDIR/busy.err")"
label="exit 8" check [ "$rc" -eq 8 ]
label="one line" check [ "$(wc -l <"$TMPDIR/busy.err")" -eq 1 ]
label="naming the device as busy" check grep -q '^rastelctl: no sound: plughw:Loopback,1,0 (capture): device busy' "$TMPDIR/busy.err"

scenario "the card taken away while playing: one line, and listen ends with 8"
t0=$(now)
echo snd_aloop.0 >/sys/bus/platform/drivers/snd_aloop/unbind
for _ in $(seq 100); do kill -0 $first 2>/dev/null || break; sleep 0.05; done
wait $first
rc=$?
echo "  exit $rc after $(since "$t0") s: $(cat "$TMPDIR/first.err")"
label="exit 8" check [ "$rc" -eq 8 ]
label="one line for the end, naming the device" check \
    [ "$(grep -c '^rastelctl: the sound has ended: plughw:Loopback,1,0 (capture): .*; tuning goes on without it$' "$TMPDIR/first.err")" -eq 1 ]
label="nothing else but the delay line" check [ "$(grep -vc 'sound has ended\|delay:' "$TMPDIR/first.err")" -eq 0 ]
label="the module goes once nothing holds it" check modprobe -r snd-aloop
summary
