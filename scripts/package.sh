#!/usr/bin/env bash
# Builds the Debian package (dpkg-buildpackage on a copy of the source, so the
# tree stays clean) into dist/, then checks it: lintian, desktop-file-validate,
# appstreamcli validate and the manual pages, on the files inside the package.
#
#   scripts/package.sh [--install]
#     --install   then install it with apt and start the menu entry's Exec line
#                 on the simulator under Xvfb (needs root; changes the machine)
set -euo pipefail
cd "$(dirname "$0")/.."
install=""
[ "${1:-}" = "--install" ] && install=1
scripts/install-deps.sh --test

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/rastel"
# The source as git sees it (tracked and new files, not ignored ones), as edited now.
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/rastel"
(cd "$work/rastel" && dpkg-buildpackage -b -us -uc -J"$(nproc)" >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log"; echo "package: dpkg-buildpackage failed"; exit 1; }
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb="rastel_${version}_${arch}.deb"
mkdir -p dist
cp "$work/$deb" dist/
echo "package: dist/$deb"
dpkg-deb --info "dist/$deb" | sed -n '/Package:/,$p'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
echo "== lintian"
lintian --fail-on error,warning --info "dist/$deb" || fail "lintian"
tree="$work/tree"
dpkg-deb -x "dist/$deb" "$tree"
echo "== desktop-file-validate"
desktop-file-validate "$tree/usr/share/applications/rastel.desktop" || fail "desktop-file-validate"
echo "== appstreamcli validate"
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
echo "== manual pages"
for page in "$tree"/usr/share/man/man*/*.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    lexgrog "$page" || fail "lexgrog $(basename "$page")"
done
echo "== the service's units, shipped disabled"
# Where systemd's pkg-config file says, each service starting the packaged program.
unitdir=$(pkg-config --variable=systemdsystemunitdir systemd)
units=$(ls "$tree$unitdir"/rastel-remote* 2>/dev/null | wc -l)
[ "$units" -eq 4 ] || fail "the package holds $units of the four units in $unitdir"
for unit in rastel-remote.service rastel-remote@.service; do
    grep -q '^ExecStart=/usr/bin/rastelctl ' "$tree$unitdir/$unit" ||
        fail "$unit: $(grep '^ExecStart=' "$tree$unitdir/$unit"), not /usr/bin/rastelctl"
done

if [ -n "$install" ]; then
    echo "== apt install"
    apt-get install -y -qq "./dist/$deb" >/dev/null
    echo "== the installed units, as systemd reads them"
    out=$(systemd-analyze verify "$unitdir/rastel-remote.socket" "$unitdir/rastel-remote.service" 2>&1)
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
    systemd-analyze security --offline=true "$unitdir/rastel-remote.service" 2>&1 | grep 'Overall exposure' ||
        fail "no exposure figure"
    for unit in rastel-remote.socket rastel-remote.service; do
        ! ls /etc/systemd/system/*.wants/"$unit" >/dev/null 2>&1 || fail "$unit was enabled by the package"
    done
    echo "== the menu entry's Exec line on the simulator"
    exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/rastel.desktop)
    home=$(mktemp -d)
    mkdir -p "$home/.config"
    printf '[I2CBusDriver]\nI2C=librastel-sim.so\n[Simulator]\nLog=%s/sim.log\n' "$home" >"$home/.config/ativideo.ini"
    . scripts/xvfb.sh
    start_xvfb 1024x768x24 || fail "no X server"
    HOME="$home" XDG_CONFIG_HOME= $exec_line >"$home/out" 2>&1 &
    app=$!
    ok=""
    for _ in $(seq 100); do
        grep -q '^W C0 \[0D 0E 8E 91\] ok$' "$home/sim.log" 2>/dev/null && { ok=1; break; }
        sleep 0.1
    done
    kill $app 2>/dev/null; wait $app 2>/dev/null || true
    stop_xvfb
    [ -n "$ok" ] || { cat "$home/out"; fail "the installed rastel did not start on the simulator"; }
    rastel --version | head -n 1
fi

[ $failures -eq 0 ] || { echo "package: $failures checks failed"; exit 1; }
echo "package: all checks passed"
