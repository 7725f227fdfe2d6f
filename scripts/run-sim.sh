#!/usr/bin/env bash
# Builds Rastel and starts it on the simulated tuner with the demo stations.
# Installs only what building and running it needs, and builds only the
# program and its drivers. Arguments go to rastel (for example /eng or /debug).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --program
XDG_CONFIG_HOME="$PWD/demo" exec build/bin/rastel "$@"
