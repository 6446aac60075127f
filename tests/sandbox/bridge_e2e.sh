#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's own page calls the page commands
# through window.ventarol and gets the version or the access refusal; a frame from another host
# inside that page reaches neither the bridge nor the host's message handlers; pages of the site
# host on another port and over plain http are refused.
#
# Each page reports what it saw to the server (GET /report?name=...&outcome=JSON), where the
# access log keeps it.
#
# Usage: bridge_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: bridge_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org

# Shared by the pages: runs the calls one after the other, reports each outcome, then goes on
# to the next page (or reports the end).
site_page bridge_roteiro.js roteiro.js

# The sign-in page: the command calls, with a frame from another host that must have reported
# before the page goes on. The frame reports what it can reach; the page on another port and the
# one over plain http make the call again.
site_page bridge_entrar.html entrar.html OTHER="$other" HOST="$host"
site_page bridge_quadro.html quadro.html
site_page bridge_porta.html porta.html HOST="$host"
site_page bridge_claro.html claro.html

cat >"$work/server.conf" <<'EOF'
listen 127.0.0.1:8443 ssl;
listen 127.0.0.1:80;
location ~ ^/(entrar|quadro|porta|claro)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF

cat >"$work/finished.sh" <<'EOF'
finished() { grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG"; }
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

refused() { printf '{"ok":false,"error":"Command %s not allowed by ACL"}' "$1"; }
version='{"ok":true,"value":"1.0.3"}'
expect() {
    local where=$1 name=$2 expected=$3 what=$4
    check "$what" test "$(report "$where" "$name")" = "$expected"
}
expect "$host" versao_app "$version" "versao_app answers the version"
expect "$host" "versao_app com argumentos" "$version" "versao_app ignores the page's arguments"
expect "$host" maiusculas "$(refused Versao_app)" "a name differing in case is refused"
expect "$host" espaco "$(refused ' versao_app')" "a name with a leading blank is refused"
expect "$host" desconhecido "$(refused comando_inexistente)" "an unknown name is refused"
expect "$host" updater "$(refused 'plugin:updater|check')" \
    "the updater's page interface is refused"
expect "$other" quadro '{"ventarol":false,"handlers":[]}' \
    "a frame from another host reaches neither the bridge nor the handlers"
expect "$host" "https://$host:8443 versao_app" "$(refused versao_app)" "a site page on another port is refused"
expect "$host" "http://$host versao_app" "$(refused versao_app)" "a site page over plain http is refused"
check "the program kept running" test -f "$work/out/still-running"

finish
