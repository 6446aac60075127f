#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's page goes to a PDF of three pages that
# the site serves inline, which the engine's viewer shows in the main window. One road per run:
#   back    the notice bar's "Voltar" (Alt+V) brings the sign-in page back
#   save    its "Salvar" (Alt+S) saves the PDF whole in ~/Downloads under its own name
#   viewer_save  the viewer's own save button does too, under the PDF's name
#   print   Ctrl+P at once, before anything in the viewer was clicked: printed to a file, the
#           document comes out whole, its three pages, not the one page of the viewer's screen
#
# Usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD}
here_dir=$(dirname "$(readlink -f "$0")")
# shellcheck source=e2e_lib.sh
source "$here_dir/e2e_lib.sh"
host=app.ventarol.com.br

case $road in
back | save | viewer_save | print) ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page pdf_entrar.html entrar.html
python3 "$here_dir/make_pdf.py" "$work/site/boleto.pdf" 3 BOLETO

cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /boleto.pdf { default_type application/pdf; }
EOF

echo "road=$road site=$work/site" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads"
shown() { grep -c $'^GET\t/report?name=mostrada&' "$SANDBOX_ACCESS_LOG"; }
main() { xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1; }
step=start
at=""
printing_at=""
# Chooses the dialog's only printer, "Print to File", at the top of its list, then "Print" at
# its bottom right.
print_to_file() {
    sleep 1
    xdotool mousemove --window "$1" 82 86 click 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH - 56)) $((HEIGHT - 30)) click 1
}
finished() {
    case $step in
    start)
        grep -q $'^GET\t/boleto.pdf\t200' "$SANDBOX_ACCESS_LOG" || return 1
        [ -n "$at" ] || at=$SECONDS
        # The viewer takes a moment to lay the document out.
        [ $((SECONDS - at)) -ge 2 ] || return 1
        case $road in
        back) xdotool mousemove --window "$(main)" 400 300 key alt+v ;;
        save) xdotool mousemove --window "$(main)" 400 300 key alt+s ;;
        # The viewer's save button, at the right of its toolbar, under the notice bar.
        viewer_save) xdotool mousemove --window "$(main)" 1229 62 click 1 ;;
        print) xdotool mousemove --window "$(main)" 400 300 key ctrl+p ;;
        esac
        step=acted
        at=$SECONDS
        return 1
        ;;
    acted)
        case $road in
        back) [ "$(shown)" -ge 2 ] ;;
        save | viewer_save) [ "$(stat -c %s "$HOME/Downloads/boleto.pdf" 2>/dev/null)" = "$(stat -c %s "$site/boleto.pdf")" ] &&
            cp "$HOME/Downloads/boleto.pdf" "$out/saved.pdf" ;;
        print)
            local dialog
            dialog=$(xdotool search --onlyvisible --name '^(Print|Imprimir)$' 2>/dev/null | head -n1)
            if [ -z "$dialog" ]; then
                # On a busy machine the viewer may not have been ready for the key: as a user
                # would, press it again.
                if [ $((SECONDS - at)) -ge 6 ]; then
                    xdotool mousemove --window "$(main)" 400 300 key ctrl+p
                    at=$SECONDS
                fi
                return 1
            fi
            print_to_file "$dialog"
            printing_at=$SECONDS
            step=printing
            return 1
            ;;
        esac
        ;;
    printing)
        local printed dialog
        # The dialog fills its list of printers as it starts: a click that came too early is
        # made again.
        dialog=$(xdotool search --onlyvisible --name '^(Print|Imprimir)$' 2>/dev/null | head -n1)
        if [ -n "$dialog" ] && [ $((SECONDS - printing_at)) -ge 4 ]; then
            print_to_file "$dialog"
            printing_at=$SECONDS
        fi
        printed=$(find "$HOME" "$PWD" -maxdepth 1 -name "*.pdf" -newer "$site/boleto.pdf" 2>/dev/null | head -n1)
        [ -n "$printed" ] && [ -s "$printed" ] || return 1
        sleep 1
        # Printing to a file writes in the program's working folder, where the next run's
        # printing must not find it.
        mv "$printed" "$out/printed.pdf"
        ;;
    esac
}
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

case $road in
back) check "Voltar brought the sign-in page back" \
    test "$(reports | awk -F'\t' '$2 == "mostrada"' | wc -l)" -ge 2 ;;
save | viewer_save) check "it saved the PDF whole as boleto.pdf" cmp "$work/site/boleto.pdf" "$work/out/saved.pdf" ;;
print)
    check "the print came out with the document's three pages" \
        test "$(pdfinfo "$work/out/printed.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')" = 3
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
