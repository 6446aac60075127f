#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the start page reaches the site and opens its
# sign-in page with the product tag in the user agent, and a link from a site page to another
# host goes to xdg-open (a recording stand-in) exactly once, whole, before any request to that
# host, while the window stays.
#
# Usage: navigation_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: navigation_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
outside_url="https://$other/destino?x=1&y=2#parte"

# The sign-in page follows a link to another host once.
site_page navigation_entrar.html entrar.html OUTSIDE_URL="$outside_url"
cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
EOF

# Done 2 s after the stand-in has been started: time enough for a second hand-off to show up.
cat >"$work/finished.sh" <<'EOF'
opened_at=""
finished() {
    compgen -G "$out/opened.*" >/dev/null || return 1
    [ -n "$opened_at" ] || opened_at=$SECONDS
    [ $((SECONDS - opened_at)) -ge 2 ]
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

tag=" VentarolDesktop/1.0.3"
entrar_seen() {
    awk -F'\t' -v host="$host" -v tag="$tag" '
        $1 == "GET" && $2 == "/entrar" && $4 == host &&
        substr($5, length($5) - length(tag) + 1) == tag { found = 1 }
        END { exit !found }' "$log"
}
no_request_to_other() {
    [ -f "$log" ] && ! awk -F'\t' -v other="$other" '$4 == other { found = 1 } END { exit !found }' "$log"
}

check "the start page asked the site for /favicon.svg" grep -q $'^GET\t/favicon.svg\t' "$log"
check "the window opened /entrar on the site with the product tag in the user agent" entrar_seen
check "xdg-open was started exactly once" opened_once
check "xdg-open received the whole URL as its single argument" opened_with "$outside_url"
check "nginx saw no request for the other host" no_request_to_other
check "the program kept running" test -f "$work/out/still-running"

finish
