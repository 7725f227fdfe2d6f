# Sourced: start_xvfb [SCREEN] starts an X server on a display it picks itself
# and sets xvfb (its process) and DISPLAY; stop_xvfb ends it.
# Xvfb says the display it took on a pipe (-displayfd): X servers listen on
# abstract sockets that every mount namespace on the machine shares, so lock
# files in our own /tmp cannot tell a free number from a taken one.
# -noreset: without it the server resets whenever its last client leaves, and
# a client that connects in that moment fails.
start_xvfb() {
    local fifo number=""
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || { echo "Xvfb did not start"; return 1; }
    export DISPLAY=":$number"
}
stop_xvfb() { [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; xvfb=""; return 0; }
