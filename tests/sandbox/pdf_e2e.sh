#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's page goes to a PDF of three pages that
# the site serves inline, which the engine's viewer shows in the main window. One road per run:
#   back    the notice bar's "Voltar" (Alt+V) brings the sign-in page back
#   save    its "Salvar" (Alt+S) saves the PDF whole in ~/Downloads under its own name
#   viewer_save  the viewer's own save button does too, under the PDF's name
#   print   Ctrl+P at once, before anything in the viewer was clicked, pressed once: printed to
#           a file, the document comes out whole, its three pages, not the one page of the
#           viewer's screen
#   print_loading  the same, the key pressed while the PDF is still arriving (the window shows it,
#           the viewer has no page of it yet): the print comes out whole once it has arrived
#   post_save  the PDF is the answer to a form the page posts, and a GET of its address answers
#           the form page: "Salvar" saves the PDF shown, whole, under the name its server gave
#           (relatorio.pdf), and asks the server for nothing
#   odd_name   the PDF's address ends in a name with a C1 control character and a right-to-left
#           override (/x/doc-c1%C2%9B31m-fatura%E2%80%AEfdp.sh): "Salvar" saves it whole as
#           doc-c131m-faturafdp.sh, the name without them
#
# Usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: pdf_e2e.sh PATH-TO-VENTAROL ROAD}
here_dir=$(dirname "$(readlink -f "$0")")
# shellcheck source=e2e_lib.sh
source "$here_dir/e2e_lib.sh"
host=app.ventarol.com.br

odd_path='/x/doc-c1%C2%9B31m-fatura%E2%80%AEfdp.sh'
# Per road: where the page goes, the request that brings the PDF, the site's file it is and the
# name it is saved under.
pdf=boleto.pdf
saved_name=boleto.pdf
case $road in
back | save | viewer_save | print)
    go='location.href = "/boleto.pdf";'
    shown_request=$'GET\t/boleto.pdf\t200'
    ;;
print_loading)
    # The sign-in page's beacon as it goes says that the PDF is the window's document.
    go='location.href = "/lento/boleto.pdf";'
    shown_request=$'\t/report?name=saiu&'
    pdf=lento/boleto.pdf
    ;;
post_save)
    go='const form = document.createElement("form"); form.method = "post";
  form.action = "/relatorio"; document.body.append(form); form.submit();'
    # The log shows the POST as a GET: the internal redirect that answers it made it one.
    shown_request=$'\t/relatorio\t200'
    pdf=relatorio-enviado.pdf
    saved_name=relatorio.pdf
    ;;
odd_name)
    go="location.href = \"$odd_path\";"
    shown_request=$'GET\t'"$odd_path"$'\t200'
    pdf=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1])[1:])' "$odd_path")
    saved_name=doc-c131m-faturafdp.sh
    ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page pdf_entrar.html entrar.html GO="$go"
mkdir -p "$work/site/x" "$work/site/lento"
if [ "$road" = print_loading ]; then
    # 480 KiB at 96 KiB/s: five seconds on the way.
    python3 "$here_dir/make_pdf.py" "$work/site/$pdf" 3 BOLETO 491520
else
    python3 "$here_dir/make_pdf.py" "$work/site/$pdf" 3 BOLETO
fi
# What a GET of the form's address answers.
echo '<!DOCTYPE html><title>Relatório</title><p>Envie o formulário.</p>' >"$work/site/relatorio.html"

# The form's address answers its POST with the PDF, shown inline under the name relatorio.pdf (an
# internal redirect serves the file, which nginx would refuse to a POST), and a GET with a page.
cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /boleto.pdf { default_type application/pdf; }
location /x/ { types { } default_type application/pdf; }
location /lento/ { default_type application/pdf; limit_rate 96k; }
location = /relatorio {
    error_page 418 = /relatorio-enviado.pdf;
    if ($request_method = POST) { return 418; }
    default_type text/html;
    try_files /relatorio.html =404;
}
location = /relatorio-enviado.pdf {
    internal;
    default_type application/pdf;
    add_header Content-Disposition 'inline; filename="relatorio.pdf"';
}
EOF

printf 'road=%q site=%q pdf=%q saved_name=%q shown_request=%q\n' "$road" "$work/site" "$pdf" \
    "$saved_name" "$shown_request" >"$work/finished.sh"
echo "accessibility=1" >>"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads" "$SANDBOX_DIR/printing"
# The program prints to a file in its working folder: one of this run's own, so that roads run
# side by side never take or meet each other's printed file.
cd "$SANDBOX_DIR/printing" || exit 1
shown() { grep -c $'^GET\t/report?name=mostrada&' "$SANDBOX_ACCESS_LOG"; }
main() { xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1; }
step=start
printing_at=""
# The engine's print dialog, found by its name on the accessibility bus. It fills its list of
# printers as it starts: its only printer, "Print to File", is chosen once listed, then "Print".
print_dialog='^(Print|Imprimir)$'
print_to_file() {
    accessible select "$print_dialog" 'table cell' 'Print to File' &&
        accessible press "$print_dialog" 'push button' "$print_dialog"
}
finished() {
    case $step in
    start)
        grep -qF "$shown_request" "$SANDBOX_ACCESS_LOG" || return 1
        if [ "$road" = print_loading ]; then
            # The window shows the new document (its notice bar) while the PDF keeps arriving.
            accessible find '^Ventarol$' 'info bar' '.*PDF.*' || return 1
        elif [ "$road" != viewer_save ] && [ "$road" != back ]; then
            # Once the viewer has laid the document out, its first page is on the accessibility
            # bus (the roads that find a button by name wait for it instead).
            accessible find '^Ventarol$' landmark 'Page .1.' || return 1
        fi
        case $road in
        # Alt+V once the notice bar shows its "Voltar".
        back)
            accessible find '^Ventarol$' 'push button' Voltar &&
                xdotool mousemove --window "$(main)" 400 300 key alt+v || return 1
            ;;
        save | post_save | odd_name) xdotool mousemove --window "$(main)" 400 300 key alt+s ;;
        # The viewer's save button, found by its name in the page's accessible tree; pressed
        # once the viewer shows the document's first page.
        viewer_save)
            accessible find '^Ventarol$' landmark 'Page .1.' &&
                accessible press '^Ventarol$' 'push button' Save || return 1
            ;;
        print) xdotool mousemove --window "$(main)" 400 300 key ctrl+p ;;
        print_loading)
            xdotool mousemove --window "$(main)" 400 300 key ctrl+p
            grep -c $'^GET\t/lento/boleto.pdf\t' "$SANDBOX_ACCESS_LOG" >"$out/arrived-at-key"
            ;;
        esac
        step=acted
        return 1
        ;;
    acted)
        case $road in
        back) [ "$(shown)" -ge 2 ] ;;
        save | viewer_save | post_save | odd_name)
            [ "$(stat -c %s "$HOME/Downloads/$saved_name" 2>/dev/null)" = "$(stat -c %s "$site/$pdf")" ] || return 1
            # A moment for anything else that might land.
            sleep 1
            cp "$HOME/Downloads/$saved_name" "$out/saved.pdf"
            (cd "$HOME/Downloads" && ls -A) >"$out/listing"
            ;;
        print | print_loading)
            # The first press alone: the print dialog comes once the viewer has the document.
            print_to_file || return 1
            printing_at=$SECONDS
            step=printing
            return 1
            ;;
        esac
        ;;
    printing)
        local printed
        # "Print" pressed while the dialog still found its printer's settings does nothing: the
        # dialog stays, and is answered again.
        if [ $((SECONDS - printing_at)) -ge 4 ] && accessible find "$print_dialog" 'push button' "$print_dialog"; then
            print_to_file
            printing_at=$SECONDS
        fi
        printed=$(find "$HOME" "$PWD" -maxdepth 1 -name "*.pdf" -newer "$site/$pdf" 2>/dev/null | head -n1)
        # Taken once the file is a whole PDF.
        [ -n "$printed" ] && pdfinfo "$printed" >/dev/null 2>&1 || return 1
        mv "$printed" "$out/printed.pdf"
        ;;
    esac
}
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

case $road in
back) check "Voltar brought the sign-in page back" \
    test "$(reports | awk -F'\t' '$2 == "mostrada"' | wc -l)" -ge 2 ;;
save | viewer_save | post_save | odd_name)
    check "it saved the PDF whole as $saved_name" cmp "$work/site/$pdf" "$work/out/saved.pdf"
    check "and nothing else in ~/Downloads" test "$(cat "$work/out/listing" 2>/dev/null)" = "$saved_name"
    ;;
print | print_loading)
    if [ "$road" = print_loading ]; then
        check "the key came while the PDF was still arriving" \
            test "$(cat "$work/out/arrived-at-key" 2>/dev/null)" = 0
    fi
    check "the print came out with the document's three pages" \
        test "$(pdfinfo "$work/out/printed.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')" = 3
    ;;
esac
if [ "$road" = post_save ]; then
    check "Salvar asked the server for nothing (one request, the form's)" \
        test "$(requests /relatorio | wc -l)" -eq 1
fi
check "the program kept running" test -f "$work/out/still-running"

finish
