#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: files the user gives the site's page reach it whole
# (the page sends each one with PUT to /recebidos/NAME, and the test compares the bytes). One
# road per run (the first argument):
#   chooser_detached  a click makes a file input the page never holds and clicks it; the file
#                     chooser ("Escolher arquivo") opens, the file's path is typed (Ctrl+L) and
#                     the input's change sends it
#   chooser_removed   the same with an input added and removed right after its click
#   chooser_cancel    the first chooser is closed with Escape: the page's input reports its
#                     cancel; a second click opens the chooser again and its file is sent
#   chooser_multiple  the same with an input for several spreadsheets (multiple, accept of the
#                     spreadsheet type): "Escolher arquivos" shows only the folder's two
#                     spreadsheets, Ctrl+A takes both, and both are sent
#   drop              two files dragged from another program (text/uri-list of file: addresses)
#                     onto the page's area reach its drop handler as files
#   drop_frame        the same dropped onto a frame of another host that fills the page: neither
#                     the frame nor the page gets a file
#   drop_site_frame   the same onto a frame of the site's own origin: the frame gets both files
#   drop_web_page     the same two files in a drag that a browser's web page started (it offers
#                     text/x-moz-url and text/html too): the page gets no file
#   drop_own_drag     the page's own element, whose drag names a file of the machine
#                     (text/uri-list of file:///etc/passwd), dragged onto its drop area: the page
#                     gets no file
#   paste             a PNG on the clipboard (image/png only, as a screenshot tool leaves it) and
#                     Ctrl+V in the page: the page's one paste event holds it as a file
#   paste_text        a text on the clipboard: the page's paste event holds the text, as before
#   paste_frame       the PNG pasted into a frame of another host that fills the page: the
#                     frame gets no file, and nothing is sent
# In every road the program keeps running.
#
# Usage: files_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: files_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: files_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
fixtures=$here/fixtures
host=app.ventarol.com.br
other=outro.example.org

# The user's files, with bytes of every value.
mkdir -p "$work/arquivos" "$work/site/recebidos"
chmod 777 "$work/site/recebidos"
head -c 300000 /dev/urandom >"$work/arquivos/nota-fiscal.bin"
head -c 70000 /dev/urandom >"$work/arquivos/planilha.xlsx"
[ "$road" != chooser_multiple ] || head -c 5000 /dev/urandom >"$work/arquivos/balanco.xlsx"
convert -size 64x48 xc:'#1a7f37' -fill white -draw 'circle 32,24 40,30' \
    "png:$work/arquivos/tela.png"

content=""
case $road in
chooser_* | drop | drop_web_page | paste | paste_text) ;;
drop_frame | drop_site_frame | paste_frame)
    content="<iframe src=\"https://$([ "$road" = drop_site_frame ] && echo "$host" || echo "$other")/quadro\" style=\"border:0;position:fixed;inset:0;width:100%;height:100%\"></iframe>"
    site_page files_quadro.html quadro.html
    ;;
drop_own_drag)
    content='<div id="alca" draggable="true" style="position:fixed;left:0;top:0;width:200px;height:120px;background:#fff">alça</div>'
    ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page files_entrar.html entrar.html ROAD="$road" CONTENT="$content"

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|quadro)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
location /recebidos/ { dav_methods PUT; client_max_body_size 64m; }
EOF

# Inside: the road's steps, one at each call of `finished` (every tenth of a second) once what
# the step waits for has happened. Done a few seconds after the page's last report.
{
    echo "road=$road fixtures=$fixtures files=$work/arquivos"
    # The chooser's list is read on the run's own accessibility bus.
    [ "$road" != chooser_multiple ] || echo accessibility=1
    cat <<'EOF'
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
listed() { accessible find '(Escolher arquivos?|Select Files?)' 'table cell' "$1" 2>/dev/null; }
# Whether the display's clipboard offers TYPE.
clipboard_offers() {
    /usr/bin/python3 -c 'import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
sys.exit(not clipboard.wait_is_target_available(Gdk.Atom.intern(sys.argv[1], False)))' "$1" \
        2>/dev/null
}
step=start
done_at=""
finished() {
    local main dialog
    main=$(window_named Ventarol)
    case $step in
    start)
        reported pronta && [ -n "$main" ] || return 1
        case $road in *frame) reported quadro || return 1 ;; esac
        case $road in
        drop_own_drag)
            step=source
            ;;
        chooser_*)
            xdotool mousemove --window "$main" 300 300 click 1
            step=chooser
            ;;
        drop*)
            /usr/bin/python3 "$fixtures/files_arrastar.py" \
                $([ "$road" = drop_web_page ] && echo --web-page) "$files/nota-fiscal.bin" \
                "$files/planilha.xlsx" &
            step=source
            ;;
        paste | paste_frame)
            /usr/bin/python3 "$fixtures/files_colar.py" "$files/tela.png" image/png &
            xdotool mousemove --window "$main" 300 300 click 1
            step=paste
            ;;
        paste_text)
            /usr/bin/python3 "$fixtures/permission_area.py" "Nota 123 ção" &
            xdotool mousemove --window "$main" 300 300 click 1
            step=paste
            ;;
        esac
        return 1
        ;;
    chooser)
        # The engine's own chooser, which the program once left it to, is "Select File".
        dialog=$(window_named '(Escolher arquivos?|Select Files?)')
        [ -n "$dialog" ] || return 1
        # The user chooses after the engine has collected the page's garbage once.
        reported coletado || return 1
        xdotool getwindowname "$dialog" >"$out/chooser-title"
        if [ "$road" = chooser_cancel ] && [ ! -f "$out/cancelled" ]; then
            xdotool windowfocus --sync "$dialog" key Escape
            : >"$out/cancelled"
            step=cancelled
            return 1
        fi
        xdotool windowfocus --sync "$dialog" key ctrl+l
        if [ "$road" = chooser_multiple ]; then
            xdotool type --delay 20 "$files/"
        else
            xdotool type --delay 20 "$files/nota-fiscal.bin"
        fi
        step=typed
        return 1
        ;;
    cancelled)
        [ -z "$(window_named 'Escolher arquivo')" ] && reported cancelada || return 1
        xdotool mousemove --window "$main" 300 300 click 1
        step=chooser
        return 1
        ;;
    typed)
        # The chooser takes Return once it has looked the typed path up; until it closes, Return
        # is pressed again every second. For the folder, Ctrl+A before it selects the typed text
        # while the chooser has not opened the folder, and then the files it lists: after the
        # first Return, only once it lists both (it fills the list as it reads the folder).
        if [ -n "$(window_named '(Escolher arquivos?|Select Files?)')" ]; then
            if [ -z "${pressed_at:-}" ] || [ $((SECONDS - pressed_at)) -ge 1 ]; then
                if [ "$road" = chooser_multiple ]; then
                    if [ -n "${pressed_at:-}" ] &&
                        ! { listed 'balanco\.xlsx' && listed 'planilha\.xlsx'; }; then
                        return 1
                    fi
                    xdotool key ctrl+a
                fi
                xdotool key Return
                pressed_at=$SECONDS
            fi
            return 1
        fi
        step=sent
        return 1
        ;;
    # The drag: pressed on the other program's window, moved past GTK's threshold, then onto the
    # page, and let go once the page has seen it over its area.
    source)
        [ "$road" = drop_own_drag ] || [ -n "$(window_named Arquivos)" ] || return 1
        xdotool mousemove 100 60 mousedown 1
        step=drag1
        return 1
        ;;
    drag1) xdotool mousemove 110 70; step=drag2; return 1 ;;
    drag2) xdotool mousemove 400 300; step=drag3; return 1 ;;
    drag3)
        xdotool mousemove 640 400
        reported sobre || return 1
        xdotool mouseup 1
        step=sent
        return 1
        ;;
    paste)
        clipboard_offers "$([ "$road" = paste_text ] && echo UTF8_STRING || echo image/png)" ||
            return 1
        xdotool key ctrl+v
        step=sent
        return 1
        ;;
    sent)
        case $road in
        chooser_*) reported enviados || return 1 ;;
        drop | drop_own_drag | drop_web_page) reported soltos || reported solto-vazio || return 1 ;;
        drop_site_frame) reported quadro-solto || return 1 ;;
        paste | paste_text) reported colados || reported colado-vazio || reported colado-texto ||
            return 1 ;;
        paste_frame) reported quadro-tecla || return 1 ;;
        esac
        [ -n "$done_at" ] || done_at=$SECONDS
        [ $((SECONDS - done_at)) -ge 3 ]
        ;;
    esac
}
EOF
} >"$work/finished.sh"

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

# Whether the server holds FILE's bytes, whole, as /recebidos/NAME.
received() { cmp -s "$1" "$work/site/recebidos/${2:-$(basename "$1")}"; }
case $road in
chooser_multiple)
    check "the chooser opened, titled \"Escolher arquivos\"" \
        test "$(cat "$work/out/chooser-title" 2>/dev/null)" = "Escolher arquivos"
    sent=$(report "$host" enviados)
    check "the input's change sent the two spreadsheets, nothing else ($sent)" \
        test "$(python3 -c 'import json, sys
print(" ".join(sorted(name for name, _, _ in json.loads(sys.argv[1] or "[]"))))' "$sent")" = \
        "balanco.xlsx planilha.xlsx"
    check "the server has the first byte for byte" received "$work/arquivos/balanco.xlsx"
    check "and the second" received "$work/arquivos/planilha.xlsx"
    ;;
chooser_cancel)
    check "Escape cancelled the first choice ($(report "$host" cancelada))" \
        test "$(report "$host" cancelada)" = 0
    check "the second chooser's file was sent ($(report "$host" enviados))" \
        test "$(report "$host" enviados)" = '[["nota-fiscal.bin",300000,201]]'
    check "the server has it byte for byte" received "$work/arquivos/nota-fiscal.bin"
    ;;
chooser_detached | chooser_removed)
    check "the chooser opened, titled \"Escolher arquivo\"" \
        test "$(cat "$work/out/chooser-title" 2>/dev/null)" = "Escolher arquivo"
    check "the input's change sent the file ($(report "$host" enviados))" \
        test "$(report "$host" enviados)" = '[["nota-fiscal.bin",300000,201]]'
    check "the server has it byte for byte" received "$work/arquivos/nota-fiscal.bin"
    ;;
drop)
    check "the page's drop got both files ($(report "$host" soltos)$(report "$host" solto-vazio))" \
        test "$(report "$host" soltos)" = '[["nota-fiscal.bin",300000,201],["planilha.xlsx",70000,201]]'
    check "the server has the first byte for byte" received "$work/arquivos/nota-fiscal.bin"
    check "and the second" received "$work/arquivos/planilha.xlsx"
    ;;
drop_frame)
    check "the drag reached the frame" test -n "$(report "$other" sobre)"
    check "the frame's drop got no file ($(report "$other" quadro-solto))" \
        test -z "$(report "$other" quadro-solto)" -o "$(report "$other" quadro-solto)" = '[]'
    check "nor did the page's" test -z "$(report "$host" soltos)"
    check "nothing was sent" test -z "$(ls -A "$work/site/recebidos")"
    ;;
drop_site_frame)
    check "the site's frame got both files ($(report "$host" quadro-solto))" \
        test "$(report "$host" quadro-solto)" = '["nota-fiscal.bin","planilha.xlsx"]'
    ;;
drop_own_drag | drop_web_page)
    check "the page's drop came ($(report "$host" solto-vazio))" \
        test -n "$(report "$host" solto-vazio)"
    check "without a file" test -z "$(report "$host" soltos)"
    check "nothing was sent" test -z "$(ls -A "$work/site/recebidos")"
    ;;
paste)
    check "the page's paste got the image as a file ($(report "$host" colados)$(report "$host" colado-vazio))" \
        test -n "$(report "$host" colados)"
    check "the server has the PNG byte for byte" received "$work/arquivos/tela.png" image.png
    check "the page saw no empty paste before it" test -z "$(report "$host" colado-vazio)"
    ;;
paste_text)
    check "the page's paste got the text ($(report "$host" colado-texto))" \
        test "$(report "$host" colado-texto)" = '"Nota 123 ção"'
    check "and nothing else" test -z "$(report "$host" colados)$(report "$host" colado-vazio)"
    ;;
paste_frame)
    check "the frame got the keys" test -n "$(report "$other" quadro-tecla)"
    check "but no paste with a file ($(report "$other" quadro-colado))" \
        test -z "$(report "$other" quadro-colado)" -o "$(report "$other" quadro-colado)" = '[]'
    check "nor did the page's" test -z "$(report "$host" colados)"
    check "nothing was sent" test -z "$(ls -A "$work/site/recebidos")"
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
