#!/usr/bin/env bash
# Inside the virtual machine: the i2c-dev driver on the kernel's I2C stub, a
# real adapter behind /dev/i2c-N with a device at the tuner's address, which
# speaks SMBus only. Its registers show what reached it: a "send byte" sets
# its pointer, an I2C block write stores its bytes from the register its first
# byte names, a "receive byte" reads at the pointer and moves it on.
# Usage: kernel_i2cdev.sh RASTEL_BINARY BUS_TOOL RASTELCTL
set -u
rastel=$1 tool=$2 rastelctl=$3
. "$(dirname "$0")/kernel_lib.sh"
driver=librastel-i2cdev.so
stub_adapter() { i2cdetect -l | awk -F'\t' '$3 ~ /SMBus stub driver/ { print $1; exit }'; }
reg() { i2cget -y "${bus#i2c-}" "$1" "$2" b; }  # reg ADDRESS REGISTER

modprobe i2c-dev || { echo "FAIL: modprobe i2c-dev"; exit 1; }
modprobe i2c-stub chip_addr=0x60 || { echo "FAIL: modprobe i2c-stub"; exit 1; }
bus=$(stub_adapter)
label="the stub's adapter ($bus)" check [ -n "$bus" ] && [ -c "/dev/$bus" ]
echo "  $(i2cdetect -l | grep stub)"

scenario "start-up on the stub, the adapter found by its name: the probe, then 170 MHz"
start_rastel stub "[I2CBusDriver]
I2C=$driver
Adapter=SMBus stub driver" || exit 1
label="no complaint from the driver" check [ -z "$(grep rastel-i2cdev "$TMPDIR/stub.out")" ]
# 0D 0E 8E 91, divider first: 0E 8E 91 from register 0D on.
label="170 MHz arrived as 0D 0E 8E 91" check [ "$(reg 0x60 0x0d) $(reg 0x60 0x0e) $(reg 0x60 0x0f)" = "0x0e 0x8e 0x91" ]

scenario "a tune up and a tune down, each in its own byte order"
rig F 175250000
label="175.25 MHz up: 0D 62 8E 91" check [ "$(reg 0x60 0x0d) $(reg 0x60 0x0e) $(reg 0x60 0x0f)" = "0x62 0x8e 0x91" ]
rig F 170000000
label="back to 170: 8E 91 0D 0E, control first" check [ "$(reg 0x60 0x8e) $(reg 0x60 0x8f) $(reg 0x60 0x90)" = "0x91 0x0d 0x0e" ]
i2cdump -y "${bus#i2c-}" 0x60 b | sed -n '1,2p;10,11p' | sed 's/^/  /'

scenario "the status read returns what the stub holds"
for r in $(seq 0 32 224); do i2cset -y "${bus#i2c-}" 0x60 "$r" $(printf '0x41 %.0s' $(seq 32)) i; done
sleep 0.5
label="l RAWSTR is the stub's 0x41 ($(rig l RAWSTR))" check [ "$(rig l RAWSTR)" = "65" ]
label="lock, and AFC level 3 (reading 1)" check grep -q '^afc=3$' <<<"$(raw 5 'rastel_status\nq\n')"
stop_rastel

config() { mkdir -p "$TMPDIR/$1"; printf '[I2CBusDriver]\nI2C=%s\n%s\n' "$driver" "$2" >"$TMPDIR/$1/ativideo.ini"; chmod -R a+rX "$TMPDIR/$1"; }
tool_with() { XDG_CONFIG_HOME="$TMPDIR/$1" XDG_CONFIG_DIRS="$TMPDIR/none" "$tool" "$driver" "${@:2}"; }

scenario "rastelctl tune E5 on the stub: the bytes the window sends for E5 from 170 MHz"
for r in $(seq 0 32 224); do i2cset -y "${bus#i2c-}" 0x60 "$r" $(printf '0x00 %.0s' $(seq 32)) i; done
config ctl "Adapter=SMBus stub driver"
"$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" -q tune E5
label="rastelctl tune E5 exits 0" check [ $? -eq 0 ]
label="0D 62 8E 91 arrived" check [ "$(reg 0x60 0x0d) $(reg 0x60 0x0e) $(reg 0x60 0x0f)" = "0x62 0x8e 0x91" ]

scenario "with the tuner at 0xC2 only, the probe's order finds it after three failures"
rmmod i2c-stub && modprobe i2c-stub chip_addr=0x61
bus=$(stub_adapter)
config c2 "Device=/dev/$bus"
probe=$(tool_with c2 w C0 00 w C6 00 w C4 00 w C2 00 2>&1)
echo "$probe" | sed 's/^/  /'
label="C0, C6, C4 fail, C2 answers" check [ "$(echo "$probe" | awk '{ print $4 }' | tr '\n' ' ')" = "fail fail fail ok " ]

scenario "a missing device and permission denied, each said once"
config missing "Device=/dev/i2c-9"
out=$(tool_with missing w C0 00 w C6 00 r C1 1 2>&1)
label="missing: said once" check [ "$(grep -c 'i2c-9 does not exist; is the i2c-dev module loaded' <<<"$out")" -eq 1 ]
label="missing: every transfer fails" check [ "$(grep -c ' fail$' <<<"$out")" -eq 3 ]
chmod 600 "/dev/$bus"
config denied "Device=/dev/$bus"
# The unprivileged run needs the tool and its driver where nobody can read
# them: the build tree may not be (a clone under /root). A copy of the two, in
# the same shape (the driver beside the tool as the build has it), in a
# folder of its own that everyone may read.
drivers=$(dirname "$(find "$(dirname "$tool")/.." -name "$driver" | head -n 1)")
readable=$(mktemp -d /run/rastel-unprivileged.XXXXXX)  # /run: the machine's tmpfs, writable in the VM
relative=$(realpath --relative-to="$(dirname "$tool")" "$drivers")
mkdir -p "$readable/bin/$relative"
cp "$tool" "$readable/bin/"
cp "$drivers/$driver" "$readable/bin/$relative/"
cp -r "$TMPDIR/denied" "$readable/denied"
chmod -R a+rX "$readable"
out=$(XDG_CONFIG_HOME="$readable/denied" XDG_CONFIG_DIRS="$readable/none" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$readable/bin/$(basename "$tool")" "$driver" w C2 00 w C2 00 r C3 1 2>&1)
label="denied: said once" check [ "$(grep -c "permission denied on /dev/$bus" <<<"$out")" -eq 1 ]
label="denied: every transfer fails" check [ "$(grep -c ' fail$' <<<"$out")" -eq 3 ]
echo "$out" | sed 's/^/  /'
rm -rf "$readable"
summary
