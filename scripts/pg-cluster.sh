# A private PostgreSQL cluster for one run (sourced by scripts/test.sh and
# scripts/with-pg.sh): a temporary folder, a free loopback port, trust on
# loopback only, stopped and removed by stop_cluster. start_cluster exports
# its address in QUELVO_TEST_PG ("host=... port=... user=quelvo dbname=postgres").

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
  PG_DIR=""
}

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
    -o "-h 127.0.0.1 -p $port -k $PG_DIR -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=${QUELVO_PG_MAX_CONNECTIONS:-400}" \
    start >/dev/null || { cat "$PG_DIR/server.log"; return 1; }
  export QUELVO_TEST_PG="host=127.0.0.1 port=$port user=quelvo dbname=postgres"
}
