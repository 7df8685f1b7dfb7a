#!/usr/bin/env bash
# nmrpcon run --pdf on a generated company of 1,000 contracts with one worker
# and with several: documents per second and the peak resident memory of the
# whole process (every worker's server, data module and layouts included),
# and the processor time per document (user and system, every thread): on a
# machine that is not quiet the wall time of several workers is not theirs
# alone, their processor time is.
#
#   bash bench/run-jobs.sh [BUILD] [JOBS...]     default: build, 1 and 15 workers
# BUILD is a build folder of the project or an absolute one holding bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true
JOBS=("$@")
[ "${#JOBS[@]}" -gt 0 ] || JOBS=(1 15)
case "$BUILD" in
  /*) BIN="$BUILD/bin" ;;
  *) BIN="$PWD/$BUILD/bin" ;;
esac
for b in nmrpcon bench_run; do
  [ -x "$BIN/$b" ] || { echo "Falta $BIN/$b: compile el proyecto con los benchmarks" >&2; exit 1; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 "$WORK/run"
export QT_QPA_PLATFORM=offscreen QUELVO_HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/run"
"$BIN/bench_run" --write-database="$WORK/db/bench.sqlite" >/dev/null

for j in "${JOBS[@]}"; do
  out="$WORK/pdf-$j"
  /usr/bin/time -f '%e %M %U %S' -o "$WORK/time-$j" \
    "$BIN/nmrpcon" run --database "$WORK/db/bench.sqlite" --company 902 --template 1 --pdf "$out" --jobs "$j" \
    >/dev/null 2>"$WORK/log-$j"
  read -r seconds kib user system <"$WORK/time-$j"
  docs=$(find "$out" -name '*.pdf' | wc -l)
  awk -v j="$j" -v d="$docs" -v s="$seconds" -v k="$kib" -v u="$user" -v y="$system" \
    'BEGIN { printf "--jobs %-3s %5d documentos  %7.2f s  %7.1f documentos/s  memoria máxima %6.0f MiB  procesador %5.1f ms/documento\n", j, d, s, d / s, k / 1024, 1000 * (u + y) / d }'
done
