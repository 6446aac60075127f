#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: closing the main window as a window manager's close
# button does (WM_DELETE_WINDOW). One road per run (the first argument):
#   plain       a page that does not ask: the program ends at once, with status 0
#   stay        a page with typed text whose beforeunload asks: the program's question comes;
#               Escape keeps the page, which goes on answering, and the program running
#   leave       the same question answered with "Sair" (Alt+S): the program ends with status 0
#   downloads   a download under way: the program asks first; Escape keeps it going; asked
#               again and answered "Cancelar e fechar" (Alt+C), the program ends with status 0 and
#               nothing of the download is left in ~/Downloads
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
case $road in
plain) ;;
stay | leave) asks=true ;;
downloads)
    head -c 4194304 /dev/urandom >"$work/site/extrato.ofx"
    content='<a id="baixar" href="/extrato.ofx">extrato</a>' ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page close_entrar.html entrar.html ASKS="$asks" CONTENT="$content"
cp "$(dirname "$(readlink -f "$0")")/wm_close" "$work/bin/wm_close"

cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /extrato.ofx {
    default_type application/octet-stream;
    add_header Content-Disposition 'attachment; filename="extrato.ofx"';
    limit_rate 64k;
}
EOF

# Inside: once the page is ready (and has text typed into it, which a page needs before it may
# ask), close the window; answer the question the road's way; for the roads that keep the page,
# done 3 s after the answer.
echo "road=$road" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads"
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
step=start
answered_at=""
finished() {
    local main question
    main=$(named '^Ventarol$')
    case $step in
    start)
        reported pronta && [ -n "$main" ] || return 1
        if [ "$road" = downloads ]; then
            compgen -G "$HOME/Downloads/extrato.ofx.part*" >/dev/null || return 1
        fi
        xdotool mousemove --window "$main" 100 100 click 1 type "boleto de março"
        wm_close "$main"
        step=closing
        ;;
    closing)
        question=$(named '^(Sair desta página\?|Downloads em andamento)$')
        [ -n "$question" ] || return 1
        : >"$out/asked"
        case $road in
        leave) xdotool mousemove --window "$question" 20 20 key alt+s ;;
        *) xdotool mousemove --window "$question" 20 20 key Escape ;;
        esac
        answered_at=$SECONDS
        grep -c $'^GET\t/report?name=vivo&' "$SANDBOX_ACCESS_LOG" >"$out/alive-at-answer"
        step=answered
        ;;
    answered)
        [ $((SECONDS - answered_at)) -ge 3 ] || return 1
        [ -z "$(named '^(Sair desta página\?|Downloads em andamento)$')" ] && : >"$out/question-gone"
        [ "$road" = downloads ] || return 0
        [ -n "$main" ] || return 1
        : >"$out/kept-downloading"
        wm_close "$main"
        step=again
        ;;
    again)
        question=$(named '^Downloads em andamento$')
        [ -n "$question" ] || return 1
        xdotool mousemove --window "$question" 20 20 key alt+c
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
alive_after_answer() {
    # The page went on reporting after the question was answered (every 200 ms, for 3 s).
    [ "$(reports | awk -F'\t' '$2 == "vivo"' | wc -l)" -ge \
        $(($(cat "$work/out/alive-at-answer" 2>/dev/null || echo 999) + 5)) ]
}
case $road in
plain)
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
esac

finish
