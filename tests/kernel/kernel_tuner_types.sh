#!/usr/bin/env bash
# Inside the virtual machine: three of the kernel's tuner types tuned through
# the i2c-dev driver onto the kernel's I2C stub, which holds what reached it
# (an I2C block write stores its bytes from the register its first byte
# names: the message 0D 63 8E 90 leaves 63 8E 90 in registers 0D to 0F). The
# bytes expected are worked out below from the kernel's own rules, as
# tuner-simple would send them for the same frequency and standard: the
# divider is the frequency in 62.5 kHz steps plus the picture IF (623 for
# 38.9 MHz, 732 for 45.75), the band is the first whose limit the frequency
# is not above, and a type with cb_first_if_lower_freq sends control and band
# first when the divider goes down.
# Usage: kernel_tuner_types.sh RASTEL_BINARY RASTELCTL
set -u
rastel=$1 rastelctl=$2
. "$(dirname "$0")/kernel_lib.sh"
driver=librastel-i2cdev.so
stub_adapter() { i2cdetect -l | awk -F'\t' '$3 ~ /SMBus stub driver/ { print $1; exit }'; }
# regs ADDRESS FIRST COUNT: the stub's registers, "63 8E 90".
regs() {
    local r out=()
    for ((r = $2; r < $2 + $3; ++r)); do out+=("$(i2cget -y "${bus#i2c-}" "$1" "$r" b)"); done
    echo "${out[@]#0x}" | tr a-f A-F
}
clear_stub() {
    local a r
    for a in "$@"; do
        for r in $(seq 0 32 224); do i2cset -y "${bus#i2c-}" "$a" "$r" $(printf '0x00 %.0s' $(seq 32)) i; done
    done
}
ctl() { "$rastelctl" --config "$TMPDIR/ctl/ativideo.ini" -q "$@"; }

modprobe i2c-dev || { echo "FAIL: modprobe i2c-dev"; exit 1; }
# The tuner at 0xC0 and a TDA9887 at 0x86, as on a card with an FM1216ME MK3.
modprobe i2c-stub chip_addr=0x60,0x43 || { echo "FAIL: modprobe i2c-stub"; exit 1; }
bus=$(stub_adapter)
label="the stub's adapter ($bus)" check [ -n "$bus" ] && [ -c "/dev/$bus" ]
mkdir -p "$TMPDIR/ctl"
printf '[I2CBusDriver]\nI2C=%s\nAdapter=SMBus stub driver\n' "$driver" >"$TMPDIR/ctl/ativideo.ini"

scenario "type 5, the kernel's FI1216 (PAL B/G), beside the FI1216 module's own arithmetic"
clear_stub 0x60
ctl tune 175.25
label="the module: 175.25 MHz is 0D 62 8E 91 ($(regs 0x60 0x0d 3))" check [ "$(regs 0x60 0x0d 3)" = "62 8E 91" ]
# 175.25 MHz is 2804 steps, above the first limit 16*168.25 = 2692 and not
# above 16*447.25: band 2, 8E 90; 2804 + 623 = 3427 = 0x0D63.
ctl --tuner 5 tune 175.25
label="type 5: 175.25 MHz is 0D 63 8E 90 ($(regs 0x60 0x0d 3))" check [ "$(regs 0x60 0x0d 3)" = "63 8E 90" ]
# Down to 170 MHz: 2720 + 623 = 3343 = 0x0D0F, control and band first.
ctl --tuner 5 tune 170 --from 175.25
label="type 5: down to 170 MHz is 8E 90 0D 0F ($(regs 0x60 0x8e 3))" check [ "$(regs 0x60 0x8e 3)" = "90 0D 0F" ]
# 168.25 MHz is the limit itself, 2692: still band 1, A0; 2692 + 623 = 3315
# = 0x0CF3. One step above it (168.3125, 3316 = 0x0CF4) is band 2.
ctl --tuner 5 tune 168.25 --from 100
label="type 5: the limit 168.25 MHz stays in band 1, 0C F3 8E A0 ($(regs 0x60 0x0c 3))" check [ "$(regs 0x60 0x0c 3)" = "F3 8E A0" ]
ctl --tuner 5 tune 168.3125 --from 168.25
label="type 5: one step above, band 2, 0C F4 8E 90 ($(regs 0x60 0x0c 3))" check [ "$(regs 0x60 0x0c 3)" = "F4 8E 90" ]

scenario "type 2, the FI1236 (NTSC M): the US channel 7 with the 45.75 MHz IF"
clear_stub 0x60
# Channel 7 is 175.25 MHz: 2804 steps, above 16*157.25 = 2516: band 2, 8E 90;
# 2804 + 732 = 3536 = 0x0DD0.
ctl --tuner FI1236 tune --channel 7
label="type 2: channel 7 is 0D D0 8E 90 ($(regs 0x60 0x0d 3))" check [ "$(regs 0x60 0x0d 3)" = "D0 8E 90" ]

scenario "type 38, the FM1216ME MK3, in the window: its TDA9887 set for B/G and each band's take-over point"
clear_stub 0x60 0x43
start_rastel mk3 "[I2CBusDriver]
I2C=$driver
Adapter=SMBus stub driver
[Tuner]
Type=38" || exit 1
label="no complaint from the driver or of the TDA9887" check [ -z "$(grep -e rastel-i2cdev -e TDA9887 "$TMPDIR/mk3.out")" ]
# tda9887.c for PAL B/G: B = negative FM TV | QSS = 0x14 with both ports
# active; C = deemphasis on, 50 us, TOP = 0x70, the mid band's take-over
# point -2 making it 0x6E; E = gating 36 | audio 5.5 | video 38.9 = 0x49.
label="the TDA9887 at 0x86 holds 14 6E 49 ($(regs 0x43 0 3))" check [ "$(regs 0x43 0 3)" = "14 6E 49" ]
# Band 2's bottom, one step above 16*158 = 2528: 2529 + 623 = 3152 = 0x0C50,
# band byte 02.
label="start-up in band 2 at 158.0625 MHz: 0C 50 8E 02 ($(regs 0x60 0x0c 3))" check [ "$(regs 0x60 0x0c 3)" = "50 8E 02" ]
rig F 175250000
label="175.25 MHz: 0D 63 8E 02 ($(regs 0x60 0x0d 3))" check [ "$(regs 0x60 0x0d 3)" = "63 8E 02" ]
rig F 170000000
label="down to 170 MHz: 8E 02 0D 0F ($(regs 0x60 0x8e 3))" check [ "$(regs 0x60 0x8e 3)" = "02 0D 0F" ]
# Band 1 has no take-over point of its own: the default 0x10 in C.
rig F 100000000
label="band 1: the TDA9887 back to 14 70 49 ($(regs 0x43 0 3))" check [ "$(regs 0x43 0 3)" = "14 70 49" ]
# 1600 + 623 = 2223 = 0x08AF, band byte 01.
label="100 MHz: 08 AF 8E 01 ($(regs 0x60 0x08 3))" check [ "$(regs 0x60 0x08 3)" = "AF 8E 01" ]
stop_rastel
i2cdump -y "${bus#i2c-}" 0x60 b | sed -n '1,2p;10,11p' | sed 's/^/  /'
summary
