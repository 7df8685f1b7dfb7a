#!/usr/bin/env bash
# A long fuzz run for developers: every target (or the ones named, e.g.
# "data_packet masks") for QUELVO_FUZZ_SECONDS seconds each (default 1800),
# side by side. What the targets learn stays in build-fuzz/corpus/ for the
# next run; findings are in build-fuzz/findings/.
#
#   bash scripts/fuzz-long.sh
#   QUELVO_FUZZ_SECONDS=600 bash scripts/fuzz-long.sh workbook_zip workbook_xml
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/fuzz-common.sh
fuzz_build
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${FUZZ_TARGETS[@]}"); fi
fuzz_run_all "${QUELVO_FUZZ_SECONDS:-1800}" "${targets[@]}"
