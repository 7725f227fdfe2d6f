#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR (prefix /usr) and runs what was
# installed: --version, the program on the installed simulator under Xvfb,
# and the README's example driver built against the installed header through
# pkg-config; and looks at the service's units for that prefix.
# Usage: install_test.sh BUILD_DIR VERSION README
set -u
build=$1
version=$2
readme=$3
rastel=UNSET  # set below, once installed
. "$(dirname "$0")/e2e_lib.sh"
root="$work/root"

echo "== cmake --install into DESTDIR"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.out" 2>&1 || {
    cat "$work/install.out"; fail "cmake --install"; }
rastel="$root/usr/bin/rastel"
drivers=$(dirname "$(find "$root/usr/lib" -name librastel-sim.so)")
for f in usr/bin/rastel usr/share/applications/rastel.desktop usr/share/icons/hicolor/scalable/apps/rastel.svg \
         usr/share/icons/hicolor/48x48/apps/rastel.png usr/share/icons/hicolor/256x256/apps/rastel.png \
         usr/share/man/man1/rastel.1 usr/share/man/man5/ativideo.ini.5 usr/include/rastel/i2c_request.h usr/include/rastel/tuner_status.h; do
    label="installed: $f" check [ -e "$root/$f" ]
done
for d in librastel-i2cdev.so librastel-v4l2.so; do label="$d beside the simulator" check [ -e "$drivers/$d" ]; done
label="AppStream metadata" check [ -n "$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')" ]
# The service's units where systemd's own pkg-config file says it reads them,
# each service starting the rastelctl of this install's prefix (not the one
# the build was configured with).
unitdir=$(pkg-config --variable=systemdsystemunitdir systemd 2>/dev/null)
[ -n "$unitdir" ] || unitdir=/usr/lib/systemd/system
for u in rastel-remote.socket rastel-remote.service rastel-remote@.socket rastel-remote@.service; do
    label="installed: $unitdir/$u" check [ -f "$root$unitdir/$u" ]
done
for u in rastel-remote.service rastel-remote@.service; do
    exec=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$root$unitdir/$u" 2>/dev/null)
    label="$u: ExecStart= '$exec', the installed /usr/bin/rastelctl" check [ "$exec" = /usr/bin/rastelctl ]
done
strays=$(find "$root" -name '*test*' -o -name '*fake*' -o -name '*bench*' -o -name 'librastel-recorder*')
label="no tests, fakes or benchmarks installed: $strays" check [ -z "$strays" ]

echo "== rastel --version"
label="--version: $("$rastel" --version | head -n 1)" check [ "$("$rastel" --version | head -n 1)" = "rastel $version" ]

echo "== the installed program on the installed simulator"
start installed "$sim_config"
if id=$(wait_window "$main_title"); then
    label="status reads" check wait_log "$work/installed.log" '^R C1 ' 1
    label="probe: $(sed -n 1p "$work/installed.log")" check [ "$(sed -n 1p "$work/installed.log")" = "W C0 [00] ok" ]
    label="start-up: $(sed -n 2p "$work/installed.log")" check [ "$(sed -n 2p "$work/installed.log")" = "W C0 [0D 0E 8E 91] ok" ]
    press "$id" Escape
    label="exit code after Esc" check wait_exit $pid
else
    miss "the installed program's window did not appear"; stop $pid
fi

echo "== the README's example driver, built with pkg-config against the installed header"
sed -n '/<!-- example driver -->/,/^```$/p' "$readme" | sed '1,2d;$d' >"$work/my_tuner.c"
cflags=$(PKG_CONFIG_PATH="$(dirname "$(find "$root" -name rastel-driver.pc)")" pkg-config --cflags rastel-driver) || miss "pkg-config does not know rastel-driver"
if cc -shared -fPIC -O2 -Wall -Wextra -Werror $cflags -o "$work/libmy-tuner.so" "$work/my_tuner.c"; then
    start example "[I2CBusDriver]
I2C=$work/libmy-tuner.so"
    if id=$(wait_window "$main_title"); then  # the probe found its tuner
        press "$id" Escape
        label="exit code with the example driver" check wait_exit $pid
    else
        miss "no window with the example driver"; cat "$work/example.out"; stop $pid
    fi
else
    miss "the example driver does not build"
fi

finish
