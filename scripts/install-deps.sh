#!/usr/bin/env bash
# Installs the Debian packages Rastel needs, when they are missing. Uses sudo
# when not root.
#   scripts/install-deps.sh          what building and running the program needs
#                                    (the package's build dependencies, its font and
#                                    Qt's Czech translations)
#   scripts/install-deps.sh --test   that, and what the tests, the kernel tests in a
#                                    virtual machine, the fuzzing and the package's checks need
#   scripts/install-deps.sh --bench  that, and the peers bench/peers.sh measures beside
#                                    Rastel that no test runs
set -euo pipefail
run=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libxcb1-dev
    libpng-dev libv4l-dev libsystemd-dev
    libzvbi-dev  # the broadcast's Wide Screen Signalling judged by libzvbi
    libasound2-dev  # the card's sound to the output, through libasound
    systemd  # its pkg-config file says where the service's units go
    fonts-liberation2
    qt6-translations-l10n  # Qt's own dialogs in Czech (qtbase_cs.qm)
)
test=(
    libgtest-dev
    clang libclang-rt-14-dev
    xvfb xdotool x11-utils
    openbox          # a window manager that honours full screen, for the picture window's
    libhamlib-utils  # rigctl and rigctld: the remote control's tests talk to them
    radio            # xawtv's radio program: it loads the radio survey's ~/.radio in its test
    netcat-openbsd   # nc -N: a client that ends its input at once
    jq               # reads rastelctl's --json output in its tests
    locales          # cs_CZ.UTF-8 and de_DE.UTF-8, whose decimal comma the tests write numbers under
    bash-completion  # runs rastelctl's completion in its test
    at-spi2-core python3-pyatspi dbus-daemon  # the accessibility tree as a screen reader reads it
    python3          # reads the kernel's compiled tuner table (tests/kernel_tuner_types_module.py)
    imagemagick      # reads the pixels of snapshots and screenshots in the tests
    ffmpeg           # the viewer beside Rastel in the kernel tests: it streams from vivid
    tidy chromium    # the contact sheet validated, and as a browser shows and prints it
    poppler-utils    # the printed contact sheet read back: pdfinfo, pdftotext, pdfimages, pdftoppm
    weston qt6-wayland  # the window on a real Wayland compositor
    systemd          # systemd-socket-activate and systemd-analyze for the service's tests
    # the real kernel in a virtual machine: Debian's kernel and its modules
    # (vivid, i2c-stub; and tuner-types, whose table the tuner types' test
    # reads), QEMU, a static busybox for the initramfs, and the tools and
    # peers run inside it
    qemu-system-x86 linux-image-amd64 busybox-static v4l-utils i2c-tools xawtv tvtime
    debhelper dpkg-dev lintian desktop-file-utils appstream man-db  # the package and its checks
    git              # the package is built from the source as git sees it (scripts/package.sh)
    alsa-utils sox   # speaker-test and sox play test tones into snd-aloop (the benchmark, the kernel tests)
)
# the FM scanners beside Rastel's radio survey (bench/peers.sh --radio), in
# the kernel tests' virtual machine, which runs this machine's programs
bench=(
    radio    # xawtv's console radio: radio -i scans the band
    fmtools  # fmscan
)
packages=("${run[@]}")
case "${1:-}" in
    --test) packages+=("${test[@]}") ;;
    --bench) packages+=("${test[@]}" "${bench[@]}") ;;
esac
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
