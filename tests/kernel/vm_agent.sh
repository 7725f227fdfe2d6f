#!/usr/bin/env bash
# Inside a serving machine (vm.sh --start): takes the scenarios the host puts
# in SHARE/queue, one at a time, and runs each in SHARE/jobs/NAME: its
# command in command (cwd and args), its output in out, its exit code in rc.
# Each runs in pid, mount and network namespaces of its own (whatever it
# started ends with it; a /run and a loopback of its own), with a TMPDIR and
# HOME of its own, under its time limit; then the modules it loaded are
# removed, so that the next scenario loads vivid or i2c-stub afresh with its
# own parameters. A machine that cannot be made so again says so in that
# scenario, fails it, and leaves: the host boots a fresh one for the next.
#   vm_agent.sh SHARE
set -u
share=$1
# Each process costs the emulated machine some 0.3 s, so what runs between
# two scenarios uses the shell's own commands where it can.
#
# The modules loaded, newest first (as /proc/modules has them, each before
# the ones it uses), into loaded.
read_modules() {
    local name rest
    loaded=()
    while read -r name rest; do loaded+=("$name"); done </proc/modules
}
declare -A baseline
read_modules
for m in "${loaded[@]}"; do baseline[$m]=1; done
# The ones loaded since, into left.
new_modules() {
    local m
    read_modules
    left=()
    for m in "${loaded[@]}"; do [ -n "${baseline[$m]:-}" ] || left+=("$m"); done
}
mkdir -p "$share/jobs"
: >"$share/current"
read -r up _ </proc/uptime
echo "$up" >"$share/ready"

# Removes what is loaded beyond the baseline; a module that a process just
# ended still holds is let go within a few seconds.
restore_modules() {
    local removed=() before m until=$((SECONDS + 10))
    new_modules
    while [ ${#left[@]} -gt 0 ] && [ $SECONDS -le $until ]; do
        before=" ${left[*]} "
        rmmod "${left[@]}" 2>/dev/null
        new_modules
        for m in $before; do [[ " ${left[*]} " == *" $m "* ]] || removed+=("$m"); done
        [ ${#left[@]} -eq 0 ] || sleep 0.2
    done
    [ ${#removed[@]} -eq 0 ] || echo "vm: removed the modules it loaded: ${removed[*]}"
    [ ${#left[@]} -eq 0 ] && return 0
    echo "vm: the machine is not as it was: still loaded: $(grep -E "^($(IFS='|'; echo "${left[*]}")) " /proc/modules | cut -d' ' -f1,3,4 | tr '\n' ';')"
    return 1
}

run() {  # run JOB: JOB/command sets cwd and args; JOB/tmp and JOB/run are there
    local job=$1 limit rc started=$SECONDS
    read -r limit <"$job/limit"
    # The namespace's first process, a shell, brings up the loopback, mounts
    # the scenario's /run and runs the scenario as its child (signals reach
    # a child as anywhere; the first process takes only those it handles).
    # When the first ends, the kernel ends whatever else is left in it.
    timeout --kill-after=10 "$limit" unshare --pid --fork --kill-child --mount-proc --net \
        /bin/bash -c '/bin/busybox ifconfig lo 127.0.0.1 up && mount -t tmpfs run /run && . "$1/command" && cd "$cwd" || exit 1
            env -i PATH="$PATH" HOME="$1/tmp" TMPDIR="$1/tmp" XDG_RUNTIME_DIR="$1/run" LANG=C.UTF-8 /bin/bash "${args[@]}"
            exit $?' \
        scenario "$job" >"$job/out" 2>&1 </dev/null
    rc=$?
    if [ $((SECONDS - started)) -ge "$limit" ] && { [ $rc -eq 124 ] || [ $rc -eq 137 ]; }; then
        echo "vm: the scenario ran out of its $limit s" >>"$job/out"
        rc=1
    fi
    if ! restore_modules >>"$job/out" 2>&1; then
        echo "vm: this machine powers off; the next scenario gets a fresh one" >>"$job/out"
        [ "$rc" -eq 0 ] && rc=1
        echo "it could not be made clean after ${job##*/}" >"$share/leaving"
    fi
    # Idle (or leaving) before the host hears the end, so that the next
    # scenario finds the machine as it is.
    : >"$share/current"
    echo "$rc" >"$job/rc"
}

# The next scenario mostly comes at once: a look ten times a second, and
# every two seconds once none has come for ten. The wait is a read that
# times out on a pipe nobody writes: no process for it.
mkfifo /run/rastel-agent-wait
exec {wait}<>/run/rastel-agent-wait
idle_since=$SECONDS
while [ ! -e "$share/stop" ] && [ ! -e "$share/leaving" ]; do
    for queued in "$share"/queue/*; do
        [ -e "$queued" ] || continue
        job="$share/jobs/${queued##*/}"
        mv "$queued" "$job"
        echo "${job##*/}" >"$share/current"
        run "$job"
        idle_since=$SECONDS
        continue 2
    done
    if [ $((SECONDS - idle_since)) -lt 10 ]; then pause=0.1; else pause=2; fi
    read -r -t $pause -u "$wait" _
done
[ -e "$share/stop" ] && echo "asked to power off" >"$share/leaving"
sync
