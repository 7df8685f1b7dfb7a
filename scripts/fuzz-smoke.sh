#!/usr/bin/env bash
# A short run of every fuzz target (30 s each, side by side), for CI: builds
# them with clang in build-fuzz and fails when any target finds a crash, a
# hang, a leak or memory exhaustion. Seconds per target: QUELVO_FUZZ_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/fuzz-common.sh
fuzz_build
fuzz_run_all "${QUELVO_FUZZ_SECONDS:-30}" "${FUZZ_TARGETS[@]}"
