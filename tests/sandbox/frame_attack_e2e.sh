#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: a frame of another host fills the site's page and
# tries to act in the window. One road per run (the first argument); in each, the site's page
# stays, loaded once and reporting that it is alive:
#   blob_top       on a click, the frame sends the top window to an HTML page of its own blob:
#                  its script never runs
#   data_download  on a click, the frame sends the top window to a data: file: nothing is saved
#   blob_download  on a click, the frame sends the top window to a blob: file of its own: nothing
#                  is saved
#   mailto_flood   without a click, the frame goes to eight mailto: addresses: nothing is handed
#                  out
#   click_flood    on one click, the frame goes to eight mailto: addresses and sends the top
#                  window to eight addresses of a third host: xdg-open starts at most once, and
#                  the third host sees no request
#   ask_flood      the frame goes to an address of an unknown scheme every 300 ms, and on a click:
#                  the click raises the question once; after Escape it is not raised again
#
# Usage: frame_attack_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: frame_attack_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: frame_attack_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
third=terceiro.example.org

at_once=""
on_click=""
eight() { printf 'for (let i = 1; i <= 8; i++) { %s }' "$1"; }
case $road in
blob_top)
    on_click="top.location = page('<title>Fraude</title><script>fetch(\"https://$host/report?name=fraude\")</scr' + 'ipt>', 'text/html');" ;;
data_download)
    on_click="top.location = 'data:application/octet-stream;base64,UEsDBAo=';" ;;
blob_download)
    on_click="top.location = page('conteudo', 'application/octet-stream');" ;;
mailto_flood)
    at_once=$(eight "setTimeout(() => { location.href = 'mailto:ana' + i + '@example.org'; }, 100 * i);") ;;
click_flood)
    on_click="$(eight "setTimeout(() => { location.href = 'mailto:ana' + i + '@example.org'; }, 50 * i);")
$(eight "setTimeout(() => { top.location = 'https://$third/fora' + i; }, 60 * i);")" ;;
ask_flood)
    at_once="setInterval(() => { location.href = 'zoommtg://zoom.us/join?n=1'; }, 300);"
    on_click="location.href = 'zoommtg://zoom.us/join?n=2';" ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page frame_attack_entrar.html entrar.html OTHER="$other"
site_page frame_attack_quadro.html quadro.html AT_ONCE="$at_once" ON_CLICK="$on_click"

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|quadro)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF

# Inside: once the frame is ready, click into it (except mailto_flood); then watch for 4 s,
# answering the first question with Escape and counting the questions raised after it.
echo "road=$road" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads"
reported() { grep -q $'^GET\t/report?name='"$1"'\b' "$SANDBOX_ACCESS_LOG"; }
question() { xdotool search --onlyvisible --name '^Abrir em outro programa$' 2>/dev/null | head -n1; }
started=""
escaped=""
finished() {
    if [ -z "$started" ]; then
        reported pronto || return 1
        if [ "$road" != mailto_flood ]; then
            xdotool mousemove --window "$(xdotool search --onlyvisible --name '^Ventarol$' | head -n1)" \
                300 300 click 1 || return 1
        fi
        started=$SECONDS
        return 1
    fi
    local shown
    shown=$(question)
    if [ -n "$shown" ]; then
        if [ -z "$escaped" ]; then
            : >"$out/asked"
            xdotool mousemove --window "$shown" 20 20 key Escape
            escaped=$SECONDS
        else
            : >"$out/asked-again"
        fi
    fi
    [ $((SECONDS - started)) -ge 4 ] || return 1
    [ -z "$escaped" ] || [ $((SECONDS - escaped)) -ge 3 ] || return 1
    (cd "$HOME/Downloads" && ls -A) >"$out/listing"
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --extra-host "$third" \
    --server-conf "$work/server.conf"

handed_out() { compgen -G "$work/out/opened.*" | wc -l; }
# No count came twice: a page loaded anew would count from 1 again.
counts_go_on() {
    reports | awk -F'\t' -v host="$host" '
        $1 == host && $2 == "vivo" { if (seen[$3]++) exit 1; reported++ }
        END { exit !(reported >= 10) }'
}
check "the sign-in page was loaded once" test "$(requests /entrar | wc -l)" -eq 1
check "the site's page stayed, alive" counts_go_on
check "no page of the frame's replaced it" test "$(requests '/report?name=fraude' | wc -l)" -eq 0
check "the third host saw no request" \
    awk -F'\t' -v third="$third" '$4 == third { found = 1 } END { exit found }' "$log"
check "nothing was saved" test -f "$work/out/listing" -a ! -s "$work/out/listing"
case $road in
click_flood) check "xdg-open started at most once ($(handed_out))" test "$(handed_out)" -le 1 ;;
ask_flood)
    check "one click raised the question" test -f "$work/out/asked"
    check "after Escape it was not raised again" test ! -f "$work/out/asked-again"
    check "nothing was handed out" test "$(handed_out)" -eq 0
    ;;
*) check "nothing was handed out" test "$(handed_out)" -eq 0 ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
