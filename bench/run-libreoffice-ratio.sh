#!/usr/bin/env bash
# Compares a whole run to PDF with LibreOffice's headless converter on the
# same documents: the run on a generated company of 1,000 contracts (one PDF
# per contract, bench_run), then the same contracts' assembled bodies
# (`nmrpcon run --rtf`) converted to PDF by LibreOffice in one call; prints
# documents per second of each and their ratio. A bench script, not part of
# CI; it installs LibreOffice Writer when it is missing.
#
#   bench/run-libreoffice-ratio.sh [BUILD_DIR]
set -euo pipefail

build=${1:-build}
bench="$build/bin/bench_run"
nmrpcon="$build/bin/nmrpcon"
for program in "$bench" "$nmrpcon"; do
  [ -x "$program" ] || { echo "No se encuentra $program: compile los objetivos bench_run y nmrpcon" >&2; exit 1; }
done
python=/usr/bin/python3

office=$(command -v libreoffice || command -v soffice || true)
if [ -z "$office" ]; then
  echo "Instalando LibreOffice Writer..." >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libreoffice-writer-nogui >&2
  office=$(command -v libreoffice || command -v soffice)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The run's own suite folders, so the user's are left alone.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QUELVO_HOME="$work/quelvo" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Our run: documents per second and peak memory.
"$bench" --benchmark_filter=BM_RunToPdfPerContract --benchmark_format=json >"$work/ours.json" 2>/dev/null
read -r ours rss <<<"$("$python" -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(b["documents_per_second"], b["peak_rss_mb"])' "$work/ours.json")"
printf 'Corrida a PDF: %.1f documentos por segundo (memoria máxima %.0f MB)\n' "$ours" "$rss"

# The same contracts' bodies, as the run assembles them.
"$bench" --write-database="$work/base/base.sqlite"
"$nmrpcon" run --template 1 --company 902 --database "$work/base/base.sqlite" --rtf "$work/rtf" 2>/dev/null >/dev/null
bodies=$(find "$work/rtf" -name '*.rtf' | wc -l)
[ "$bodies" -gt 0 ] || { echo "nmrpcon no escribió ningún cuerpo" >&2; exit 1; }

# A profile of its own, created before timing, so that a running LibreOffice
# or first-start work does not enter the measure.
profile="-env:UserInstallation=file://$work/profile"
first=$(find "$work/rtf" -name '*.rtf' | head -1)
"$office" "$profile" --headless --convert-to pdf --outdir "$work/warm" "$first" >/dev/null 2>&1

# In calls of 100 documents: one LibreOffice process stops converting after a
# few hundred documents.
start=$(date +%s.%N)
find "$work/rtf" -name '*.rtf' -print0 | sort -z |
  xargs -0 -n 100 "$office" "$profile" --headless --convert-to pdf --outdir "$work/out" >/dev/null 2>&1
end=$(date +%s.%N)
converted=$(find "$work/out" -name '*.pdf' | wc -l)
[ "$converted" -gt 0 ] || { echo "LibreOffice no produjo ningún PDF" >&2; exit 1; }

"$python" - "$ours" "$converted" "$start" "$end" <<'PY'
import sys
ours, docs, start, end = float(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
theirs = docs / (end - start)
print(f"LibreOffice: {theirs:.1f} documentos por segundo ({docs} documentos en {end - start:.1f} s)")
print(f"Proporción corrida/LibreOffice: {ours / theirs:.2f}")
PY
