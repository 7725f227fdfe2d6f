#!/usr/bin/env bash
# Installs the Debian packages Rastel needs to build, test and run, when they
# are missing. Uses sudo when not root.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libxcb1-dev
    libgtest-dev
    clang libclang-rt-14-dev
    fonts-liberation2
    xvfb xdotool x11-utils
    libhamlib-utils  # rigctl and rigctld: the remote control's tests talk to them
    netcat-openbsd   # nc -N: a client that ends its input at once
    jq               # reads rastelctl's --json output in its tests
    bash-completion  # runs rastelctl's completion in its test
    locales          # cs_CZ.UTF-8 and de_DE.UTF-8, whose decimal comma the tests write numbers under
    # the real kernel in a virtual machine: Debian's kernel and its modules
    # (vivid, i2c-stub), QEMU, a static busybox for the initramfs, and the
    # tools and peers run inside it
    qemu-system-x86 linux-image-amd64 busybox-static v4l-utils i2c-tools xawtv tvtime
    debhelper dpkg-dev lintian desktop-file-utils appstream man-db  # the package and its checks
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
