#!/usr/bin/env bash
# Builds Rastel and starts it on the simulated tuner with the demo stations.
# Installs only what building and running it needs, and builds only the
# program and its drivers. Arguments go to rastel (for example /eng or /debug);
# --fm first plays an FM1216ME MK3 with FM stations instead of the FI1216 module.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --program
demo=demo
if [ "${1:-}" = "--fm" ]; then demo=demo/fm; shift; fi
XDG_CONFIG_HOME="$PWD/$demo" exec build/bin/rastel "$@"
