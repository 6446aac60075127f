#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the browser keys and the page's own dialogs, used
# with xdotool once the site's page has loaded and been clicked. One road per run (the first
# argument):
#   zoom          Ctrl+plus zooms in: the page's viewport gets narrower in CSS pixels
#   reload        F5 loads the page again, and may take it from the cache
#   hard_reload   Ctrl+Shift+R and Ctrl+F5 load it again from the server (Cache-Control:
#                 no-cache)
#   print         Ctrl+P shows the desktop's print dialog
#   script_print  the page's window.print() shows it too
#   find          Ctrl+F opens the find bar (the viewport gets shorter); Esc closes it again
#   find_next     with a word four times on the page: F3 and Shift+F3 from the find bar, and
#                 Ctrl+G from the page with the bar closed (opening it again), move the
#                 selection to the next and previous match
#   escape_stop   the click goes on to a page that arrives slowly; Esc reaches that page and
#                 stops the load (the server sees the transfer end early)
#   wheel         Ctrl+wheel up zooms in as well
#   back          the click goes on to a second page; Alt+Left comes back, Alt+Right goes
#                 forward again
#   mouse_back    the same with the mouse's back and forward buttons
#   alert, confirm, prompt
#                 the click opens the page's dialog; Return closes it with its answer (for the
#                 prompt, the text typed)
#   page_keeps    a page that keeps Ctrl+F and Ctrl+P for itself (preventDefault) gets them:
#                 no find bar, no print dialog
#   file          the click on a file input opens the file chooser, a window of its own
#
# Usage: keys_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: keys_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: keys_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br

# The road's steps, each the arguments of one xdotool call.
case $road in
zoom) steps=("key ctrl+plus") ;;
wheel) steps=("keydown ctrl click 4 keyup ctrl") ;;
reload) steps=("key F5") ;;
hard_reload) steps=("key ctrl+shift+r" "key ctrl+F5") ;;
print) steps=("key ctrl+p") ;;
script_print) steps=() ;;
find) steps=("key ctrl+f" "key Escape") ;;
find_next) steps=("key ctrl+f" "type alvo" "key F3" "key F3" "key shift+F3" "key Escape"
    "key ctrl+g") ;;
escape_stop) steps=("key Escape") ;;
back) steps=("key alt+Left" "key alt+Right") ;;
mouse_back) steps=("click 8" "click 9") ;;
alert | confirm) steps=("key Return") ;;
prompt) steps=("type Ana" "key Return") ;;
file) steps=() ;;
page_keeps) steps=("key ctrl+f" "key ctrl+p") ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

# The page reports its viewport once loaded ("tamanho") and after every change
# ("tamanho-depois") and its path each time it is shown ("mostrada"); its click handler prints
# for the script_print road and goes on to the second page for the back road.
site_page keys_entrar.html entrar.html ROAD="$road" \
    FILE_INPUT="$([ "$road" = file ] && echo '<input type="file" style="width:100%;height:100%">')"
cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|segunda)$ { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /lenta { default_type text/html; limit_rate 2k; }
EOF
# A page of 400 KB that takes minutes to arrive; it reports the Escape key it sees, a moment
# later (stopping the load cancels the requests under way).
if [ "$road" = escape_stop ]; then
    {
        echo '<!DOCTYPE html><html><head><meta charset="utf-8"><script>'
        echo 'addEventListener("keydown", (e) => { if (e.key === "Escape")'
        echo '  setTimeout(() => fetch("/report?name=esc&outcome=true"), 500); });'
        echo '</script></head><body>'
        head -c 400000 /dev/zero | tr '\0' 'a'
        echo '</body></html>'
    } >"$work/site/lenta"
fi

# Inside: once the page has loaded, click it (which gives it the keyboard focus), then take the
# steps one by one, a second apart; done 3 s after the last step (or the click), having noted
# whether a print dialog was on the display at that moment.
{
    echo "road=$road"
    declare -p steps
} >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
step=-1
step_at=0
windows() { xdotool search --onlyvisible --name . 2>/dev/null | wc -l; }
finished() {
    grep -q $'^GET\t/report?name=tamanho&' "$SANDBOX_ACCESS_LOG" || return 1
    [ $((SECONDS - step_at)) -ge 1 ] || return 1
    if [ "$step" -lt 0 ]; then
        local main
        main=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1)
        [ -n "$main" ] || return 1
        xdotool mousemove --window "$main" 300 300 click 1
    elif [ "$step" -lt ${#steps[@]} ]; then
        # shellcheck disable=SC2086
        xdotool ${steps[$step]}
    elif [ $((SECONDS - step_at)) -ge 3 ]; then
        xdotool search --onlyvisible --name '^(Print|Imprimir)$' >"$out/print-dialog" 2>/dev/null
        windows >"$out/windows-at-end"
        return 0
    else
        return 1
    fi
    step=$((step + 1))
    step_at=$SECONDS
    return 1
}
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

# The reports of the viewport's size, one "WIDTH HEIGHT" line each, in order.
sizes() { reports | awk -F'\t' '$2 ~ /^tamanho/ { gsub(/[][]/, "", $3); sub(",", " ", $3); print $3 }'; }
shown() { reports | awk -F'\t' '$2 == "mostrada" { printf "%s ", $3 }'; }
print_dialog() { test -s "$work/out/print-dialog"; }
loads() { requests /entrar | wc -l; }
# The Cache-Control header of each load of the page, in order.
cache_control() { requests /entrar | cut -f6 | paste -sd' '; }
# The matches the selection was on, in order ("zero", "um", "dois" or "tres").
selected() { reports | awk -F'\t' '$2 == "selecao" { printf "%s ", $3 }'; }

mapfile -t seen < <(sizes)
echo "viewport sizes: ${seen[*]}"
case $road in
zoom)
    check "the viewport got narrower after Ctrl+plus" \
        test ${#seen[@]} -eq 2 -a "${seen[1]% *}" -lt "${seen[0]% *}"
    ;;
reload)
    check "F5 loaded the page again" test "$(loads)" -eq 2
    check "... not bypassing the cache" test "$(cache_control | cut -d' ' -f2)" != no-cache
    ;;
hard_reload)
    check "Ctrl+Shift+R and Ctrl+F5 each loaded it from the server" \
        test "$(cache_control | cut -d' ' -f2-)" = "no-cache no-cache"
    echo "  Cache-Control of each load: $(cache_control)"
    ;;
find_next)
    check "the selection went to the next, next, previous and next match" \
        test "$(selected)" = '"zero" "um" "dois" "um" "dois" '
    echo "  selected: $(selected)"
    ;;
escape_stop)
    check "the slow page saw Escape" test "$(report "$host" esc)" = true
    check "Escape ended its transfer" requested /lenta
    ;;
print | script_print)
    check "the print dialog was shown" print_dialog
    ;;
find)
    check "Ctrl+F took room for the find bar and Esc gave it back" \
        test ${#seen[@]} -eq 3 -a "${seen[1]#* }" -lt "${seen[0]#* }" -a "${seen[2]}" = "${seen[0]}"
    ;;
back | mouse_back)
    check "back, then forward" test "$(shown)" = '"/entrar" "/segunda" "/entrar" "/segunda" '
    ;;
wheel)
    check "the viewport got narrower after Ctrl+wheel up" \
        test ${#seen[@]} -eq 2 -a "${seen[1]% *}" -lt "${seen[0]% *}"
    ;;
alert)
    check "the alert was shown and Return closed it" test "$(report "$host" alert)" = true
    ;;
confirm)
    check "the confirmation was shown and Return answered it" test "$(report "$host" confirm)" = true
    ;;
prompt)
    check "the prompt was shown and answered with what was typed" test "$(report "$host" prompt)" = '"Ana"'
    ;;
page_keeps)
    check "the page got both keys" test "$(report "$host" guardou-f)$(report "$host" guardou-p)" = truetrue
    check "no find bar took room from it" test ${#seen[@]} -eq 1
    check "no print dialog was shown" test ! -s "$work/out/print-dialog"
    ;;
file)
    check "the click opened the file chooser, a second window" \
        test "$(cat "$work/out/windows-at-end" 2>/dev/null)" = 2
    ;;
esac
[ "$road" = back ] || [ "$road" = mouse_back ] ||
    check "the page was loaded once, except by a reload" test "$(loads)" -eq \
        "$(case $road in reload) echo 2 ;; hard_reload) echo 3 ;; *) echo 1 ;; esac)"
check "the program kept running" test -f "$work/out/still-running"

finish
