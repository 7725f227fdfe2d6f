#!/usr/bin/env bash
# The scanners users have today beside Rastel's survey, on vivid in Debian's
# own kernel (the virtual machine of the kernel tests). A measurement run by
# hand, not part of the test command.
#   bench/peers.sh [BUILD-FOLDER]          television: xawtv's scantv,
#       tvtime-scanner and rastelctl survey, each with its time and what it
#       found, and Rastel's time per MHz beside tvtime-scanner's (about 16
#       minutes; bench/peers_vm.sh)
#   bench/peers.sh --radio [BUILD-FOLDER]  FM radio: xawtv's radio and
#       fmtools' fmscan beside Rastel's radio survey on vivid's radio
#       receiver, each with its time, the stations found and how far off
#       (about 8 minutes; bench/radio_peers_vm.sh)
#   bench/peers.sh --sound [BUILD-FOLDER]  the card's sound: Rastel's loop
#       beside xawtv's radio loopback on snd-aloop, their delays measured
#       from outside, then rastel_bench sound with the card running fast
#       (about 12 minutes; bench/sound_peers_vm.sh)
# BUILD-FOLDER defaults to build; the peers are Debian's
# (scripts/install-deps.sh --bench).
set -eu
cd "$(dirname "$0")/.."
part=tv
[ "${1:-}" = "--radio" ] && { part=radio; shift; }
[ "${1:-}" = "--sound" ] && { part=sound; shift; }
build=$(realpath "${1:-build}")
[ -x "$build/bin/rastelctl" ] || { echo "no $build/bin/rastelctl: build first (scripts/build.sh)"; exit 1; }
lib="$(pwd)/tests/kernel/kernel_lib.sh"
if [ $part = sound ]; then
    command -v radio >/dev/null || { echo "no radio: scripts/install-deps.sh --bench installs it"; exit 1; }
    exec bash tests/kernel/vm.sh --timeout 1800 bench/sound_peers_vm.sh "$build/bin/rastelctl" "$lib" \
        "$build/bin/rastel_sound_tool" "$build/bin/rastel_bench"
fi
if [ $part = radio ]; then
    for p in radio fmscan; do
        command -v $p >/dev/null || { echo "no $p: scripts/install-deps.sh --bench installs it"; exit 1; }
    done
    # The station's survey by a tool of the benchmark's too, its RDS wait
    # chosen: Rastel's only row while rastelctl has no radio survey.
    tool=""
    [ -x "$build/bin/rastel_radio_survey" ] && tool=$build/bin/rastel_radio_survey
    exec bash tests/kernel/vm.sh --timeout 1800 bench/radio_peers_vm.sh "$build/bin/rastelctl" "$lib" $tool
fi
exec bash tests/kernel/vm.sh --timeout 2400 bench/peers_vm.sh "$build/bin/rastelctl" "$lib"
