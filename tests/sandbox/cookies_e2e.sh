#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, started twice with the same per-user folders: a
# cookie the site set with a day's lifetime in the first run is sent again in the second, from
# a store in the program's data folder, while a session cookie (no expiry) ended with the first.
#
# Usage: cookies_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: cookies_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
data=$work/dados
mkdir -p "$data" "$work/cache"

# The sign-in page reports which cookies it is sent (/eco answers with a redirect whose address
# carries them, so the access log keeps them), then has the site set both (/definir), then
# reports the end.
site_page cookies_entrar.html entrar.html
cat >"$work/server.conf" <<'CONF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /eco { return 302 "/report?name=cookies&outcome=[$cookie_duradouro|$cookie_sessao]"; }
location = /definir {
    add_header Set-Cookie "duradouro=d1a; Max-Age=86400; Path=/; Secure; HttpOnly" always;
    add_header Set-Cookie "sessao=s2b; Path=/; Secure; HttpOnly" always;
    return 204;
}
location = /report { return 204; }
CONF

# Both runs keep their web data in the same folders, outside the sandbox's own home.
cat >"$work/finished.sh" <<CONDITION
export XDG_DATA_HOME="$data" XDG_CACHE_HOME="$work/cache"
finished() { grep -q \$'^GET\t/report?name=fim&' "\$SANDBOX_ACCESS_LOG"; }
CONDITION

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"
first=$(report "$host" cookies)
check "the first run ended with the program still running" test -f "$work/out/still-running"
rm -f "$work/out/still-running"

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"
second=$(report "$host" cookies)

check "the first run had no cookie to send" test "$first" = "[|]"
check "after the restart the lasting cookie was sent and the session cookie was not" \
    test "$second" = "[d1a|]"
[ "$second" = "[d1a|]" ] || echo "  got: $second"
check "the cookies are kept in the program's data folder" \
    test -s "$data/br.com.ventarol.app.desktop/cookies.sqlite"

finish
