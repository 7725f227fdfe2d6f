# What the kernel tests share, inside the virtual machine (tests/kernel/vm.sh):
# checks and their count, timing, the real rastel on Qt's offscreen platform
# with its remote control, and Hamlib's rigctl against it. The caller sets
# rastel (the program) and bin (the build's bin folder) first.
failures=0 passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { if "$@"; then passed=$((passed + 1)); else fail "${label:-check}"; fi; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
test_started=$(now)
scenario() { echo "== $* (at $(since "$test_started") s)"; }
summary() {
    echo "$(basename "$0"): $(since "$test_started") s"
    echo "$passed passed, $failures failed"
    [ "$failures" -eq 0 ]
}

port=4532
# Starts rastel with this ativideo.ini text and remote control on $port;
# waits until it listens. Sets pid; its output goes to $TMPDIR/NAME.out.
# The node vivid names vivid-000-KIND (vid-cap, vid-out, vbi-cap ...), by
# the name it gives it in sysfs: the numbers depend on what else is loaded.
vivid_node() {
    local n
    for n in /sys/class/video4linux/*; do [ "$(cat "$n/name")" = "vivid-000-$1" ] && echo "/dev/${n##*/}"; done
}
# snd-aloop's card as the sound scenarios play through it: two substreams a
# device, a source and its recording beside Rastel's capture and playback.
loopback_card() {
    modprobe snd-aloop pcm_substreams=2 || { echo "FAIL: modprobe snd-aloop"; exit 1; }
    for _ in $(seq 50); do [ -e /proc/asound/Loopback ] && break; sleep 0.1; done
    label="snd-aloop's card ($(tr -s ' \n' ' ' </proc/asound/cards))" check [ -e /proc/asound/Loopback ]
}
# A PCM of the loopback card (pcm0p/sub0 ...) runs.
running() { grep -q RUNNING "/proc/asound/Loopback/$1/status" 2>/dev/null; }
wait_running() { for _ in $(seq 100); do running "$1" && return 0; sleep 0.05; done; return 1; }
start_rastel() {  # start_rastel NAME CONFIG-TEXT
    local name=$1 t0
    t0=$(now)
    mkdir -p "$TMPDIR/$name"
    printf '%s\n[RemoteControl]\nListen=127.0.0.1:%s\n' "$2" "$port" >"$TMPDIR/$name/ativideo.ini"
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$TMPDIR/$name" XDG_CONFIG_DIRS="$TMPDIR/none" \
        "$rastel" >"$TMPDIR/$name.out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        grep -q "listening on 127.0.0.1:$port" "$TMPDIR/$name.out" 2>/dev/null && {
            echo "  rastel up in $(since "$t0") s"; return 0; }
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    echo "  rastel did not come up:"; cat "$TMPDIR/$name.out"
    return 1
}
stop_rastel() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
rig() { timeout 60 rigctl -m 2 -r "127.0.0.1:$port" "$@" 2>/dev/null; }
# Sends lines over a socket of our own and prints the first N answer lines.
raw() {  # raw N LINES
    local n=$1 line
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf '%b' "$2" >&3
    for _ in $(seq "$n"); do IFS= read -r -t 600 line <&3 || break; printf '%s\n' "$line"; done
    exec 3<&- 3>&-
}
