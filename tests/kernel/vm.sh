#!/usr/bin/env bash
# Runs a test inside Debian's own kernel: boots linux-image-amd64 in QEMU
# (KVM when the machine lets us, TCG otherwise) with a busybox initramfs that
# mounts this machine's root file system read-only over virtio-9p and a
# writable share for results (also the test's TMPDIR and HOME), then runs the
# test script there as root and powers off. No network device, no disk image: everything comes
# from Debian packages (scripts/install-deps.sh). The exit code is the
# test's; 77 when this machine cannot run QEMU at all.
#
#   tests/kernel/vm.sh [--timeout SECONDS] SCRIPT [ARGUMENTS...]
#   VM_KEEP=FOLDER: what the test leaves in $TMPDIR/keep is copied there
#   tests/kernel/vm.sh --systemd ...: systemd boots as init, over a writable
#   overlay (tmpfs) on the read-only root, and runs the test as a unit; only
#   a fixed set of units, whatever this machine has installed. When the test
#   has not started 60 s after systemd did, the console shows the jobs the
#   boot waits for and the machine powers off (exit 1).
set -u
limit=900
init=busybox
# With systemd, the seconds from its start to the test's: a boot that has not
# got there by then has stalled, and says on what.
boot_limit=60
while :; do
    case "${1:-}" in
        --timeout) limit=$2; shift 2 ;;
        --systemd) init=systemd; shift ;;
        *) break ;;
    esac
done
script=$(realpath "$1"); shift

skip() { echo "SKIP: $*"; exit 77; }
qemu=$(command -v qemu-system-x86_64) || skip "no qemu-system-x86_64 (Debian package qemu-system-x86)"
busybox=/bin/busybox
[ -x "$busybox" ] && "$busybox" --list 2>/dev/null | grep -qx insmod || skip "no static busybox (Debian package busybox-static)"
kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1)
[ -n "$kernel" ] || skip "no kernel in /boot (Debian package linux-image-amd64)"
release=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$release" ] || skip "no modules for $release"
[ -r "$kernel" ] || skip "$kernel is not readable"

work=$(mktemp -d /tmp/rastel-vm.XXXXXX)
trap 'rm -rf "$work"' EXIT
results="$work/results"
mkdir -p "$results" "$work/initramfs"/{bin,modules,proc,sys,dev,root}

# The modules the initramfs needs for the root file system, dependencies
# first, from modinfo.
order=()
add_module() {
    local m=$1 dep
    for done in "${order[@]}"; do [ "$done" = "$m" ] && return; done
    for dep in $(modinfo -k "$release" -F depends "$m" 2>/dev/null | tr ',' ' '); do add_module "$dep"; done
    cp "$(modinfo -k "$release" -n "$m")" "$work/initramfs/modules/$m.ko" || skip "module $m missing"
    order+=("$m")
}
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

{
    printf 'cd %q\n' "$PWD"
    printf 'exec'
    printf ' %q' /bin/bash "$script" "$@"
    printf '\n'
} >"$results/run.sh"

# TCG: it runs wherever QEMU does. VM_ACCEL=kvm asks for KVM where it works.
accel=${VM_ACCEL:-tcg}
echo "vm: $release on QEMU ($accel), 2 processors, test $(basename "$script"), at most $limit s"
started=$(date +%s.%N)
timeout --kill-after=10 "$limit" "$qemu" -accel "$accel" -cpu max -smp 2 -m 2048 \
    -kernel "$kernel" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 RESULTS=$results$([ $init = systemd ] && echo " rastel.init=systemd systemd.show_status=yes BOOT_LIMIT=$boot_limit")" \
    -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    -nic none -no-reboot -display none -monitor none -serial stdio </dev/null &
vm=$!
# Should PID 1 itself hang, the watch with it, the host ends it too, a little
# after the watch would have.
if [ $init = systemd ]; then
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
fi
wait $vm
qemu_rc=$?
# What a test kept for a person to look at ($TMPDIR/keep), where VM_KEEP says.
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
