#!/usr/bin/env bash
# Inside the virtual machine: the card's own mute around the tune that
# rastelctl listen makes once the sound plays, through the V4L2 bridge on
# vivid's capture node, whose user controls have "Mute"
# (V4L2_CID_AUDIO_MUTE) and send control events; the sound itself on
# snd-aloop as kernel_sound.sh has it, the tests' sound tool its source and
# ear. Debian's v4l2-ctl watches the control from a file handle of its own
# (--poll-for-event=ctrl=mute): its first event is the value at the
# subscription (V4L2_EVENT_SUB_FL_SEND_INITIAL), each one after a change.
# The kernel keeps one event of a control for a handle: a change that comes
# before v4l2-ctl has taken the one before replaces it, keeping the count of
# changes in its sequence number, and v4l2-ctl says "Missed N events". The
# tune's mute lasts a few milliseconds (3 ms in the machine), so where the
# machine's host is busy the mute going on may be merged into its going off:
# then two changes counted, ending at 0, where the control has only 0 and 1.
# Usage: kernel_sound_mute.sh RASTELCTL SOUND-TOOL
set -u
rastelctl=$1
tool=$2
. "$(dirname "$0")/kernel_lib.sh"

loopback_card
modprobe vivid n_devs=1 num_inputs=1 input_types=1 || { echo "FAIL: modprobe vivid"; exit 1; }
video=$(vivid_node vid-cap)
label="vivid's capture node ($video)" check [ -c "$video" ]
mute() { v4l2-ctl -d "$video" --get-ctrl=mute | sed -n 's/^mute: //p'; }
label="its Mute control, off ($(v4l2-ctl -d "$video" -l | grep -w mute))" check [ "$(mute)" = 0 ]
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=%s\n[Sound]\nCapture=plughw:Loopback,1,0\nPlayback=plughw:Loopback,0,1\n' \
    "$video" >"$TMPDIR/ctl/ativideo.ini"
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" "$@"; }

# v4l2-ctl watching the mute, its lines as they come (line-buffered: it is
# ended by a signal), until its first event says it has subscribed.
watch_mute() {  # watch_mute NAME
    events=$TMPDIR/$1.events
    stdbuf -oL v4l2-ctl -d "$video" --poll-for-event=ctrl=mute >"$events" 2>&1 &
    watcher=$!
    for _ in $(seq 300); do
        grep -q $'^\tvalue: ' "$events" && return 0
        kill -0 $watcher 2>/dev/null || break
        sleep 0.1
    done
    echo "  v4l2-ctl did not subscribe:"; cat "$events"
    return 1
}
# Its events once listen has ended: the values in their order.
watched() {
    kill $watcher 2>/dev/null
    wait $watcher 2>/dev/null
    sed 's/^/  | /' "$events"
    values=$(sed -n 's/^\tvalue: \([0-9]*\) .*/\1/p' "$events" | tr '\n' ' ' | sed 's/ $//')
    changes=$(sed -n 's/^[0-9.]*: event \([0-9]*\), .*/\1/p' "$events" | tail -n 1)
}
# On, then off: both seen, or the kernel's count of two changes where the
# first was merged into the second.
on_and_off() {
    [ "$changes" = 2 ] || return 1
    [ "$values" = "0 1 0" ] && ! grep -q Missed "$events" && return 0
    [ "$values" = "0 0" ] && [ "$(grep -c 'Missed 1 events' "$events")" -eq 1 ]
}
tuned() { [ "$rc" -eq 0 ] && grep -q "^channel: $1\$" "$TMPDIR/listen.out"; }
# listen SECONDS CHANNEL with the tool's tone playing and recorded around it.
listen() {
    "$tool" hw:Loopback,0,0 hw:Loopback,1,1 $(($1 + 3)) "$TMPDIR/heard.raw" >"$TMPDIR/tool.out" 2>&1 &
    local toolpid=$!
    label="the source plays" check wait_running pcm0p/sub0
    ctl listen "$2" --seconds "$1" >"$TMPDIR/listen.out" 2>"$TMPDIR/listen.err"
    rc=$?
    echo "  listen: exit $rc; $(tr '\n' ' ' <"$TMPDIR/listen.out") / $(tr '\n' ' ' <"$TMPDIR/listen.err")"
    wait $toolpid
    label="listen $2: exit 0, tuned" check tuned "$2"
    label="the sound heard through Rastel ($(grep '^heard:' "$TMPDIR/tool.out"))" check grep -q '^heard: ' "$TMPDIR/tool.out"
}

scenario "listen E5 with the card's mute off: v4l2-ctl sees it go on for the tune and off again"
label="v4l2-ctl watches the mute" check watch_mute off
listen 2 E5
watched
label="the mute 0 at the subscription, then on and off again: two changes ($values; the last event $changes)" check on_and_off
label="the mute off afterwards ($(mute))" check [ "$(mute)" = 0 ]

scenario "listen E11 with the card muted by v4l2-ctl first: left muted, never turned off"
v4l2-ctl -d "$video" --set-ctrl=mute=1
label="v4l2-ctl watches the mute" check watch_mute on
listen 2 E11
watched
label="the mute 1 at the subscription and no change after ($values; the last event $changes)" check \
    [ "$values" = 1 -a "$changes" = 0 ]
label="the mute still on afterwards ($(mute))" check [ "$(mute)" = 1 ]
summary
