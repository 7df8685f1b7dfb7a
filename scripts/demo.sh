#!/usr/bin/env bash
# Builds the project and runs the main job on the embedded demo database: the
# demo company's documents of every template kind and its intake sheet, as
# the PDFs a run would mail, one folder per template.
#
#   bash scripts/demo.sh [FOLDER]     (default: ./documentos-demo)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
out=${1:-documentos-demo}
nmrpcon=./build/bin/nmrpcon

# template code | folder | contracts | extra options
runs=(
  "1|01-contrato-termino-fijo|1005 1019|"
  "2|02-contrato-indefinido|1001 1002|"
  "3|03-otrosi-salarial|1005|"
  "4|04-traslado|1002|"
  "5|05-terminacion-contrato|1019|"
  "6|06-constancia-sin-logo|1001|"
  "7|07-preaviso-vencimiento|1006 1021|--notices 2"
  "8|08-entrega-dotacion|1005|"
  "9|09-entrega-epp|1019|"
  "10|10-certificado-laboral|1001 1005|"
  "11|11-certificado-destinatario|1002|--addressee banco de bogotá"
  "12|12-carta-catedra|1023 1024|"
  "13|13-anexo-datos-contrato|1005|"
  "ficha|14-ficha-ingreso|1001 1005|"
)

start=$(date +%s.%N)
for entry in "${runs[@]}"; do
  IFS='|' read -r template folder contracts extra <<<"$entry"
  rm -rf "${out:?}/$folder"
  args=()
  if [ "$template" = ficha ]; then args+=(--ficha); else args+=(--template "$template"); fi
  for c in $contracts; do args+=(--contract "$c"); done
  case "$extra" in
    --addressee*) args+=(--addressee "${extra#--addressee }") ;;
    ?*) read -r -a more <<<"$extra"; args+=("${more[@]}") ;;
  esac
  "$nmrpcon" run "${args[@]}" --pdf "$out/$folder" 2>/dev/null >/dev/null
done
end=$(date +%s.%N)

find "$out" -name '*.pdf' | sort
count=$(find "$out" -name '*.pdf' | wc -l)
printf '%d documentos de la empresa de demostración en %s (%s s)\n' "$count" "$out" \
  "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
