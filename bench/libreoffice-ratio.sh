#!/usr/bin/env bash
# Compares the report engine with LibreOffice's headless converter on the
# same contract: pages per second of each, and their ratio. A bench script,
# not part of CI.
#
#   bench/libreoffice-ratio.sh [BUILD_DIR] [COPIES]
#
# BUILD_DIR holds bin/bench_report (default: build); COPIES is how many copies
# of the contract LibreOffice converts in one run (default 20), so that its
# start-up weighs little.
set -euo pipefail

build=${1:-build}
copies=${2:-20}
bench="$build/bin/bench_report"
[ -x "$bench" ] || { echo "No se encuentra $bench: compile el objetivo bench_report" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

"$bench" --write-documents="$work/docs" >/dev/null
ours=$("$bench" --benchmark_filter=BM_ContractToPdf --benchmark_min_time=2 --benchmark_format=json 2>/dev/null |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["pages_per_second"])')
printf 'Motor de reportes: %.1f páginas por segundo\n' "$ours"

office=$(command -v libreoffice || command -v soffice || true)
if [ -z "$office" ]; then
  echo "LibreOffice no está instalado: no hay comparación."
  exit 0
fi

mkdir -p "$work/in" "$work/out"
for i in $(seq 1 "$copies"); do cp "$work/docs/contrato.rtf" "$work/in/contrato-$i.rtf"; done
# A profile of its own, created before timing, so that a running LibreOffice
# or first-start work does not enter the measure.
profile="-env:UserInstallation=file://$work/profile"
"$office" "$profile" --headless --convert-to pdf --outdir "$work/warm" "$work/in/contrato-1.rtf" >/dev/null 2>&1

start=$(date +%s.%N)
"$office" "$profile" --headless --convert-to pdf --outdir "$work/out" "$work"/in/*.rtf >/dev/null 2>&1
end=$(date +%s.%N)

pages=0
for f in "$work"/out/*.pdf; do
  n=$(pdfinfo "$f" | awk '/^Pages:/ {print $2}')
  pages=$((pages + n))
done
[ "$pages" -gt 0 ] || { echo "LibreOffice no produjo ningún PDF" >&2; exit 1; }
python3 - "$ours" "$pages" "$start" "$end" <<'PY'
import sys
ours, pages, start, end = float(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
theirs = pages / (end - start)
print(f"LibreOffice: {theirs:.1f} páginas por segundo ({pages} páginas en {end - start:.2f} s)")
print(f"Proporción motor/LibreOffice: {ours / theirs:.1f}")
PY
