#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: one way the site's page sends the window to
# another host, chosen by CASE. The address goes to xdg-open (a recording stand-in) once and
# whole, no other host receives any request (nginx answers every host here and logs them all),
# and the page that was shown stays: it goes on reporting that it is alive, never loaded anew,
# with no error page in its place.
#
#   form_post       a form POSTed to another host by script
#   meta_refresh    a meta refresh to another host
#   script          location.assign to another host
#   script_http     the same over plain http, where the engine does not mark a request's
#                   destination
#   redirect_chain  a site address redirected within the site, then to another host and on to a
#                   third: the first address off the site is handed out
#   redirect_http   a site address redirected to another host over plain http
#   redirect_http_chain  the same, and from there on to a third host
#   localhost       location.assign to a plain-http page of the local host, which serves the
#                   packaged pages only under the program's own scheme
#   frame_top       a frame of the site sends the top window to another host
#   unreachable     location.assign to a host that does not resolve
#
# Usage: top_navigation_e2e.sh PATH-TO-VENTAROL CASE
set -uo pipefail

program=$(readlink -f "${1:?usage: top_navigation_e2e.sh PATH-TO-VENTAROL CASE}")
case_name=${2:?usage: top_navigation_e2e.sh PATH-TO-VENTAROL CASE}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
third=terceiro.example.org

# What the page does once loaded (leave), and what must be handed out.
head_extra=""
case "$case_name" in
    form_post)
        expected="https://$other/receber?x=1#fim"
        leave="const form = document.createElement('form');
form.method = 'post'; form.action = '$expected';
form.innerHTML = '<input name=\"ficha\" value=\"segredo\">';
document.body.append(form); form.submit();" ;;
    meta_refresh)
        expected="https://$other/renovar?a=1&b=2"
        head_extra="<meta http-equiv=\"refresh\" content=\"1;url=$expected\">"
        leave="" ;;
    script)
        expected="https://$other/destino?x=1&y=2#parte"
        leave="location.assign('$expected');" ;;
    script_http)
        expected="http://$other/claro?z=1"
        leave="location.assign('$expected');" ;;
    redirect_chain)
        expected="https://$other/primeiro?passo=2"
        leave="location.href = '/sair';" ;;
    redirect_http)
        expected="http://$other/claro?passo=1"
        leave="location.href = '/sair-claro';" ;;
    redirect_http_chain)
        expected="http://$other/primeiro-claro"
        leave="location.href = '/sair-claro-2';" ;;
    localhost)
        expected="http://localhost/sair?x=1"
        leave="location.assign('$expected');" ;;
    frame_top)
        expected="https://$other/topo"
        leave="const frame = document.createElement('iframe');
frame.src = '/quadro'; document.body.append(frame);" ;;
    unreachable)
        expected="https://naoresponde.example.net/x?y=1"
        leave="location.assign('$expected');" ;;
    *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac

# The sign-in page reports that it is alive every 200 ms, with a count that starts again only
# if the page is loaded anew, and leaves soon after it has loaded.
site_page top_navigation_entrar.html entrar.html HEAD_EXTRA="$head_extra" LEAVE="$leave"
site_page top_navigation_quadro.html quadro.html OTHER="$other"
cat >"$work/server.conf" <<CONF
listen 127.0.0.1:80;
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /quadro { default_type text/html; try_files /quadro.html =404; }
location = /sair { return 302 "/sair-2"; }
location = /sair-2 { return 302 "https://$other/primeiro?passo=2"; }
location = /primeiro { return 302 "https://$third/ultimo"; }
location = /sair-claro { return 302 "http://$other/claro?passo=1"; }
location = /sair-claro-2 { return 302 "http://$other/primeiro-claro"; }
location = /primeiro-claro { return 302 "http://$third/ultimo"; }
location = /report { return 204; }
CONF

# Done once the stand-in has been started and the page has reported three more times since:
# time enough for a second hand-off, a request elsewhere or a new page to show up.
cat >"$work/finished.sh" <<'CONDITION'
alive_before=""
alive_reports() { grep -c $'^GET\t/report?name=vivo&' "$SANDBOX_ACCESS_LOG"; }
finished() {
    if [ -z "$alive_before" ]; then
        compgen -G "$out/opened.*" >/dev/null || return 1
        alive_before=$(alive_reports)
    fi
    [ "$(alive_reports)" -ge $((alive_before + 3)) ] && touch "$out/alive-after-hand-off"
}
CONDITION

run_program "$program" --site-host "$host" --extra-host "$other" --extra-host "$third" \
    --server-conf "$work/server.conf"

# GETs of a path on the site host answered with a status.
site_requests() {
    awk -F'\t' -v path="$1" -v status="$2" -v host="$host" '
        $1 == "GET" && $2 == path && $3 == status && $4 == host' "$log" 2>/dev/null | wc -l
}
only_the_site_asked() {
    [ -f "$log" ] && ! awk -F'\t' -v host="$host" '$4 != host { found = 1 } END { exit !found }' "$log"
}
# No count came twice: a page loaded anew would count from 1 again.
counts_go_on() {
    reports | awk -F'\t' -v host="$host" '
        $1 == host && $2 == "vivo" { if (seen[$3]++) exit 1; reported++ }
        END { exit !(reported >= 3) }'
}

check "xdg-open was started exactly once" opened_once
check "xdg-open received the whole address as its single argument" opened_with "$expected"
check "no host but the site received a request" only_the_site_asked
check "the sign-in page was loaded once" test "$(site_requests /entrar 200)" -eq 1
check "the page went on reporting after the hand-off" test -f "$work/out/alive-after-hand-off"
check "the page was never loaded anew" counts_go_on
if [ "$case_name" = redirect_chain ]; then
    check "the site redirected both of its hops" \
        test "$(site_requests /sair 302)" -eq 1 -a "$(site_requests /sair-2 302)" -eq 1
fi
check "the program kept running" test -f "$work/out/still-running"

finish
