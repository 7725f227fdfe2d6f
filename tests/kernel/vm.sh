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
#   overlay (tmpfs) on the read-only root, and runs the test as a unit
set -u
limit=900
init=busybox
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
    : >/newroot/etc/machine-id
    units=/newroot/etc/systemd/system
    # Nothing of the host's start-up that walks or waits on its files over
    # the share (tmpfiles would walk the host's /tmp and /var for minutes).
    for unit in systemd-tmpfiles-setup.service systemd-tmpfiles-setup-dev.service systemd-tmpfiles-clean.timer \
        systemd-update-utmp.service systemd-random-seed.service apt-daily.timer apt-daily-upgrade.timer \
        e2scrub_all.timer fstrim.timer man-db.timer logrotate.timer getty.target console-getty.service \
        serial-getty@ttyS0.service systemd-networkd.service networking.service ssh.service cron.service; do
        ln -sf /dev/null "$units/$unit"
    done
    cat >"$units/rastel-vm.target" <<UNIT
[Unit]
Description=The test, and nothing else
Requires=basic.target rastel-vm-test.service
After=basic.target rastel-vm-test.service
AllowIsolate=yes
UNIT
    cat >"$units/rastel-vm-test.service" <<UNIT
[Unit]
Description=The kernel test in its machine
After=basic.target
[Service]
Type=oneshot
Environment=HOME=$RESULTS/tmp TMPDIR=$RESULTS/tmp LANG=C.UTF-8 RESULTS=$RESULTS
ExecStart=/bin/sh -c '/bin/bash $RESULTS/run.sh; echo \$? >$RESULTS/rc; sync; systemctl poweroff --force'
StandardOutput=tty
StandardError=tty
TTYPath=/dev/ttyS0
UNIT
    echo "vm: switching to systemd"
    exec switch_root /newroot /lib/systemd/systemd systemd.unit=rastel-vm.target
fi
mount -t 9p -o "$opts,ro,cache=loose" root /root || { echo "vm: cannot mount the root share"; poweroff -f; }
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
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
    -append "console=ttyS0 quiet loglevel=3 panic=-1 RESULTS=$results$([ $init = systemd ] && echo ' rastel.init=systemd systemd.show_status=no')" \
    -virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    -nic none -no-reboot -display none -monitor none -serial stdio </dev/null
qemu_rc=$?
# What a test kept for a person to look at ($TMPDIR/keep), where VM_KEEP says.
[ -n "${VM_KEEP:-}" ] && [ -d "$results/tmp/keep" ] && mkdir -p "$VM_KEEP" && cp -r "$results/tmp/keep/." "$VM_KEEP/"
ended=$(date +%s.%N)
echo "vm: $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s in all"
if [ ! -f "$results/rc" ]; then
    [ $qemu_rc -eq 124 ] && echo "vm: the test ran out of its $limit s" || echo "vm: QEMU ended ($qemu_rc) before the test did"
    exit 1
fi
exit "$(cat "$results/rc")"
