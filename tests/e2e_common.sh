# Sourced first by every shell test: failures said and counted, a work folder
# of the test's own, processes that end with the test, waits with a time
# limit, and free ports. E2E_KEEP=1 keeps the work folder (logs, outputs) for
# a look after a failure.
#
#   fail MESSAGE            the test cannot go on: said, and it ends with 1
#   miss MESSAGE            a failure the test goes on after (it ends with 1)
#   label=TEXT check CMD... CMD must succeed; TEXT names it if it does not
#   finish                  the counts, and the test's status
#   at_exit COMMAND-TEXT    more clean-up, run before the test's own (latest first)
#   spawn CMD...            CMD in the background, ended with the test; sets pid
#   stop PID                ends it now (TERM, then KILL after a while)
#   wait_for SECONDS CMD... until CMD succeeds; 1 if it never did in that time
#   wait_exit PID [SECONDS] PID's status once it has ended; 124 if it had to be ended
#   free_port               sets port to one free on loopback, new to this test
#   on_free_port LAUNCH OUT READY   a server started on a free port, see below
#
# spawn, stop, free_port and on_free_port keep their state in the test's own
# shell: called in a command substitution they would forget it.
set -u
test_name=${0##*/}
test_name=${test_name%.sh}
failures=0 passed=0

fail() {
    echo "FAIL: $test_name: $*" >&2
    exit 1
}
miss() {
    echo "FAIL: $test_name: $*" >&2
    failures=$((failures + 1))
    # A test may say more at each failure, a log's end for instance.
    [ "$(type -t on_failure)" != function ] || on_failure >&2
    return 0
}
check() {
    if "$@"; then passed=$((passed + 1)); else miss "${label:-$*}"; fi
    return 0
}
# not COMMAND...: for check, which runs a command, not a pipeline.
not() { ! "$@"; }
finish() {
    echo "$test_name: $passed passed, $failures failed"
    [ "$failures" -eq 0 ] || exit 1
    exit 0
}

# --- the end: the test's own clean-up, its processes, its folder ----------
exit_actions=()
at_exit() { exit_actions+=("$1"); }
run_exit_actions() {
    local rc=$? i
    trap - EXIT
    for ((i = ${#exit_actions[@]} - 1; i >= 0; i--)); do eval "${exit_actions[i]}"; done
    # A failure said is never an exit status of 0, whichever way the test ended.
    [ "$rc" -ne 0 ] || [ "$failures" -eq 0 ] || rc=1
    exit "$rc"
}
trap run_exit_actions EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

work=$(mktemp -d "${TMPDIR:-/tmp}/rastel-$test_name.XXXXXX") || fail "no work folder in ${TMPDIR:-/tmp}"
remove_work() {
    cd / || return
    [ -z "${E2E_KEEP:-}" ] || { echo "kept: $work" >&2; return; }
    # A folder the test made unwritable, to see a program refused there.
    rm -rf "$work" 2>/dev/null || { chmod -R u+rwX "$work"; rm -rf "$work"; }
}
at_exit remove_work
# A runtime folder of the test's own, where the simulated tuner keeps its
# tuning between processes (as a real one keeps it) and buses put their
# sockets: nothing of them outlives the test, and no test finds another's.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# --- processes --------------------------------------------------------------
# Each process spawn started, as "PID START-TIME session", and each one
# adopted, as "PID START-TIME alone": the kernel's start time tells it from a
# later process given the same number once it has gone.
spawned=()
pid=
proc_field() {  # proc_field PID N: field N of /proc/PID/stat (N >= 3, past the name)
    local line
    read -r line 2>/dev/null <"/proc/$1/stat" || return 1
    line=${line##*) }
    local -a f=($line)
    echo "${f[$2 - 3]}"
}
# Started in a session of its own, so that what it starts in turn (weston's
# clients, a bus's services) ends with it.
spawn() {
    setsid "$@" &
    pid=$!
    spawned+=("$pid $(proc_field "$pid" 22) session")
}
# A process this shell started some other way (a coprocess), ended with the test.
adopt() { spawned+=("$1 $(proc_field "$1" 22) alone"); }
# The live processes of the sessions given, one a line.
session_members() {
    ps -o pid=,stat= -s "$(IFS=,; echo "$*")" 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }'
}
# What is left of them: the sessions whose leader is still the process
# started, or has gone but left others behind (the number stays theirs while
# they live), and the adopted processes still running.
leftovers() {
    local entry p start kind now
    local -a sessions=()
    for entry in "${spawned[@]}"; do
        read -r p start kind <<<"$entry"
        if now=$(proc_field "$p" 22); then
            [ "$now" = "$start" ] || continue
            [ "$(proc_field "$p" 3)" = Z ] && continue
            [ "$kind" = session ] && sessions+=("$p") || echo "$p"
        elif [ "$kind" = session ]; then
            sessions+=("$p")
        fi
    done
    [ ${#sessions[@]} -eq 0 ] || session_members "${sessions[@]}"
}
end_processes() {
    local -a left entry
    left=($(leftovers))
    [ ${#left[@]} -gt 0 ] || return 0
    kill -TERM "${left[@]}" 2>/dev/null
    # A sanitized build takes its time over its end.
    wait_for 20 not leftovers_running
    left=($(leftovers))
    if [ ${#left[@]} -gt 0 ]; then
        echo "$test_name: still running after SIGTERM, killed: $(ps -o pid=,args= -p "$(IFS=,; echo "${left[*]}")" | tr '\n' ';')" >&2
        kill -KILL "${left[@]}" 2>/dev/null
    fi
    # Reaped, so that none is said to have been killed after the test's end.
    for entry in "${spawned[@]}"; do wait "${entry%% *}" 2>/dev/null; done
    return 0
}
leftovers_running() { [ -n "$(leftovers)" ]; }
at_exit end_processes

# Runs while this shell's own child has this number and has not ended.
running() { [ "$(proc_field "$1" 4)" = "$$" ] && [ "$(proc_field "$1" 3)" != Z ]; }
wait_exit() {
    if wait_for "${2:-20}" not running "$1"; then wait "$1"; return; fi
    echo "$test_name: process $1 still running after ${2:-20} s: ended" >&2
    # A test may say where it was stuck before it goes.
    [ "$(type -t on_stuck)" != function ] || on_stuck "$1" >&2
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 124
}
stop() {
    [ -n "${1:-}" ] || return 0
    running "$1" || { wait "$1" 2>/dev/null; return 0; }
    kill -TERM "$1" 2>/dev/null
    wait_exit "$1" >/dev/null 2>&1
    return 0
}

# --- waiting ---------------------------------------------------------------
# The clock in microseconds, whatever the locale writes between its parts.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }
wait_for() {
    local limit=$1 end
    shift
    end=$(( $(now_us) + limit * 1000000 ))
    until "$@"; do
        [ "$(now_us)" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# --- ports -----------------------------------------------------------------
# Ports no TCP socket of this machine holds on 127.0.0.1 or ::1, read from the
# kernel's tables (a look by connecting would wake whoever listens), below
# the range the kernel gives outgoing connections, and each given once: two
# servers of one test are never told the same.
ports_had=()
free_port() {
    local p
    for p in $(shuf -i 20000-32767 -n 50); do
        [[ " ${ports_had[*]} " == *" $p "* ]] && continue
        awk -v p="$(printf '%04X' "$p")" 'FNR > 1 { split($2, a, ":"); if (a[2] == p) found = 1 } END { exit found }' \
            /proc/net/tcp /proc/net/tcp6 2>/dev/null || continue
        ports_had+=("$p")
        port=$p
        return 0
    done
    echo "$test_name: no free port" >&2
    return 1
}
# on_free_port LAUNCH OUT READY: sets port to a free one and calls the
# function LAUNCH, which starts a server there with spawn, its output in OUT;
# returns once OUT has a line matching READY (a grep pattern, PORT in it
# standing for the port). The port may be taken between the look and the
# bind: then the server says the address is in use (and is ended if it
# runs on without it), and another port is tried, five in all. Returns 1,
# saying why, if the server ended otherwise or did not get ready in a minute.
on_free_port() {
    local launch=$1 out=$2 ready try
    for try in 1 2 3 4 5; do
        free_port || return 1
        "$launch" || return 1
        ready=${3//PORT/$port}
        if wait_for 60 port_settled "$out" "$ready" "$pid"; then
            grep -q -- "$ready" "$out" && return 0
            grep -q 'in use' "$out" && { stop "$pid"; continue; }
            echo "$test_name: the server on $port ended: $(tail -n 5 "$out")" >&2
            return 1
        fi
        echo "$test_name: the server was not ready on $port after 60 s: $(tail -n 5 "$out")" >&2
        return 1
    done
    echo "$test_name: every port tried was taken" >&2
    return 1
}
port_settled() {  # port_settled OUT READY PID: ready, refused the port, or ended
    grep -q -- "$2" "$1" 2>/dev/null || grep -q 'in use' "$1" 2>/dev/null || ! running "$3"
}
