# Sourced by the scripts that start a throwaway PostgreSQL server in $PG_DIR.
# as_pg CMD: runs CMD as the server's owner (postgres when we are root, else ourselves).
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres "$PG_DIR"
    su postgres -s /bin/sh -c "$*"
  else
    sh -c "$*"
  fi
}
