#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: new-window requests and addresses of schemes the
# engine does not show. One road per run (the first argument):
#   window_open   a click runs window.open to another host: the address goes to xdg-open (a
#                 recording stand-in) once, whole; that host sees no request; no window opens
#   blank_link    the same for a click on a target="_blank" link
#   mailto        a click on a mailto: link: the address goes to xdg-open once, whole
#   ask_open      a click on a link of a scheme the program does not know: a dialog of the
#                 program asks first; once its "Abrir" is clicked, the address goes to xdg-open
#                 once, whole; a second such address the page goes to meanwhile is dropped
#                 rather than asked about in a second dialog
#   ask_cancel    the same dialog closed with Esc: nothing goes to xdg-open
#   ask_long      as ask_open for an address of 20,000 characters: the dialog stays narrower
#                 than the screen, and "Abrir" hands out the whole address
#   file          a click on a file: link: nothing goes to xdg-open
#   middle_click  a middle click on a link to another host: as window_open
#   ctrl_click    the same with a click while Ctrl is held
#   middle_site   a middle click on a link to a page of the site: it opens in a second window
#   popup_outside a click opens an empty window and sends it to another host: as window_open,
#                 and the empty window closes
#   popup         a click runs window.open to a page of the site: it opens in a second window
#                 with the program's user agent, which sees its opener, gets the access refusal
#                 for each page command, and closes itself with window.close()
# In every road the page stays.
#
# Usage: new_window_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: new_window_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: new_window_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
outside_url="https://$other/destino?x=1&y=2#parte"
mailto_url="mailto:ana@example.org?subject=Ol%C3%A1%20a%20todos&body=linha%201"
unknown_url="zoommtg://zoom.us/join?confno=123&uname=Ana%20Lima"
[ "$road" != ask_long ] || unknown_url="zoommtg://zoom.us/join?dados=$(head -c 20000 /dev/zero | tr '\0' a)"
whole_page='style="display:block;width:100%;height:100%"'

# The sign-in page reports "pronta" once loaded; the test then clicks into it, which starts the
# road (the click gives the page the user gesture that opening a window needs). Two seconds
# after the button went down it reports "depois" with its own path.
entrar() {
    local on_click=$1 content=$2
    site_page new_window_entrar.html entrar.html ON_CLICK="$on_click" CONTENT="$content"
}

case $road in
window_open) entrar "window.open('$outside_url');" "" ;;
blank_link) entrar "" "<a target=\"_blank\" href=\"$outside_url\" $whole_page>fora</a>" ;;
mailto) entrar "" "<a href=\"$mailto_url\" $whole_page>e-mail</a>" ;;
popup) entrar "window.open('/janela', 'janela', 'width=500,height=400');" "" ;;
ask_open) entrar "setTimeout(() => { location.href = 'zoommtg://zoom.us/outra'; }, 300);" \
    "<a href=\"$unknown_url\" $whole_page>reunião</a>" ;;
ask_cancel | ask_long) entrar "" "<a href=\"$unknown_url\" $whole_page>reunião</a>" ;;
file) entrar "" "<a href=\"file:///etc/passwd\" $whole_page>arquivo</a>" ;;
middle_click | ctrl_click) entrar "" "<a href=\"$outside_url\" $whole_page>fora</a>" ;;
middle_site) entrar "" "<a href=\"/janela\" $whole_page>janela</a>" ;;
popup_outside) entrar "window.open('', '_blank').location.href = '$outside_url';" "" ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

# The page the popup shows: what it sees of its opener and of the page commands; then it
# closes itself.
site_page new_window_janela.html janela.html

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|janela)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF

# Inside: click the page once it is ready; for the popup, wait until its window has come and
# gone; done 3 s after the page reported "depois" (time enough for a second hand-off to show up).
echo "road=$road" >"$work/finished.sh"
case $road in ask_open | ask_long) echo "accessibility=1" >>"$work/finished.sh" ;; esac
cat >>"$work/finished.sh" <<'EOF'
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
clicked=""
depois_at=""
dialog_at=""
finished() {
    if [ -z "$clicked" ]; then
        reported pronta || return 1
        local main
        main=$(window_named '^Ventarol$')
        [ -n "$main" ] || return 1
        case $road in
        middle_*) xdotool mousemove --window "$main" 300 300 click 2 ;;
        ctrl_click) xdotool mousemove --window "$main" 300 300 keydown ctrl click 1 keyup ctrl ;;
        *) xdotool mousemove --window "$main" 300 300 click 1 ;;
        esac && clicked=1
        return 1
    fi
    if [ "$road" = ask_open ] || [ "$road" = ask_cancel ] || [ "$road" = ask_long ]; then
        local dialog
        if [ ! -f "$out/dialog-seen" ]; then
            dialog=$(window_named '^Abrir em outro programa$')
            [ -n "$dialog" ] || return 1
            # The user takes a moment to answer.
            [ -n "$dialog_at" ] || dialog_at=$SECONDS
            [ $((SECONDS - dialog_at)) -ge 2 ] || return 1
            xdotool search --onlyvisible --name '^Abrir em outro programa$' | wc -l >"$out/dialogs"
            eval "$(xdotool getwindowgeometry --shell "$dialog")"
            echo "$WIDTH" >"$out/dialog-width"
            if [ "$road" != ask_cancel ]; then
                # The dialog's "Abrir", found by its name.
                accessible press '^Abrir em outro programa$' 'push button' Abrir || return 1
            else
                xdotool mousemove --window "$dialog" 20 20 key Escape
            fi
            : >"$out/dialog-seen"
        fi
        [ -z "$(window_named '^Abrir em outro programa$')" ] && : >"$out/dialog-gone"
    fi
    if [ "$road" = popup_outside ]; then
        # A new window of the program is called Ventarol until its page names it.
        if [ "$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | wc -l)" -eq 1 ]; then
            : >"$out/only-main"
        else
            rm -f "$out/only-main"
        fi
    fi
    if [ "$road" = popup ] || [ "$road" = middle_site ]; then
        [ -n "$(window_named '^Janela do site$')" ] && : >"$out/popup-seen"
        [ -f "$out/popup-seen" ] && [ -z "$(window_named '^Janela do site$')" ] &&
            : >"$out/popup-gone"
        [ -f "$out/popup-gone" ] || return 1
        [ -n "$(window_named '^Ventarol$')" ] && : >"$out/main-window"
    fi
    reported depois || return 1
    [ -n "$depois_at" ] || depois_at=$SECONDS
    [ $((SECONDS - depois_at)) -ge 3 ]
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

no_request_to_other() {
    [ -f "$log" ] && ! awk -F'\t' -v other="$other" '$4 == other { found = 1 } END { exit !found }' "$log"
}
no_handoff() { ! compgen -G "$work/out/opened.*" >/dev/null; }
refused() { printf '{"ok":false,"error":"Command %s not allowed by ACL"}' "$1"; }
refused_all="[$(refused versao_app),$(refused verificar_atualizacao),$(refused instalar_atualizacao)]"
stayed() { test "$(report "$host" depois)" = '"/entrar"' && test "$(requests /entrar | wc -l)" -eq 1; }

case $road in
window_open | blank_link | middle_click | ctrl_click | popup_outside)
    check "xdg-open received the whole address once" opened_with "$outside_url"
    check "the other host saw no request" no_request_to_other
    [ "$road" != popup_outside ] ||
        check "the empty window closed" test -f "$work/out/only-main"
    ;;
mailto)
    check "xdg-open received the whole mailto: address once" opened_with "$mailto_url"
    ;;
ask_open | ask_long)
    check "the program asked first, in one dialog" test "$(cat "$work/out/dialogs" 2>/dev/null)" = 1
    check "once agreed, xdg-open received the whole address once" opened_with "$unknown_url"
    check "the dialog closed" test -f "$work/out/dialog-gone"
    check "the dialog fits the screen ($(cat "$work/out/dialog-width" 2>/dev/null) px)" \
        test "$(cat "$work/out/dialog-width" 2>/dev/null || echo 99999)" -lt 1280
    ;;
ask_cancel)
    check "the program asked first" test -f "$work/out/dialog-seen"
    check "Esc closed the dialog" test -f "$work/out/dialog-gone"
    check "nothing was handed to xdg-open" no_handoff
    ;;
file)
    check "nothing was handed to xdg-open" no_handoff
    ;;
popup)
    tag=" VentarolDesktop/1.0.3"
    check "the popup's page was asked for with the program's user agent" \
        awk -F'\t' -v tag="$tag" '$1 == "GET" && $2 == "/janela" &&
            substr($5, length($5) - length(tag) + 1) == tag { found = 1 } END { exit !found }' "$log"
    check "a second window showed the page" test -f "$work/out/popup-seen"
    check "the page in it saw its opener" test "$(report "$host" opener)" = '"/entrar"'
    check "each page command refuses it" test "$(report "$host" comandos)" = "$refused_all"
    check "window.close() closed it" test -f "$work/out/popup-gone"
    check "the main window stayed" test -f "$work/out/main-window"
    check "nothing was handed to xdg-open" no_handoff
    ;;
middle_site)
    check "a second window showed the page" test -f "$work/out/popup-seen"
    check "the page in it has no opener" test "$(report "$host" opener)" = null
    check "each page command refuses it" test "$(report "$host" comandos)" = "$refused_all"
    check "nothing was handed to xdg-open" no_handoff
    ;;
esac
check "the page stayed" stayed
check "the program kept running" test -f "$work/out/still-running"

finish
