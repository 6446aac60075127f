#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: closing the main window as a window manager's close
# button does (WM_DELETE_WINDOW). One road per run (the first argument):
#   plain       a page that does not ask: the program ends at once, with status 0
#   hung        a page with typed text whose beforeunload would ask, its web process stopped
#               (SIGSTOP) before the close, so it answers nothing: the program ends all the same,
#               with status 0, asking nothing
#   stay        a page with typed text whose beforeunload asks: the program's question comes;
#               Escape keeps the page, which goes on answering, and the program running
#   leave       the same question answered with "Sair" (Alt+S): the program ends with status 0
#   downloads   a download under way: the program asks first; Escape keeps it going; asked
#               again and answered "Cancelar e fechar" (Alt+C), the program ends with status 0 and
#               nothing of the download is left in ~/Downloads
#   popup_page  the page opens a popup of the site whose page has typed text and a beforeunload
#               that asks: closing the main window asks over the popup; Escape keeps both
#               windows and their pages; asked again and answered "Sair", the program ends with
#               status 0
#   popup_downloads  a popup of the site has a download under way: closing the main window
#               asks as in "downloads", and Escape keeps the popup and its download
#
# Usage: close_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: close_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: close_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br

asks=false
content=""
popup_asks=false
popup_content=""
download_link='<a id="baixar" href="/extrato.ofx">extrato</a>'
# Typing into the page opens the popup.
open_popup='<script>document.addEventListener("keydown",
  () => window.open("/janela", "janela", "width=500,height=400"), { once: true });</script>'
head -c 4194304 /dev/urandom >"$work/site/extrato.ofx"
case $road in
plain) ;;
stay | leave | hung) asks=true ;;
downloads) content=$download_link ;;
popup_page) content=$open_popup popup_asks=true ;;
popup_downloads) content=$open_popup popup_content=$download_link ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page close_entrar.html entrar.html ASKS="$asks" CONTENT="$content"
site_page close_janela.html janela.html ASKS="$popup_asks" CONTENT="$popup_content"
cp "$(dirname "$(readlink -f "$0")")/wm_close" "$work/bin/wm_close"

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|janela)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
location = /extrato.ofx {
    default_type application/octet-stream;
    add_header Content-Disposition 'attachment; filename="extrato.ofx"';
    limit_rate 64k;
}
EOF

# Inside: once the page is ready (and has text typed into it, which a page needs before it may
# ask), close the window; answer the question the road's way; for the roads that keep the page,
# done once the question has gone and the pages have reported five more times. On the popup roads the typing opens the popup, which gets text of
# its own (and starts its download) before the main window is closed; done after the second
# close.
echo "road=$road" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads"
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
downloading() { compgen -G "$HOME/Downloads/extrato.ofx.part*" >/dev/null; }
alive() { grep -c $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
step=start
finished() {
    local main question popup
    main=$(named '^Ventarol$')
    popup=$(named '^Janela do site$')
    case $step in
    start)
        reported pronta && [ -n "$main" ] || return 1
        if [ "$road" = downloads ]; then
            downloading || return 1
        fi
        xdotool mousemove --window "$main" 100 100 click 1 type "boleto de março"
        note "typed into the main window ($main)"
        if [ "$road" = hung ]; then
            # The web process itself, not the bwrap that starts it.
            pkill -STOP -f '^/usr/lib/[^ ]*/WebKitWebProcess ' && : >"$out/stopped" &&
                note "stopped the web process"
        fi
        case $road in
        popup_*) step=popup ;;
        *) wm_close "$main" && note "asked the main window to close" && step=closing ;;
        esac
        ;;
    popup)
        reported janela-pronta && [ -n "$popup" ] || return 1
        if [ "$road" = popup_downloads ]; then
            downloading || return 1
        fi
        xdotool mousemove --window "$popup" 50 50 click 1 type "nota fiscal 12"
        note "typed into the popup ($popup)"
        wm_close "$main" && note "asked the main window to close"
        step=closing
        ;;
    closing)
        question=$(named '^(Sair desta página\?|Downloads em andamento)$')
        case $road in
        plain | hung)
            [ -z "$question" ] || : >"$out/asked"
            ! kill -0 "$pid" 2>/dev/null  # done once the program has ended
            return
            ;;
        esac
        [ -n "$question" ] || return 1
        : >"$out/asked"
        note "a question ($question)"
        case $road in
        leave) xdotool mousemove --window "$question" 20 20 key alt+s ;;
        *) xdotool mousemove --window "$question" 20 20 key Escape ;;
        esac
        alive vivo >"$out/alive-at-answer"
        alive janela-viva >"$out/popup-alive-at-answer"
        step=answered
        ;;
    answered)
        if [ "$road" = leave ]; then
            ! kill -0 "$pid" 2>/dev/null  # done once the program has ended
            return
        fi
        [ -z "$(named '^(Sair desta página\?|Downloads em andamento)$')" ] && : >"$out/question-gone"
        # The pages go on answering (a report every 200 ms).
        [ "$(alive vivo)" -ge $(($(cat "$out/alive-at-answer") + 5)) ] && : >"$out/alive-after"
        [ "$(alive janela-viva)" -ge $(($(cat "$out/popup-alive-at-answer") + 5)) ] &&
            : >"$out/popup-alive-after"
        [ -n "$popup" ] && : >"$out/popup-kept"
        [ -f "$out/question-gone" ] && [ -f "$out/alive-after" ] || return 1
        case $road in
        downloads) ;;
        popup_*) [ -f "$out/popup-alive-after" ] && [ -f "$out/popup-kept" ] || return 1 ;;
        *) return 0 ;;
        esac
        [ -n "$main" ] || return 1
        [ "$road" = popup_page ] || ! downloading || : >"$out/kept-downloading"
        wm_close "$main" && note "asked the main window to close again"
        step=again
        ;;
    again)
        question=$(named '^(Sair desta página\?|Downloads em andamento)$')
        [ -n "$question" ] || return 1
        note "asked again ($question)"
        case $road in
        popup_page) xdotool mousemove --window "$question" 20 20 key alt+s ;;
        *) xdotool mousemove --window "$question" 20 20 key alt+c ;;
        esac
        step=cancelled
        ;;
    cancelled)
        kill -0 "$pid" 2>/dev/null && return 1
        (cd "$HOME/Downloads" && ls -A) >"$out/downloads-left"
        return 0
        ;;
    esac
    return 1
}
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

status=$(cat "$work/out/exit-status" 2>/dev/null)
# The page (or the popup's) went on reporting after the question was answered.
alive_after_answer() { test -f "$work/out/${1:-}alive-after"; }
case $road in
plain | hung)
    [ "$road" = plain ] || check "the page's web process was stopped" test -f "$work/out/stopped"
    check "nothing was asked" test ! -f "$work/out/asked"
    check "the program ended with status 0" test "$status" = 0
    ;;
stay)
    check "the program asked" test -f "$work/out/asked"
    check "the question closed" test -f "$work/out/question-gone"
    check "the page still answers" alive_after_answer
    check "the program kept running" test -f "$work/out/still-running"
    ;;
leave)
    check "the program asked" test -f "$work/out/asked"
    check "the program ended with status 0" test "$status" = 0
    ;;
downloads)
    check "the program asked" test -f "$work/out/asked"
    check "Escape kept the download and the window" test -f "$work/out/kept-downloading"
    check "the program ended with status 0" test "$status" = 0
    check "nothing of the download is left" \
        test -f "$work/out/downloads-left" -a ! -s "$work/out/downloads-left"
    ;;
popup_page | popup_downloads)
    check "the program asked" test -f "$work/out/asked"
    check "the question closed" test -f "$work/out/question-gone"
    check "Escape kept the popup" test -f "$work/out/popup-kept"
    check "the main page still answers" alive_after_answer
    check "the popup's page still answers" alive_after_answer popup-
    [ "$road" = popup_page ] ||
        check "Escape kept the popup's download going" test -f "$work/out/kept-downloading"
    check "asked again and answered, the program ended with status 0" test "$status" = 0
    [ "$road" = popup_page ] || check "nothing of the download is left" \
        test -f "$work/out/downloads-left" -a ! -s "$work/out/downloads-left"
    ;;
esac

finish
