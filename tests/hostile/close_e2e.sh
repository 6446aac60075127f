#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, with an update endpoint that accepts the request
# and never answers (nginx passes "/desktop/latest.json" on to a local server that reads the
# request and then stays silent; the program sets no time limit). While verificar_atualizacao
# waits, the page's versao_app call is still answered; then the main window is closed as a
# window manager would, and the program must end on its own within a few seconds, with status
# 0, leaving nothing in its temporary folder.
#
# Usage: close_e2e.sh PATH-TO-VENTAROL PATH-TO-hostile_close_window
set -uo pipefail

program=$(readlink -f "${1:?usage: close_e2e.sh PATH-TO-VENTAROL PATH-TO-CLOSE-WINDOW}")
close_window=$(readlink -f "${2:?usage: close_e2e.sh PATH-TO-VENTAROL PATH-TO-CLOSE-WINDOW}")
here=$(dirname "$(readlink -f "$0")")
hostile=$here
# shellcheck source=../sandbox/e2e_lib.sh
source "$here/../sandbox/e2e_lib.sh"
host=app.ventarol.com.br
backend_port=8099
# What "a few seconds" means here: the close must be over well before this.
close_limit_ms=5000
program_tmp=$work/program-tmp
mkdir -p "$program_tmp"

# The page starts the check without waiting for it, then asks for the version.
site_page close_entrar.html entrar.html

cat >"$work/server.conf" <<EOF
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /desktop/latest.json {
    proxy_pass http://127.0.0.1:$backend_port;
    proxy_read_timeout 1h;
}
EOF

cat >"$work/inside.sh" <<'EOF'
out=$1 program=$2 bin=$3 backend=$4 port=$5 close_window=$6 program_tmp=$7 hostile=$8
# shellcheck source=close_lib.sh
source "$hostile/close_lib.sh"
program_environment "$bin" "$program_tmp"
python3 "$backend" "$port" "$out" &
backend_pid=$!
"$program" >"$out/program.log" 2>&1 &
pid=$!
ready() {
    [ -f "$out/backend-request" ] && grep -q $'^GET\t/report?name=versao&' "$SANDBOX_ACCESS_LOG"
}
for _ in $(seq 300); do
    ready && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
window=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n 1)
if ready && [ -n "$window" ]; then
    close_and_time "$out" "$pid" "$close_window" "$window"
fi
end_program "$out" "$pid"
# nginx writes its log line for the abandoned request, and drops the endpoint's connection,
# once the client has gone.
for _ in $(seq 50); do
    grep -q $'^GET\t/desktop/latest.json\t499' "$SANDBOX_ACCESS_LOG" &&
        [ -f "$out/backend-client-left" ] && break
    sleep 0.1
done
cp "$SANDBOX_ACCESS_LOG" "$out/access.log"
kill "$backend_pid"
exit 0
EOF

"$here/../sandbox/run-in-sandbox" --serve "$work/site" --xvfb --site-host "$host" \
    --server-conf "$work/server.conf" -- \
    bash "$work/inside.sh" "$work/out" "$program" "$work/bin" "$hostile/silent_backend.py" \
    "$backend_port" "$close_window" "$program_tmp" "$hostile"
check "the sandbox ran" test $? -eq 0

close_ms=$(cat "$work/out/close-ms" 2>/dev/null)
echo "backend request: $(cat "$work/out/backend-request" 2>/dev/null)"
echo "closed in ${close_ms:-?} ms"
check "the endpoint got the manifest request" \
    grep -q '^GET /desktop/latest.json' "$work/out/backend-request"
check "versao_app was answered while the check waited" \
    test "$(report "$host" versao)" = '{"ok":true,"value":"1.0.3"}'
waiting_at_close() { ! grep -q $'^GET\t/report?name=verificar&' "$work/out/before-close.log"; }
check "the check was still waiting when the window closed" waiting_at_close
# The page may still hear the check's end (the send error) while the program shuts down.
echo "the check's answer, if the page heard one: $(report "$host" verificar)"
check "the program ended after its window closed" test -n "$close_ms"
check "... within $close_limit_ms ms" test "${close_ms:-999999}" -lt "$close_limit_ms"
check "... with status 0" test "$(cat "$work/out/status" 2>/dev/null)" = 0
check "its request was dropped with it (nginx: 499)" \
    grep -q $'^GET\t/desktop/latest.json\t499' "$log"
check "... and nginx let the endpoint go" test -f "$work/out/backend-client-left"
check "nothing was written to the program's temporary folder" test -z "$(ls -A "$program_tmp")"

finish
