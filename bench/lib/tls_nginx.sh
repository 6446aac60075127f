# Sourced by the benchmark scripts: a throwaway CA, a certificate for 127.0.0.1 and a local
# nginx serving the current folder over TLS on a free port.
#
#   source bench/lib/tls_nginx.sh
#   serve_folder_over_tls PROBE_PATH   # sets $port, $nginx_pid; writes ca.pem
# With NGINX_CPU set, the server runs on that CPU alone.
# The caller removes its folder; stop_nginx ends the server.

nginx_pid=""

stop_nginx() {
  if [[ -n "$nginx_pid" ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}

serve_folder_over_tls() {
  local probe="$1" work
  work="$(pwd)"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=bench-ca \
    -keyout ca.key -out ca.pem 2> /dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 \
    -keyout server.key -out server.csr 2> /dev/null
  printf 'subjectAltName=IP:127.0.0.1\n' > san.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 \
    -extfile san.ext -out server.pem 2> /dev/null

  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  mkdir -p logs tmp
  cat > nginx.conf <<CONF
worker_processes 1;
error_log $work/logs/error.log;
pid $work/nginx.pid;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/server.pem;
    ssl_certificate_key $work/server.key;
    root $work;
  }
}
CONF
  ${NGINX_CPU:+taskset -c "$NGINX_CPU"} nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -s --cacert ca.pem -o /dev/null "https://127.0.0.1:$port/$probe" && return 0
    sleep 0.1
  done
  echo "nginx did not come up" >&2
  return 1
}
