#!/usr/bin/env bash
# Inside the virtual machine, with systemd as init: this build installed by
# cmake --install, its socket unit and service as the install put them,
# started by the first rigctl connection, as a dynamic user in its sandbox.
# Usage: kernel_service.sh BUILD
set -u
build=$1
. "$(dirname "$0")/kernel_lib.sh"

scenario "systemd runs as init"
label="PID 1 is systemd ($(cat /proc/1/comm))" check [ "$(cat /proc/1/comm)" = systemd ]

scenario "the units, as cmake --install puts them"
# With the prefix the build was configured with: the machine's root is an
# overlay in memory, nothing reaches the host. Where each file went, from
# the install's manifest.
cmake --install "$build" >"$TMPDIR/install.out" 2>&1 || { cat "$TMPDIR/install.out"; fail "cmake --install"; }
installed() { grep -m 1 "$1\$" "$build/install_manifest.txt"; }
ctl=$(installed /bin/rastelctl)
units=$(dirname "$(installed /rastel-remote.socket)")
echo "  rastelctl in $ctl, the units in $units"
mkdir -p /etc/rastel
printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 471.25\n' >/etc/rastel/ativideo.ini
systemctl daemon-reload
# Documentation= names the installed manual pages, wherever the prefix put them.
out=$(MANPATH=$(dirname "$(dirname "$(installed /man1/rastelctl.1)")") \
      systemd-analyze verify "$units/rastel-remote.socket" "$units/rastel-remote.service" 2>&1)
label="systemd-analyze verify ($out)" check [ -z "$out" ]
echo "  $(systemd-analyze security rastel-remote.service 2>&1 | grep 'Overall exposure')"
systemctl start rastel-remote.socket
label="the socket listens" check systemctl is-active --quiet rastel-remote.socket
label="the service waits for its first connection" check [ "$(systemctl is-active rastel-remote.service)" = inactive ]

scenario "rigctl starts it, and it tunes"
label="rigctl F then f" check [ "$(rig F 175250000 f)" = "175250000" ]
label="the service runs" check systemctl is-active --quiet rastel-remote.service
status=$(systemctl status rastel-remote.service --no-pager 2>&1)
echo "$status" | sed 's/^/  /' | head -n 12
label="systemctl status shows its STATUS= line" check grep -q 'Status: "Tuned to 175.25 MHz, band 2' <<<"$status"
pid=$(systemctl show -p MainPID --value rastel-remote.service)
label="it runs the installed rastelctl ($(readlink "/proc/$pid/exe"))" check [ "$(readlink "/proc/$pid/exe")" = "$ctl" ]
user=$(ps -o user= -p "$pid" 2>/dev/null || stat -c %U "/proc/$pid")
uid=$(awk '/^Uid:/ { print $2 }' "/proc/$pid/status")
echo "  main process $pid, user $user (uid $uid), groups: $(awk '/^Groups:/ { $1 = ""; print }' "/proc/$pid/status")"
label="a dynamic user, not root (uid $uid)" check [ "$uid" -ge 61184 -a "$uid" -le 65519 ]
label="a second client finds the tuner where the first left it" check [ "$(rig f)" = "175250000" ]

scenario "what the service cannot reach"
# Inside its own namespaces and as its own user.
inside() { nsenter -t "$pid" -m -S "$uid" -G "$uid" -- "$@" 2>&1; }
label="/etc/shadow: $(inside cat /etc/shadow | head -c 80)" check [ -n "$(inside cat /etc/shadow | grep -i 'denied')" ]
label="/root: $(inside ls /root | head -c 80)" check [ -z "$(inside ls /root 2>/dev/null | grep -v denied)" ]
label="the system is read-only there: $(inside touch /usr/rastel-was-here | head -c 80)" check \
    grep -qi 'read-only\|denied' <<<"$(inside touch /usr/rastel-was-here)"

scenario "SIGTERM through systemctl stop: a clean end"
systemctl stop rastel-remote.service
result=$(systemctl show -p Result --value rastel-remote.service)
code=$(systemctl show -p ExecMainStatus --value rastel-remote.service)
label="stopped with result '$result', exit $code" check [ "$result" = success -a "$code" = 0 ]
journal=$(journalctl -u rastel-remote.service --no-pager -o cat -p info 2>/dev/null | head -n 5)
echo "$journal" | sed 's/^/  journal: /'
label="its lines in the journal, at their priorities" check grep -q "remote control: listening on" <<<"$journal"
label="no error among them" check [ -z "$(journalctl -u rastel-remote.service --no-pager -o cat -p err 2>/dev/null | grep rastelctl)" ]

scenario "the template: two cards, rastel-remote@4533 and @4534, each its own settings and tuner"
for p in 4533 4534; do printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nStations=175.25, 471.25\n' >/etc/rastel/$p.ini; done
systemctl start rastel-remote@4533.socket rastel-remote@4534.socket
timeout 60 rigctl -m 2 -r 127.0.0.1:4533 F 175250000 2>/dev/null
timeout 60 rigctl -m 2 -r 127.0.0.1:4534 F 471250000 2>/dev/null
a=$(timeout 60 rigctl -m 2 -r 127.0.0.1:4533 f 2>/dev/null) b=$(timeout 60 rigctl -m 2 -r '[::1]:4534' f 2>/dev/null)
label="card 4533 answers 175250000 ($a), card 4534 471250000 ($b)" check [ "$a" = 175250000 -a "$b" = 471250000 ]
label="two services, one per card" check systemctl is-active --quiet rastel-remote@4533.service rastel-remote@4534.service
label="each its own status" check grep -q 'Tuned to 471.25 MHz' <<<"$(systemctl status rastel-remote@4534.service --no-pager 2>&1)"
systemctl stop rastel-remote@4533.service rastel-remote@4534.service

summary
