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

pg_bin() {
  local v
  for v in $(ls -1 /usr/lib/postgresql 2>/dev/null | sort -rn); do
    if [[ -x /usr/lib/postgresql/$v/bin/initdb && -x /usr/lib/postgresql/$v/bin/pg_ctl ]]; then
      echo "/usr/lib/postgresql/$v/bin"
      return 0
    fi
  done
  return 1
}

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

PG_DIR=""
PG_AS=()
stop_cluster() {
  if [[ -n "$PG_DIR" && -f "$PG_DIR/data/postmaster.pid" ]]; then
    "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [[ -n "$PG_DIR" ]]; then rm -rf "$PG_DIR"; fi
}
trap stop_cluster EXIT
trap 'exit 130' INT TERM

start_cluster() {
  PG_BIN=$(pg_bin) || { echo "PostgreSQL no está instalado (initdb, pg_ctl)"; return 1; }
  PG_DIR=$(mktemp -d /tmp/quelvo-test-pg-XXXXXX)
  if [[ $(id -u) -eq 0 ]]; then
    # The server refuses to run as root: the cluster belongs to postgres.
    id postgres >/dev/null 2>&1 || { echo "Se ejecuta como root y no existe el usuario postgres"; return 1; }
    chown postgres: "$PG_DIR"
    PG_AS=(runuser -u postgres --)
  fi
  local port
  port=$(free_port)
  "${PG_AS[@]}" "$PG_BIN/initdb" -D "$PG_DIR/data" -A trust -U quelvo -E UTF8 --locale=C --no-sync \
    >"$PG_DIR/initdb.log" 2>&1 || { cat "$PG_DIR/initdb.log"; return 1; }
  "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
    -o "-h 127.0.0.1 -p $port -k $PG_DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null || { cat "$PG_DIR/server.log"; return 1; }
  export QUELVO_TEST_PG="host=127.0.0.1 port=$port user=quelvo dbname=postgres"
}

if ! start_cluster; then
  echo "Sin PostgreSQL: las pruebas sobre PostgreSQL se omiten${CI:+ (CI: fallan)}" >&2
  unset QUELVO_TEST_PG
fi

cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
