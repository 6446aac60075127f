#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the web process that shows the site's page is
# killed. One road per run (the first argument):
#   reload   the page comes back by itself
#   again    killed again right after it came back: the window does not reload a second time
#            but shows a notice whose "Recarregar" button brings the page back
#
# Usage: crash_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: crash_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: crash_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br

site_page crash_entrar.html entrar.html
cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
EOF

# Inside: each time the page has loaded as often as the web process was killed so far (plus
# one), the web process showing it is killed, up to the road's number of kills. After one kill,
# done once the page came back; after two, once the notice shows its button, the page is watched
# two more seconds (it must not come back by itself), the button is pressed by its name, and done
# once the page came back (or 20 s after the kill).
case $road in
reload) echo "kills=1" >"$work/finished.sh" ;;
again) echo "kills=2" >"$work/finished.sh" ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
cat >>"$work/finished.sh" <<'EOF'
accessibility=1
killed=0
last_kill_at=""
notice_at=""
loads() { grep -c $'^GET\t/report?name=carregada&' "$SANDBOX_ACCESS_LOG"; }
# The program's web processes: its descendants named WebKitWebProcess (as far as the kernel
# keeps the name).
web_processes() {
    local queue=("$pid") next child
    while [ ${#queue[@]} -gt 0 ]; do
        next=("${queue[@]:1}")
        for child in $(cat /proc/"${queue[0]}"/task/*/children 2>/dev/null); do
            next+=("$child")
            [ "$(cat /proc/"$child"/comm 2>/dev/null)" = WebKitWebProces ] && echo "$child"
        done
        queue=("${next[@]}")
    done
}
finished() {
    local count
    count=$(loads)
    if [ "$killed" -lt "$kills" ] && [ "$count" -eq $((killed + 1)) ]; then
        local victims
        victims=$(web_processes)
        [ -n "$victims" ] || return 1
        # shellcheck disable=SC2086
        kill -KILL $victims
        killed=$((killed + 1))
        last_kill_at=$SECONDS
        echo "$killed" >"$out/kills"
        return 1
    fi
    [ "$killed" -eq "$kills" ] || return 1
    [ "$kills" -eq 1 ] && [ "$count" -gt "$killed" ] && return 0
    if [ ! -f "$out/loads-before-button" ]; then
        accessible find '^Ventarol$' 'push button' Recarregar || return 1
        [ -n "$notice_at" ] || notice_at=$SECONDS
        [ $((SECONDS - notice_at)) -ge 2 ] || return 1
        echo "$count" >"$out/loads-before"
        accessible press '^Ventarol$' 'push button' Recarregar &&
            mv "$out/loads-before" "$out/loads-before-button"
        return 1
    fi
    [ "$count" -gt "$(cat "$out/loads-before-button")" ] || [ $((SECONDS - last_kill_at)) -ge 20 ]
}
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

loads() { requests "/report?name=carregada&outcome=null" | wc -l; }
case $road in
reload)
    check "the web process was killed" test "$(cat "$work/out/kills" 2>/dev/null)" = 1
    check "the page came back by itself" test "$(loads)" -eq 2
    ;;
again)
    check "the web process was killed twice" test "$(cat "$work/out/kills" 2>/dev/null)" = 2
    check "the page came back once and not by itself after the second crash" \
        test "$(cat "$work/out/loads-before-button" 2>/dev/null)" = 2
    check "the notice's Recarregar button brought it back" test "$(loads)" -eq 3
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
