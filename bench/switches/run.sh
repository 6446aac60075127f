#!/usr/bin/env bash
# Context switches of one process per GET of a 2 KB body over TLS from the project's test server
# (tests/support/https_server.py, its throwaway CA) or, with SERVER=nginx, from a local nginx
# (bench/lib/tls_nginx.sh): through our client (body read whole, waited for while the I/O thread
# or the waiting thread drives the transfer, and into a sink) and through libcurl's easy
# interface in one thread; then the switches of the same process over IDLE seconds with nothing
# to do after a request.
#
#   bench/switches/run.sh [BUILD_DIR]    (default build/release; needs VENTAROL_BUILD_BENCH=ON)
#   COUNT=300 IDLE=30 SERVER=nginx bench/switches/run.sh
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${1:-$source_dir/build/release}"
tool="$build_dir/bench/switches/ventarol_switches_bench"
count="${COUNT:-300}"
idle="${IDLE:-30}"
[[ -x "$tool" ]] || { echo "missing $tool: cmake --preset release -DVENTAROL_BUILD_BENCH=ON && cmake --build --preset release" >&2; exit 2; }

# shellcheck source=../lib/tls_nginx.sh
source "$source_dir/bench/lib/tls_nginx.sh"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  stop_nginx
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cd "$work"

if [[ "${SERVER:-test}" == nginx ]]; then
  head -c 2048 /dev/zero | tr '\0' 'x' > body.txt
  chmod 644 body.txt
  serve_folder_over_tls body.txt
else
  printf '{"/body.txt": {"body_size": 2048}}' > routes.json
  python3 "$source_dir/tests/support/https_server.py" --dir "$work" > server.out &
  server_pid=$!
  for _ in $(seq 100); do
    [[ -s server.out ]] && break
    sleep 0.1
  done
  port="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["ports"]["https"])' server.out)"
fi

"$tool" "https://127.0.0.1:$port/body.txt" ca.pem "$count" "$idle"
