#!/bin/sh
# The lowest layers include nothing of the layers above them: src/util and
# src/host include only their own headers (and Qt's and the system's).
# Prints the includes that break the rule and fails when there is one.
root=${1:-$(dirname "$0")/..}
above=$(ls "$root/src" | grep -vxE 'util|host' | paste -sd'|' -)
bad=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" "$root/src/util" "$root/src/host")
if [ -n "$bad" ]; then
  echo "Inclusiones de capas superiores en src/util o src/host:"
  echo "$bad"
  exit 1
fi
