# What the end-to-end scripts on an X display share, beside e2e_common.sh:
# waiting for windows and log lines, keys and clicks, and starting rastel
# with a configuration of its own. The caller sets rastel and version first.
. "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "needs an X display and xdotool"; exit 77
fi
export QT_QPA_PLATFORM=xcb
# At each failure, the end of what each program said, under its file's name.
on_failure() {
    local f
    for f in "$work"/*.out; do
        [ -s "$f" ] || continue
        echo "--- ${f##*/}:"
        tail -n 5 "$f"
    done
    [ -n "${pid:-}" ] || return 0
    if running "$pid"; then on_stuck "$pid"; else echo "--- $pid: ended ($(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null || echo gone))"; fi
}
# A program that did not end, or whose window did not come: where each of its
# threads waits, and the windows it has, shown or not.
on_stuck() {
    local t
    [ -d "/proc/$1/task" ] || return 0
    echo "--- $1: $(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)"
    for t in /proc/"$1"/task/*; do
        echo "  thread ${t##*/} $(cat "$t/comm" 2>/dev/null): $(cut -d' ' -f3 "$t/stat" 2>/dev/null) $(cat "$t/wchan" 2>/dev/null)"
    done
    for t in $(xdotool search --pid "$1" 2>/dev/null); do
        echo "  window $t '$(xdotool getwindowname "$t" 2>/dev/null)' $(xwininfo -id "$t" 2>/dev/null | grep -o 'Map State: .*')"
    done
    echo "  focus: $(xdotool getwindowfocus 2>/dev/null)"
    ! command -v gdb >/dev/null || timeout 30 gdb -p "$1" -batch -ex 'thread apply all bt 40' 2>/dev/null | grep -E '^(#|Thread)'
}
# Scenarios, each passed when none of its checks failed: "scenario TEXT"
# starts one, "scenarios_summary" ends the last and prints the counts.
scenarios_passed=0 scenarios_failed=0 scenario_failures=-1
end_scenario() {
    [ "$scenario_failures" -ge 0 ] || return 0
    if [ "$failures" -eq "$scenario_failures" ]; then scenarios_passed=$((scenarios_passed + 1));
    else scenarios_failed=$((scenarios_failed + 1)); fi
    scenario_failures=-1
}
scenario() { end_scenario; echo "== $*"; scenario_failures=$failures; }
scenarios_summary() { end_scenario; echo "scenarios: $scenarios_passed passed, $scenarios_failed failed"; }

# Waits for a top-level window with this exact title; prints its id.
wait_window() { wait_for 20 window_now "$1"; }
window_now() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && echo "$id"
}
# Any window with this exact title, shown or not.
window_anywhere() { xdotool search --name "^$1\$" >/dev/null 2>&1; }
# Waits until the simulator's log has at least N lines matching a pattern.
wait_log() { wait_for 10 log_has "$@"; }  # wait_log FILE PATTERN N
log_has() { [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "$3" ]; }
# Waits until no visible window has this exact title any more.
wait_gone() { wait_for 10 not window_now "$1"; }
# Menus, open lists and tool tips of the program now showing: its visible
# windows that the window manager is not to handle (override-redirect).
popups() {
    local n=0 w
    for w in $(xdotool search --onlyvisible --classname rastel 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && n=$((n + 1))
    done
    echo "$n"
}
wait_popups() { wait_for 10 popups_are "$1"; }  # wait_popups N
popups_are() { [ "$(popups)" -eq "$1" ]; }
press() { xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key --clearmodifiers "$2"; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }  # click WINDOW X Y, in the window's pixels
# Closes the error box now showing, with Return as a user would.
close_box() {
    local box
    box=$(wait_window "Error") || { miss "$1: no error box"; return 1; }
    press "$box" Return
    wait_gone "Error" || { miss "$1: the box stayed"; return 1; }
}
# Closes the error box with Return and, in the same xdotool command, presses
# a key in WINDOW or clicks there: the program reads the two one after the
# other, within the second after a box in which it makes no transfer of its
# own, however long a loaded machine takes to start the next command.
close_box_then() {  # close_box_then WHAT WINDOW key KEY | close_box_then WHAT WINDOW click X Y
    local box
    box=$(wait_window "Error") || { miss "$1: no error box"; return 1; }
    local -a then
    if [ "$3" = key ]; then then=(key --clearmodifiers "$4"); else then=(mousemove --window "$2" "$4" "$5" click 1); fi
    xdotool windowfocus --sync "$box" key --clearmodifiers Return windowfocus --sync "$2" "${then[@]}" 2>/dev/null
    wait_gone "Error" || { miss "$1: the box stayed"; return 1; }
}
messages() { grep -c '^W C0 \[.. .. .. ..\]' "$1"; }  # programming messages in a log
start() {  # [preload=LIB] start NAME CONFIG-TEXT ARGS... : runs rastel with its own config folder; sets pid
    local name=$1 config=$2; shift 2
    mkdir -p "$work/$name"
    # Always a file of our own, found first: none of the machine's counts.
    printf '%s\n' "$config" >"$work/$name/ativideo.ini"
    # preload=LIBRARY goes into rastel alone, not into the commands around it.
    local -a preloaded=()
    [ -n "${preload:-}" ] && preloaded=(env "LD_PRELOAD=$preload")
    XDG_CONFIG_HOME="$work/$name" XDG_CONFIG_DIRS="$work/none" RASTEL_SIM_LOG="$work/$name.log" \
        LANG=en_GB.UTF-8 spawn "${preloaded[@]}" "$rastel" "$@" >"$work/$name.out" 2>&1
}
sim_config='[I2CBusDriver]
I2C=librastel-sim.so'
main_title="FI1216 tuner for ATI-TV  v$version"
