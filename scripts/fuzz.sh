#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each for
# SECONDS (default 30), one target a core, starting from its seed corpus in
# fuzz/corpus/. A crash fails the run and leaves its input in build-fuzz/;
# add it to the corpus as a regression case once it is fixed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 fuzz_sim
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_format fuzz_config fuzz_sim fuzz_i2cdev fuzz_remote)
if ! command -v clang++ >/dev/null; then echo "fuzz: no clang here; the fuzz targets are skipped"; exit 0; fi

echo "== fuzz targets, ${seconds} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRASTEL_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

# The simulator reads ativideo.ini: an empty one of our own keeps its defaults.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
: >"$config/ativideo.ini"
# One target a core, each for its own SECONDS: as many runs each as one at a
# time would give, in a fraction of the time.
fuzz() {  # fuzz TARGET: its log in build-fuzz/TARGET.log, its status in .rc
    local t=$1 found="build-fuzz/corpus-found/${1#fuzz_}" rc=0
    mkdir -p "$found"
    XDG_CONFIG_HOME="$config" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "build-fuzz/bin/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="build-fuzz/$t-" \
        "$found" "fuzz/corpus/${t#fuzz_}" >"build-fuzz/$t.log" 2>&1 || rc=$?
    echo $rc >"build-fuzz/$t.rc"
}
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
    rm -f "build-fuzz/$t.rc"
    fuzz "$t" &
done
wait
failed=0
for t in "${targets[@]}"; do
    if [ "$(cat "build-fuzz/$t.rc" 2>/dev/null)" != 0 ]; then
        tail -n 40 "build-fuzz/$t.log"
        echo "fuzz: $t found a failure"
        failed=1
        continue
    fi
    echo "$t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/$t.log" | grep -o '[0-9]*$') runs, no failure"
done
exit $failed
