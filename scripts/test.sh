#!/usr/bin/env bash
# Builds everything and runs every test: once on SQLite and, for the tests
# that reach the data, once more on a private PostgreSQL cluster started here
# for the run (a temporary folder, a free loopback port, stopped on any exit).
# Its address goes to the tests in QUELVO_TEST_PG; each test process makes its
# own database in it. Without PostgreSQL the PostgreSQL runs are skipped,
# unless CI=true, where they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

source scripts/pg-cluster.sh
trap stop_cluster EXIT
trap 'exit 130' INT TERM

if ! start_cluster; then
  echo "Sin PostgreSQL: las pruebas sobre PostgreSQL se omiten${CI:+ (CI: fallan)}" >&2
  unset QUELVO_TEST_PG
fi

cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
