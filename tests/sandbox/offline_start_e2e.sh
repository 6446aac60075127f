#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, started while the site does not answer (nginx
# stopped): the start page shows its offline notice, and once nginx has been started it goes
# on to the site's "/entrar" by itself (its retry every 5 seconds), with nobody touching it.
#
# The offline notice is recognised in the window's pixels: only in that state does the page
# show its "Tentar de novo" button, the one area of colour #0050e6 (the connecting state shows
# text alone).
#
# Usage: offline_start_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: offline_start_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"

site_page offline_start_entrar.html entrar.html
cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
EOF

# Sourced inside the sandbox before the program starts: the site goes away first. Then, once a
# screenshot shows the retry button, nginx starts again; done when /entrar has been asked for.
cat >"$work/finished.sh" <<'EOF'
"$SANDBOX_CTL" nginx stop
: >"$out/online-at"
retry_button_shown() {
    local window shot=$out/offline.png pixels
    window=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1)
    [ -n "$window" ] && import -window "$window" "$shot" 2>/dev/null || return 1
    pixels=$(convert "$shot" -fill black +opaque '#0050e6' -fill white -opaque '#0050e6' \
        -format '%[fx:round(mean*w*h)]' info:)
    [ "$pixels" -ge 1000 ]
}
finished() {
    if [ ! -s "$out/online-at" ]; then
        if retry_button_shown; then
            "$SANDBOX_CTL" nginx start
            echo "$SECONDS" >"$out/online-at"
        fi
        return 1
    fi
    grep -q $'^GET\t/entrar\t' "$SANDBOX_ACCESS_LOG" || return 1
    echo "$SECONDS" >"$out/entrar-at"
}
EOF

run_program "$program" --server-conf "$work/server.conf"

check "the start page showed the offline notice with its retry button" \
    test -s "$work/out/online-at"
check "then the start page asked the site for /favicon.svg" \
    grep -q $'^GET\t/favicon.svg\t' "$log"
check "and opened /entrar by itself" grep -q $'^GET\t/entrar\t' "$log"
check "the program kept running" test -f "$work/out/still-running"
if [ -s "$work/out/entrar-at" ]; then
    echo "(/entrar $(($(cat "$work/out/entrar-at") - $(cat "$work/out/online-at"))) s after nginx started)"
fi

finish
