#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: a navigation of the window to a site path that the
# server redirects to another host hands the redirect's target, whole, to xdg-open (a recording
# stand-in) exactly once, and the window keeps the page it had, which goes on running.
#
# WebKitGTK does not tell which frame a script-started navigation belongs to before its request,
# so the program judges such a navigation on its answer: the engine follows the redirect and the
# other host gets one request (nginx logs it) before the window drops the load. What is asserted
# is what the program does with it.
#
# Usage: redirect_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: redirect_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
outside_url="https://$other/destino?x=1&y=2#parte"

# The sign-in page: once loaded, its script sends the window to /sair, then keeps reporting
# that it is alive, with a count that starts again only if the page is loaded anew.
cat >"$work/site/entrar.html" <<'EOF'
<!DOCTYPE html>
<html><body><script>
window.addEventListener("load", () => {
  let count = 0;
  setInterval(() => fetch("/report?name=vivo&outcome=" + ++count, { cache: "no-store" }), 200);
  location.href = "/sair";
});
</script></body></html>
EOF
cat >"$work/server.conf" <<EOF
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /sair { return 302 "$outside_url"; }
location = /report { return 204; }
EOF

# Done once the stand-in has been started and the page has reported three more times since:
# time enough for a second hand-off or a new page to show up.
cat >"$work/finished.sh" <<'EOF'
alive_before=""
alive_reports() { grep -c $'^GET\t/report?name=vivo&' "$SANDBOX_ACCESS_LOG"; }
finished() {
    if [ -z "$alive_before" ]; then
        compgen -G "$out/opened.*" >/dev/null || return 1
        alive_before=$(alive_reports)
    fi
    [ "$(alive_reports)" -ge $((alive_before + 3)) ] && touch "$out/alive-after-hand-off"
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

# How many GETs of a path on the site host were answered with a status.
requests() {
    awk -F'\t' -v path="$1" -v status="$2" -v host="$host" '
        $1 == "GET" && $2 == path && $3 == status && $4 == host' "$log" 2>/dev/null | wc -l
}
# No count came twice: a page loaded anew would count from 1 again.
counts_go_on() {
    reports | awk -F'\t' -v host="$host" '
        $1 == host && $2 == "vivo" { if (seen[$3]++) exit 1; reported++ }
        END { exit !(reported >= 3) }'
}

check "the server redirected /sair" test "$(requests /sair 302)" -eq 1
check "xdg-open was started exactly once" opened_once
check "xdg-open received the whole redirect target as its single argument" opened_with "$outside_url"
check "the sign-in page was loaded once" test "$(requests /entrar 200)" -eq 1
check "the page went on reporting after the hand-off" test -f "$work/out/alive-after-hand-off"
check "the page was never loaded anew" counts_go_on
check "the program kept running" test -f "$work/out/still-running"

finish
