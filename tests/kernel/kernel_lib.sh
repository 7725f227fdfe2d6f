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
