#!/usr/bin/env bash
# Merges demo contracts with `nmrpcon merge` and has LibreOffice (headless)
# convert each merged document to text, then looks for the names with their
# accents as LibreOffice reads them. A bench script, not part of CI: it needs
# LibreOffice Writer, installed by hand (apt-get install libreoffice-writer).
#
#   bench/libreoffice-accents.sh [BUILD_DIR]
#
# BUILD_DIR holds bin/nmrpcon (default: build). Exits 1 when a name is not
# found as written.
set -euo pipefail

build=${1:-build}
nmrpcon="$build/bin/nmrpcon"
[ -x "$nmrpcon" ] || { echo "No se encuentra $nmrpcon: compile el objetivo nmrpcon" >&2; exit 1; }
office=$(command -v soffice || command -v libreoffice || true)
[ -n "$office" ] || { echo "LibreOffice no está instalado (apt-get install libreoffice-writer)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QUELVO_HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

# template code | employee | contract | company | names the document must show
cases=(
  "1|1015678234|1006|1|INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.;RAMÍREZ HOYOS"
  "2|79456123|1002|1|INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.;CONTRATO INDIVIDUAL DE TRABAJO A TÉRMINO INDEFINIDO"
  "10|52678123|1015|1|INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.;ASESOR JURÍDICO"
)

mkdir -p "$work/in" "$work/out"
for c in "${cases[@]}"; do
  IFS='|' read -r code employee contract company names <<<"$c"
  "$nmrpcon" merge --template "$code" --employee "$employee" --contract "$contract" --company "$company" \
    >"$work/in/plantilla-$code-$contract.rtf"
done

profile="-env:UserInstallation=file://$work/profile"
"$office" "$profile" --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work/out" "$work"/in/*.rtf \
  >/dev/null 2>&1

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r code employee contract company names <<<"$c"
  txt="$work/out/plantilla-$code-$contract.txt"
  if [ ! -s "$txt" ]; then
    echo "FALLA plantilla $code contrato $contract: LibreOffice no convirtió el documento"
    failed=1
    continue
  fi
  IFS=';' read -r -a wanted <<<"$names"
  for name in "${wanted[@]}"; do
    if grep -qF -- "$name" "$txt"; then
      echo "bien  plantilla $code contrato $contract: \"$name\""
    else
      echo "FALLA plantilla $code contrato $contract: no se encuentra \"$name\""
      failed=1
    fi
  done
  if grep -q 'Ã' "$txt"; then
    echo "FALLA plantilla $code contrato $contract: LibreOffice muestra UTF-8 leído como cp1252:"
    grep -o '.\{0,20\}Ã.\{0,20\}' "$txt" | head -3
    failed=1
  fi
  if grep -qE ' {8,}[,.;:)]' "$txt"; then
    echo "FALLA plantilla $code contrato $contract: relleno de columnas de ancho fijo:"
    grep -oE '.{0,30} {8,}[,.;:)]' "$txt" | head -3
    failed=1
  fi
done
exit $failed
