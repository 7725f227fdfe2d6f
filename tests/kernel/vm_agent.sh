#!/usr/bin/env bash
# Inside a serving machine (vm.sh --start): takes the scenarios the host puts
# in SHARE/queue, one at a time, and runs each in SHARE/jobs/NAME: its output
# in out, its exit code in rc. Each runs in pid, mount and network
# namespaces of its own (whatever it started ends with it; a /run and a
# loopback of its own), with a TMPDIR and HOME of its own, under its time
# limit; then the modules it loaded are removed, so that the next scenario
# loads vivid or i2c-stub afresh with its own parameters. A machine that
# cannot be made so again says so in that scenario, fails it, and leaves:
# the host boots a fresh one for the next.
#   vm_agent.sh SHARE
set -u
share=$1
# The modules loaded, newest first (as /proc/modules has them): each before
# the ones it uses.
modules() { cut -d' ' -f1 /proc/modules; }
baseline=$(modules | sort)
mkdir -p "$share/jobs"
cat /proc/uptime >"$share/ready"

# Removes what is loaded beyond the baseline; a module that a process just
# ended still holds is let go within a few seconds.
restore_modules() {
    local left removed="" until=$((SECONDS + 10))
    while :; do
        left=$(modules | grep -vxF -f <(echo "$baseline"))
        [ -z "$left" ] && break
        [ $SECONDS -le $until ] || break
        rmmod $left 2>/dev/null
        removed+=" $(comm -23 <(echo "$left" | sort) <(modules | sort) | tr '\n' ' ')"
        sleep 0.2
    done
    removed=$(echo $removed)
    [ -z "$removed" ] || echo "vm: removed the modules it loaded: $removed"
    [ -z "$left" ] && return 0
    echo "vm: the machine is not as it was: still loaded: $(grep -E "^($(echo $left | tr ' ' '|')) " /proc/modules | cut -d' ' -f1,3,4 | tr '\n' ';')"
    return 1
}

run() {  # run JOB
    local job=$1 limit rc
    limit=$(cat "$job/limit")
    mkdir -p "$job/tmp" "$job/run"
    chmod 700 "$job/run"
    # The namespace's first process, a shell, brings up the loopback, mounts
    # the scenario's /run and runs the scenario as its child (signals reach
    # a child as anywhere; the first process takes only those it handles).
    # When the first ends, the kernel ends whatever else is left in it.
    timeout --kill-after=10 "$limit" unshare --pid --fork --kill-child --mount-proc --net \
        /bin/bash -c '/bin/busybox ifconfig lo 127.0.0.1 up && mount -t tmpfs run /run || exit 1
            env -i PATH="$PATH" HOME="$1/tmp" TMPDIR="$1/tmp" XDG_RUNTIME_DIR="$1/run" LANG=C.UTF-8 /bin/bash "$1/run.sh"
            exit $?' \
        scenario "$job" >"$job/out" 2>&1 </dev/null
    rc=$?
    case $rc in
        124 | 137) echo "vm: the scenario ran out of its $limit s" >>"$job/out"; rc=1 ;;
    esac
    if ! restore_modules >>"$job/out" 2>&1; then
        echo "vm: this machine powers off; the next scenario gets a fresh one" >>"$job/out"
        [ "$rc" -eq 0 ] && rc=1
        echo "it could not be made clean after ${job##*/}" >"$share/leaving"
    fi
    # Idle (or leaving) before the host hears the end, so that the next
    # scenario finds the machine as it is.
    rm -f "$share/current"
    echo "$rc" >"$job/rc"
}

# The next scenario mostly comes at once: a look five times a second, and
# every two seconds once none has come for ten (each look costs the
# emulated machine a process).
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
    if [ $((SECONDS - idle_since)) -lt 10 ]; then sleep 0.2; else sleep 2; fi
done
[ -e "$share/stop" ] && echo "asked to power off" >"$share/leaving"
sync
