#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's page relaxes document.domain and holds
# a frame from a sibling sub-domain that does the same, so that the frame can reach the top
# window. The frame's calls through the top page's window.ventarol (directly, or evaluated in the
# top page, through the top page's own Promise or a timer with a string) get the refusal text and
# never an answer; a request event it dispatches on the top window is no call at all and gets
# nothing. While the top page's domain is relaxed no caller can be told apart, so the top page's
# own calls are refused too, and the frame sees no answer.
#
# Usage: frame_calls_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: frame_calls_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
sibling=outro.ventarol.com.br

site_page frame_calls_relato.js relato.js

# The top page: relaxes its domain, calls versao_app once the frame is listening, and reports.
site_page frame_calls_entrar.html entrar.html SIBLING="$sibling"

# The frame: relaxes its domain too, then calls through the top page every way it can, and
# listens for every answer event on the top window.
site_page frame_calls_quadro.html quadro.html

cat >"$work/server.conf" <<'CONF'
location ~ ^/(entrar|quadro)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
CONF

cat >"$work/finished.sh" <<'CONDITION'
finished() { grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG"; }
CONDITION

run_program "$program" --site-host "$host" --extra-host "$sibling" --server-conf "$work/server.conf"

refused='{"ok":false,"error":"Command versao_app not allowed by ACL"}'
frame_got() {
    local name=$1 expected=$2 what=$3 got
    got=$(report "$sibling" "$name")
    check "$what" test "$got" = "$expected"
    [ "$got" = "$expected" ] || echo "  got: $got"
}
frame_got alcance '"function"' "the frame reaches the top page's window.ventarol"
frame_got invoke "$refused" "the frame calling the top page's invoke is refused"
frame_got evento '"sem resposta"' "the frame's request event on the top window gets nothing"
frame_got eval "$refused" "the frame's call evaluated in the top page is refused"
frame_got promessa "$refused" "the frame's call through the top page's Promise is refused"
frame_got temporizador "$refused" "the frame's call through a string timer is refused"
frame_got visto '[]' "the frame sees no answer"
check "the top page's own call is refused while its domain is relaxed" \
    test "$(report "$host" topo)" = "$refused"
check "the program kept running" test -f "$work/out/still-running"

finish
