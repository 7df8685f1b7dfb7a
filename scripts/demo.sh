#!/usr/bin/env bash
# Builds the project and runs the main job on the embedded demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
./build/bin/nmrpcon demo "$@"
