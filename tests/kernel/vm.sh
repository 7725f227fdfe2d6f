#!/usr/bin/env bash
# Runs tests inside Debian's own kernel: boots linux-image-amd64 in QEMU
# (TCG, or KVM where VM_ACCEL=kvm asks for it) with a busybox initramfs that
# mounts this machine's root file system read-only over virtio-9p and a
# writable share for results, then runs test scripts there as root. No
# network device, no disk image: everything comes from Debian packages
# (scripts/install-deps.sh). 77 (skipped, with the reason) where this machine
# cannot run QEMU at all.
#
# One machine for many scenarios, each its own test:
#   vm.sh --start DIR   boots a machine that serves scenarios from DIR, and
#                       returns once it is ready
#   vm.sh --run DIR [--timeout SECONDS] SCRIPT [ARGUMENTS...]
#                       runs one scenario in it, and exits with its code;
#                       boots a machine first when none serves (the last one
#                       ended, or could not be made clean)
#   vm.sh --stop DIR    powers it off
# Each scenario runs in pid, mount and network namespaces of its own, so
# whatever it started ends with it and it has a /run and a loopback of its
# own, with its own TMPDIR and HOME and its own time limit; after it, every
# module it loaded is removed, so the next finds vivid and i2c-stub unloaded.
# A machine that cannot be made clean again powers off; one that nobody has
# asked anything of for 10 minutes (ctest interrupted) too.
#
# One machine for one test:
#   vm.sh [--timeout SECONDS] SCRIPT [ARGUMENTS...]
#   vm.sh --systemd ...: systemd boots as init, over a writable overlay
#   (tmpfs) on the read-only root, and runs the test as a unit; only a fixed
#   set of units, whatever this machine has installed. When the test has not
#   started 60 s after systemd did, the console shows the jobs the boot waits
#   for and the machine powers off (exit 1).
#
#   VM_KEEP=FOLDER: what a test leaves in $TMPDIR/keep is copied there
set -u
limit=900
init=busybox
mode=once dir=""
# With systemd, the seconds from its start to the test's: a boot that has not
# got there by then has stalled, and says on what.
boot_limit=60
# A serving machine, from QEMU's start to its first question: 12-20 s on
# two busy cores with TCG.
ready_limit=240
# Nobody has asked anything of a serving machine for this long: it is left
# over, and powers off.
idle_limit=600
# A scenario that has not ended this long after its limit (the machine
# itself is stuck): the machine is stopped.
grace=60
while :; do
    case "${1:-}" in
        --timeout) limit=$2; shift 2 ;;
        --systemd) init=systemd; shift ;;
        --start | --run | --stop | --serve) mode=${1#--} dir=$2; shift 2 ;;
        *) break ;;
    esac
done
here=$(dirname "$(realpath "$0")")
# The machine sees the share where the host has it: an absolute path.
[ -z "$dir" ] || { mkdir -p "$dir" && dir=$(realpath "$dir"); }

skip() { echo "SKIP: $*"; exit 77; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# What the machine is made of; a skip where this machine cannot have it.
find_machine() {
    qemu=$(command -v qemu-system-x86_64) || skip "no qemu-system-x86_64 (Debian package qemu-system-x86)"
    busybox=/bin/busybox
    [ -x "$busybox" ] && "$busybox" --list 2>/dev/null | grep -qx insmod || skip "no static busybox (Debian package busybox-static)"
    kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1)
    [ -n "$kernel" ] || skip "no kernel in /boot (Debian package linux-image-amd64)"
    release=${kernel#/boot/vmlinuz-}
    [ -d "/lib/modules/$release" ] || skip "no modules for $release"
    [ -r "$kernel" ] || skip "$kernel is not readable"
}

# The modules the initramfs needs for the root file system, dependencies
# first, from modinfo.
add_module() {
    local m=$1 dep done
    for done in "${order[@]}"; do [ "$done" = "$m" ] && return; done
    for dep in $(modinfo -k "$release" -F depends "$m" 2>/dev/null | tr ',' ' '); do add_module "$dep"; done
    cp "$(modinfo -k "$release" -n "$m")" "$work/initramfs/modules/$m.ko" || skip "module $m missing"
    order+=("$m")
}

# make_initramfs WORK: WORK/initramfs.cpio, with busybox and its init.
make_initramfs() {
    work=$1 order=()
    rm -rf "$work/initramfs"
    mkdir -p "$work/initramfs"/{bin,modules,proc,sys,dev,root}
    for m in virtio_pci 9pnet_virtio 9p overlay; do add_module "$m"; done
    printf '%s\n' "${order[@]}" >"$work/initramfs/modules/order"
    cp "$busybox" "$work/initramfs/bin/busybox"
    cat >"$work/initramfs/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do insmod "/modules/$m.ko" 2>/dev/null; done
opts=trans=virtio,version=9p2000.L,msize=512000
if grep -q 'rastel.init=systemd' /proc/cmdline; then
    # The machine's root read-only below, a tmpfs above: systemd may write
    # its /etc and /var, and nothing reaches the host.
    mkdir -p /lower /upper /newroot
    mount -t 9p -o "$opts,ro,cache=loose" root /lower || { echo "vm: cannot mount the root share"; poweroff -f; }
    mount -t tmpfs upper /upper
    mkdir -p /upper/data /upper/work
    mount -t overlay overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work /newroot ||
        { echo "vm: cannot mount the overlay"; poweroff -f; }
    mkdir -p "/newroot$RESULTS"
    mount -t 9p -o "$opts" results "/newroot$RESULTS"
    mkdir -p "/newroot$RESULTS/tmp"
    # A machine of its own, the same whatever the host has: an id of its
    # own, and no container marker from the host's root (systemd would take
    # itself for a container, read its options from argv instead of the
    # kernel's command line and start other units).
    tr -d - </proc/sys/kernel/random/uuid >/newroot/etc/machine-id
    rm -f /newroot/.dockerenv /newroot/.containerenv
    # A fixed set of units: journald, the targets the test and the service
    # are ordered against, the way down, and the test's own. Every other
    # unit and generator this host happens to have is masked, so the boot
    # neither waits on the host's disks, getty or daemons nor walks its files
    # over the share. rastel-remote* is the test's to install.
    units=/newroot/etc/systemd/system
    keep=$(echo basic.target sysinit.target sockets.target paths.target timers.target slices.target shutdown.target \
        final.target umount.target poweroff.target systemd-poweroff.service systemd-journald.service \
        systemd-journald.socket systemd-journald-dev-log.socket systemd-journald-audit.socket)
    for f in /newroot/lib/systemd/system/* /newroot/usr/lib/systemd/system/* /newroot/usr/local/lib/systemd/system/* \
        /newroot/etc/systemd/system/*; do
        name=${f##*/}
        [ -d "$f" ] && [ ! -L "$f" ] && continue
        case " $keep " in *" $name "*) continue ;; esac
        case "$name" in '*' | rastel-remote*) continue ;; esac
        ln -sfn /dev/null "$units/$name"
    done
    mkdir -p /newroot/etc/systemd/system-generators
    for f in /newroot/lib/systemd/system-generators/* /newroot/usr/lib/systemd/system-generators/* \
        /newroot/usr/local/lib/systemd/system-generators/*; do
        [ -e "$f" ] && ln -sfn /dev/null "/newroot/etc/systemd/system-generators/${f##*/}"
    done
    cat >"$units/rastel-vm.target" <<UNIT
[Unit]
Description=The test, and nothing else
Requires=basic.target rastel-vm-test.service
Wants=rastel-vm-watch.service
After=basic.target rastel-vm-test.service
AllowIsolate=yes
UNIT
    ln -sfn rastel-vm.target "$units/default.target"
    cat >"$units/rastel-vm-test.service" <<UNIT
[Unit]
Description=The kernel test in its machine
After=basic.target
[Service]
Type=oneshot
Environment=HOME=$RESULTS/tmp TMPDIR=$RESULTS/tmp LANG=C.UTF-8 RESULTS=$RESULTS
ExecStart=/bin/sh -c 'cat /proc/uptime >$RESULTS/started; /bin/bash $RESULTS/run.sh; echo \$? >$RESULTS/rc; sync; systemctl poweroff --force'
StandardOutput=tty
StandardError=tty
TTYPath=/dev/ttyS0
UNIT
    # Should the test not start, what the boot waits for, on the console,
    # and an end within the minute.
    cat >"$units/rastel-vm-watch.service" <<UNIT
[Unit]
Description=What the boot waits for, should the test not start
DefaultDependencies=no
[Service]
ExecStart=/bin/sh /etc/rastel-vm-watch $BOOT_LIMIT
UNIT
    cat >/newroot/etc/rastel-vm-watch <<WATCH
# The machine's own clock, from systemd's start.
began=\$(cut -d. -f1 $RESULTS/switched)
until [ -e $RESULTS/started ]; do
    [ \$((\$(cut -d. -f1 /proc/uptime) - began)) -ge \$1 ] && break
    sleep 1
done
[ -e $RESULTS/started ] && exit 0
# The console only now: while a unit holds it, systemd keeps its own status
# lines (which job the boot waits for) off it.
exec >/dev/ttyS0 2>&1
echo "vm: systemd has not started the test after \$1 s; its jobs:"
systemctl list-jobs --no-pager --full 2>&1 | sed 's/^/vm:   /'
echo "vm: failed units: \$(systemctl list-units --failed --no-legend --plain 2>&1 | tr '\n' ' ')"
echo "\$1" >$RESULTS/stalled
sync
systemctl poweroff --force --force
WATCH
    cat /proc/uptime >"/newroot$RESULTS/switched"
    echo "vm: switching to systemd"
    exec switch_root /newroot /lib/systemd/systemd
fi
mount -t 9p -o "$opts,ro,cache=loose" root /root || { echo "vm: cannot mount the root share"; poweroff -f; }
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
# What udev would make: bash's process substitution reads /dev/fd/N.
ln -sfn /proc/self/fd /root/dev/fd
mount -t tmpfs run /root/run
mount -t 9p -o "$opts" results "/root$RESULTS"
mkdir -p "/root$RESULTS/tmp" "/root$RESULTS/run"
chmod 700 "/root$RESULTS/run"
ifconfig lo 127.0.0.1 up
read -r up _ </proc/uptime
echo "vm: ready after $up s of the kernel's time"
chroot /root /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$RESULTS/tmp" TMPDIR="$RESULTS/tmp" XDG_RUNTIME_DIR="$RESULTS/run" LANG=C.UTF-8 \
    /bin/bash "$RESULTS/run.sh"
echo $? >"/root$RESULTS/rc"
sync
poweroff -f
INIT
    chmod +x "$work/initramfs/init"
    (cd "$work/initramfs" && find . | "$busybox" cpio -o -H newc 2>/dev/null) >"$work/initramfs.cpio" ||
        skip "cannot pack the initramfs"
}

# qemu_args WORK SHARE: the machine's command line, its console on standard
# output. TCG: it runs wherever QEMU does.
accel=${VM_ACCEL:-tcg}
qemu_args() {
    local append="console=ttyS0 quiet loglevel=3 panic=-1 RESULTS=$2"
    [ $init = systemd ] && append+=" rastel.init=systemd systemd.show_status=yes BOOT_LIMIT=$boot_limit"
    machine=("$qemu" -accel "$accel" -cpu max -smp 2 -m 2048
        -kernel "$kernel" -initrd "$1/initramfs.cpio" -append "$append"
        -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap"
        -virtfs "local,path=$2,mount_tag=results,security_model=none"
        -nic none -no-reboot -display none -monitor none -serial stdio)
}

# run_sh FILE SCRIPT ARGUMENTS...: the command the machine runs, from here.
run_sh() {
    local file=$1; shift
    { printf 'cd %q\n' "$PWD"; printf 'exec'; printf ' %q' /bin/bash "$@"; printf '\n'; } >"$file"
}

# --- a serving machine -------------------------------------------------------
# DIR/share is the machine's results share, made anew at each boot: the
# agent (vm_agent.sh) takes jobs from share/queue, runs each in
# share/jobs/NAME (out, rc), and says share/ready once it takes them.
# DIR/serving holds the pid of the process that watches QEMU (--serve).
server_pid() {
    local pid
    pid=$(cat "$dir/serving" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && grep -qa -- "--serve" "/proc/$pid/cmdline" 2>/dev/null && echo "$pid"
}
# Powers the machine off: asked first when it is idle, then stopped.
stop_machine() {
    local pid
    pid=$(server_pid) || return 0
    if [ -d "$dir/share" ] && [ ! -s "$dir/share/current" ]; then
        : >"$dir/share/stop"
        for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
        echo "vm: the machine did not power off when asked; stopped"
    fi
    kill "$pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
}
# Boots a serving machine and waits until it is ready; prints why not.
boot_machine() {
    find_machine
    stop_machine
    rm -rf "$dir/share" "$dir/console" "$dir/ended"
    mkdir -p "$dir/share/queue" "$dir/share/jobs"
    make_initramfs "$dir"
    run_sh "$dir/share/run.sh" "$here/vm_agent.sh" "$dir/share"
    : >"$dir/asked"
    echo "vm: $release on QEMU ($accel), 2 processors, serving scenarios from $dir"
    local t0 pid
    t0=$(now)
    # Apart from the caller (ctest waits for whatever holds its pipes).
    VM_ACCEL=$accel setsid bash "$0" --serve "$dir" </dev/null >"$dir/console" 2>&1 9>&- &
    echo $! >"$dir/serving"
    pid=$!
    for _ in $(seq $((ready_limit * 5))); do
        [ -e "$dir/share/ready" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ ! -e "$dir/share/ready" ]; then
        sed 's/^/  | /' "$dir/console"
        if kill -0 "$pid" 2>/dev/null; then
            echo "vm: the machine was not ready after $ready_limit s; stopped"
            kill "$pid"
        else
            echo "vm: the machine ended before it was ready ($(cat "$dir/ended" 2>/dev/null || echo "QEMU's exit unknown"))"
        fi
        return 1
    fi
    echo "vm: ready after $(since "$t0") s ($(grep -o 'ready after [0-9.]* s' "$dir/console" | grep -o '[0-9.]* s') of them the kernel's)"
}

# --serve: QEMU for the machine in DIR, until it powers off or is left idle.
if [ "$mode" = serve ]; then
    find_machine
    qemu_args "$dir" "$dir/share"
    "${machine[@]}" </dev/null &
    vm=$!
    trap 'kill $vm 2>/dev/null' TERM INT
    while kill -0 $vm 2>/dev/null; do
        if [ $(( $(date +%s) - $(stat -c %Y "$dir/asked" 2>/dev/null || echo 0) )) -gt $idle_limit ]; then
            echo "vm: nobody has asked anything of the machine for $idle_limit s; powering it off"
            : >"$dir/share/stop"
            for _ in $(seq 30); do kill -0 $vm 2>/dev/null && sleep 1; done
            kill $vm 2>/dev/null
            break
        fi
        sleep 1
    done
    wait $vm
    echo "QEMU exit $?" >"$dir/ended"
    exit 0
fi

if [ "$mode" = start ]; then
    mkdir -p "$dir"
    exec 9>"$dir/lock"
    flock 9
    boot_machine || exit 1
    exit 0
fi

if [ "$mode" = stop ]; then
    mkdir -p "$dir"
    exec 9>"$dir/lock"
    flock 9
    pid=$(server_pid) || { echo "vm: no machine serves from $dir"; exit 0; }
    n=$(ls "$dir/share/jobs" 2>/dev/null | wc -l)
    stop_machine
    echo "vm: powered off after $n scenarios"
    exit 0
fi

# --run, and a busybox machine for one test: a scenario in a serving machine.
if [ "$mode" = once ] && [ $init = busybox ]; then
    dir=$(mktemp -d /tmp/rastel-vm.XXXXXX)
    trap 'stop_machine >/dev/null; rm -rf "$dir"' EXIT
fi
if [ "$mode" = run ] || [ $init = busybox ]; then
    script=$(realpath "$1"); shift
    name=$(basename "$script" .sh)
    mkdir -p "$dir"
    # One scenario at a time in a machine, whoever asks.
    exec 9>"$dir/lock"
    flock 9
    # Its output as it comes.
    show() {
        local size
        size=$(stat -c %s "$out" 2>/dev/null) || return 0
        [ "$size" -gt "$shown" ] || return 0
        tail -c +$((shown + 1)) "$out" | head -c $((size - shown))
        shown=$size
    }
    console_end() { tail -n 30 "$dir/console" | sed 's/^/  | /'; }
    for attempt in 1 2; do
        : >"$dir/asked"
        # A machine that serves, idle and clean: a job still running has
        # lost its caller (ctest ended it), and that machine is not the
        # next scenario's.
        why=""
        if ! server_pid >/dev/null || [ ! -e "$dir/share/ready" ]; then why="none serves from $dir"
        elif [ -e "$dir/share/leaving" ]; then why="the last one is leaving: $(cat "$dir/share/leaving")"
        elif [ -s "$dir/share/current" ]; then why="the one serving still runs $(cat "$dir/share/current"), whose caller has gone"
        fi
        if [ -n "$why" ]; then
            [ "$mode" = run ] && echo "vm: booting a machine: $why"
            boot_machine || exit 1
        fi
        pid=$(server_pid)
        job=$name
        for n in $(seq 2 99); do [ -e "$dir/share/jobs/$job" ] || [ -e "$dir/share/queue/$job" ] || break; job=$name.$n; done
        # The scenario's command, and its TMPDIR (also its HOME) and runtime
        # folder, made here: in the machine each process costs.
        staged="$dir/share/staged/$job"
        mkdir -p "$staged/tmp" "$staged/run"
        chmod 700 "$staged/run"
        { printf 'cwd=%q\n' "$PWD"; printf 'args=('; printf ' %q' "$script" "$@"; printf ' )\n'; } >"$staged/command"
        echo "$limit" >"$staged/limit"
        mv "$staged" "$dir/share/queue/$job"
        echo "vm: $name in the machine, at most $limit s"
        t0=$(now)
        out="$dir/share/jobs/$job/out" shown=0 ended="" deadline=$((SECONDS + limit + grace))
        # Twice a second, with little more than the shell's own commands:
        # the machine needs the cores.
        while [ ! -e "$dir/share/jobs/$job/rc" ]; do
            show
            : >"$dir/asked"
            if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
            if [ $SECONDS -gt $deadline ]; then
                show
                echo "vm: $name has not ended $grace s after its $limit s: the machine is stuck; stopped. Its console's end:"
                console_end
                kill "$pid"
                exit 1
            fi
            sleep 0.5
        done
        [ -z "$ended" ] && break
        # The machine left before it took the scenario (it had been idle
        # for too long): another takes it.
        if [ -e "$dir/share/queue/$job" ] && [ $attempt -eq 1 ]; then
            echo "vm: the machine ended before it took $name ($(cat "$dir/share/leaving" 2>/dev/null)); once more"
            rm -rf "$dir/share/queue/$job"
            continue
        fi
        show
        echo "vm: the machine ended during $name ($(cat "$dir/ended" 2>/dev/null)); its console's end:"
        console_end
        exit 1
    done
    show
    rc=$(cat "$dir/share/jobs/$job/rc")
    : >"$dir/asked"
    # What a test kept for a person to look at ($TMPDIR/keep), where VM_KEEP says.
    [ -n "${VM_KEEP:-}" ] && [ -d "$dir/share/jobs/$job/tmp/keep" ] && mkdir -p "$VM_KEEP" &&
        cp -r "$dir/share/jobs/$job/tmp/keep/." "$VM_KEEP/"
    rm -rf "$dir/share/jobs/$job/tmp"
    echo "vm: $name: $(since "$t0") s in the machine, exit $rc"
    exit "$rc"
fi

# --- a systemd machine for one test ---------------------------------------
script=$(realpath "$1"); shift
find_machine
work=$(mktemp -d /tmp/rastel-vm.XXXXXX)
trap 'rm -rf "$work"' EXIT
results="$work/results"
mkdir -p "$results"
make_initramfs "$work"
run_sh "$results/run.sh" "$script" "$@"
echo "vm: $release on QEMU ($accel), 2 processors, test $(basename "$script"), at most $limit s"
started=$(date +%s.%N)
qemu_args "$work" "$results"
timeout --kill-after=10 "$limit" "${machine[@]}" </dev/null &
vm=$!
# Should PID 1 itself hang, the watch with it, the host ends it too, a little
# after the watch would have.
switched="" wedged=""
while kill -0 $vm 2>/dev/null; do
    [ -z "$switched" ] && [ -e "$results/switched" ] && switched=$SECONDS
    if [ -n "$switched" ] && [ ! -e "$results/started" ] && [ $((SECONDS - switched)) -gt $((boot_limit + 30)) ]; then
        echo "vm: systemd has not started the test after $((boot_limit + 30)) s, nor said why; stopping QEMU"
        kill $vm
        wedged=1
        break
    fi
    sleep 1
done
wait $vm
qemu_rc=$?
[ -n "${VM_KEEP:-}" ] && [ -d "$results/tmp/keep" ] && mkdir -p "$VM_KEEP" && cp -r "$results/tmp/keep/." "$VM_KEEP/"
ended=$(date +%s.%N)
[ -s "$results/switched" ] && [ -s "$results/started" ] &&
    echo "vm: systemd started the test $(awk '{ print $1 }' "$results/switched" "$results/started" |
        awk 'NR == 1 { a = $1 } NR == 2 { printf "%.1f", $1 - a }') s after it began"
echo "vm: $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s in all"
[ -n "${wedged:-}" ] && exit 1
if [ -f "$results/stalled" ]; then
    echo "vm: the boot stalled: systemd did not start the test in $(cat "$results/stalled") s"
    exit 1
fi
if [ ! -f "$results/rc" ]; then
    [ $qemu_rc -eq 124 ] && echo "vm: the test ran out of its $limit s" || echo "vm: QEMU ended ($qemu_rc) before the test did"
    exit 1
fi
exit "$(cat "$results/rc")"
