#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster started for it (address in
# QUELVO_TEST_PG), stopped on any exit; for benchmarks and single test runs:
#   bash scripts/with-pg.sh build/bin/bench_netload --pg
set -euo pipefail
source "$(dirname "$0")/pg-cluster.sh"
trap stop_cluster EXIT
trap 'exit 130' INT TERM
start_cluster
"$@"
