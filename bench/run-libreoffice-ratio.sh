#!/usr/bin/env bash
# Compares whole documents to PDF (merge, layout, PDF) with LibreOffice's
# headless converter on the same documents, with every core: on a generated
# company (1,000 contracts), `nmrpcon run --pdf --jobs N` (one PDF per
# contract) against N LibreOffice instances side by side (each with a profile
# of its own) converting the same contracts' assembled bodies
# (`nmrpcon run --rtf`). Then the same with one process each. Prints documents
# per second of each and their ratios. A bench script, not part of CI; it
# installs LibreOffice Writer when it is missing.
#
#   bench/run-libreoffice-ratio.sh [BUILD_DIR] [JOBS] [CONTRACTS]
#
# JOBS defaults to the number of cores, CONTRACTS to 1,000. A nmrpcon
# without --jobs is measured in one process only. ROUNDS (5) pairs of
# measures with every core, ROUNDS_ONE (1; 0 leaves it out) with one process;
# the median of the pairs' ratios is the figure.
set -euo pipefail

build=${1:-build}
jobs=${2:-$(nproc)}
contracts=${3:-1000}
rounds=${ROUNDS:-5}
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

now() { date +%s.%N; }
rate() { "$python" -c 'import sys; print(f"{int(sys.argv[1]) / (float(sys.argv[3]) - float(sys.argv[2])):.2f}")' "$@"; }

# The generated company, and its contracts' bodies as the run assembles them.
"$bench" --write-database="$work/base/base.sqlite" --contracts="$contracts" 2>/dev/null
run=("$nmrpcon" run --template 1 --company 902 --database "$work/base/base.sqlite")
"${run[@]}" --rtf "$work/rtf" >/dev/null 2>&1
bodies=$(find "$work/rtf" -name '*.rtf' | wc -l)
[ "$bodies" -gt 0 ] || { echo "nmrpcon no escribió ningún cuerpo" >&2; exit 1; }

if "$nmrpcon" --help 2>&1 | grep -q -- '--jobs'; then
  parallel=1
else
  parallel=0
  echo "nmrpcon no tiene --jobs: se mide solo en un proceso" >&2
fi

# Each measure starts with nothing left to write to the disk: nmrpcon ends a
# run by syncing the file system its PDFs are on, which would otherwise also
# write out the PDFs the measure before it left in memory (LibreOffice does
# not sync its own).
settle() { sync; }

# Ours: whole documents, one PDF per contract.
ours() {  # $1: jobs (0: without --jobs, for a nmrpcon that has none); prints documents per second
  local out="$work/ours-$1" start end extra=()
  rm -rf "$out"  # each round counts its own files
  [ "$1" -gt 0 ] && extra=(--jobs "$1")
  settle
  start=$(now)
  "${run[@]}" --pdf "$out" "${extra[@]}" >/dev/null 2>&1
  end=$(now)
  rate "$(find "$out" -name '*.pdf' | wc -l)" "$start" "$end"
}

# LibreOffice: $1 instances side by side, each converting its share of the
# bodies in calls of 100 documents (one process stops converting after a few
# hundred). Each has a profile of its own, created before timing, so that
# first-start work does not enter the measure.
theirs() {
  local n=$1 out="$work/lo-$1" start end i
  rm -rf "$out"
  for ((i = 0; i < n; i++)); do
    find "$work/rtf" -name '*.rtf' | sort | awk -v n="$n" -v i="$i" 'NR % n == i' >"$work/share-$n-$i"
    "$office" "-env:UserInstallation=file://$work/profile-$i" --headless --convert-to pdf --outdir "$work/warm-$i" \
      "$(head -1 "$work/share-$n-$i")" >/dev/null 2>&1 &
  done
  wait
  settle
  start=$(now)
  for ((i = 0; i < n; i++)); do
    tr '\n' '\0' <"$work/share-$n-$i" |
      xargs -0 -n 100 "$office" "-env:UserInstallation=file://$work/profile-$i" --headless --convert-to pdf \
        --outdir "$out" >/dev/null 2>&1 &
  done
  wait
  end=$(now)
  local converted
  converted=$(find "$out" -name '*.pdf' | wc -l)
  [ "$converted" -gt 0 ] || { echo "LibreOffice no produjo ningún PDF" >&2; exit 1; }
  rate "$converted" "$start" "$end"
}

ratio() { "$python" -c 'import sys; print(f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"; }

# Each round measures ours, then theirs, right after: the speed of a shared
# machine drifts by more than the changes being measured, so a ratio is only
# taken between measures made side by side, and the rounds' median is the
# figure. $1: label, $2: our jobs, $3: their instances, $4: rounds.
paired() {
  local r o t ratios=()
  for ((r = 1; r <= $4; r++)); do
    o=$(ours "$2")
    t=$(theirs "$3")
    ratios+=("$(ratio "$o" "$t")")
    printf '%s, vuelta %d: nmrpcon %s documentos/s, LibreOffice %s documentos/s, proporción %s\n' "$1" "$r" "$o" "$t" \
      "${ratios[-1]}"
  done
  printf '%s: proporción mediana %s\n' "$1" \
    "$("$python" -c 'import sys, statistics; print(f"{statistics.median(map(float, sys.argv[1:])):.2f}")' "${ratios[@]}")"
}

echo "$bodies contratos; $jobs núcleos"
if [ "$parallel" -eq 1 ]; then
  paired "Con $jobs trabajos (nmrpcon --jobs $jobs, $jobs LibreOffice)" "$jobs" "$jobs" "$rounds"
fi
# One worker: --jobs 1 (a nmrpcon with --jobs uses every core without it).
# LibreOffice takes about a minute for the whole company alone: one round.
[ "${ROUNDS_ONE:-1}" -gt 0 ] && paired "Con un proceso (nmrpcon --jobs 1, un LibreOffice)" "$parallel" 1 "${ROUNDS_ONE:-1}"
exit 0
