#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libquazip1-qt6-dev libfreexl-dev libcurl4-openssl-dev libsqlite3-dev libpq-dev
  qt6-svg-dev libemf2svg-dev libwmf-dev
  sqlite3 postgresql
  libgrpc++-dev protobuf-compiler-grpc protobuf-compiler libprotobuf-dev libsodium-dev
  poppler-utils python3-aiosmtpd openssl
  libqpdf-dev libgoogle-perftools-dev libfontconfig-dev libfreetype-dev libdeflate-dev libharfbuzz-dev
  clang libclang-rt-14-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Instalando paquetes: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
