#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: downloads. One road per run (the first argument):
#   site    the site's page follows a link to a file the site serves as an attachment: the file
#           lands whole in ~/Downloads (created, as XDG_DOWNLOAD_DIR is unset) next to the
#           relatorio.pdf already there, as "relatorio (1).pdf", with nothing else left behind,
#           and the window shows its downloads strip (the page's viewport gets shorter), whose
#           "Abrir" button hands the file to xdg-open
#   attribute  the same for a link with a `download` attribute naming the file
#   blob    the same for a blob the page made from the site's file and saved through a detached
#           link with a `download` attribute
#   blank_target  the same for a click on a link with target="_blank" to the file: the download
#           is the site page's; the window that link opened goes at once, leaving one window
#   window_open   the same for a click that runs window.open to the file
#   popup_closes  a click opens a popup of the site, whose page follows a link to a slow file
#           and, once the file is under way, closes its window: the popup goes, the download goes
#           on in the main window's strip, and the file lands whole as in "site"
#   data_url  a link with a `download` attribute to a data: address of the site's page (no frame
#           of another host in it): the file lands in ~/Downloads under the name it gives
#   many    the site's page saves 400 data: files, one row each in the strip: all land, the
#           window keeps its height and the page at least three quarters of its own (the strip
#           scrolls instead of growing)
#   broken  the site's server goes away halfway through such a download: nothing is left in
#           the folder, under the file's name or any other
#   keyboard  the site road by keyboard alone: from the page's last field, Tab goes to the
#           strip's "Abrir", "Mostrar na pasta" and "Fechar" in turn and then into the page at its
#           first field; Shift+Tab goes back the same way; Enter on "Abrir" hands the file to
#           xdg-open
#   frame   a frame from another host inside the site's page asks for an attachment, by a link
#           it follows and by its own address, and saves a blob it made: nothing is written, in
#           ~/Downloads or elsewhere, and the strip says so
#
# Usage: download_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: download_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: download_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org

# Two MiB, so that the download takes more than one piece.
head -c 2097152 /dev/urandom >"$work/site/relatorio.pdf"
cp "$work/site/relatorio.pdf" "$work/site/arquivo.bin"
cp "$work/site/relatorio.pdf" "$work/site/dados.bin"
mkdir "$work/site/lento"
cp "$work/site/relatorio.pdf" "$work/site/lento/relatorio.pdf"

# A detached link to a blob made from the file at $1, saved as $2 by a script click (the way
# web apps save what they made).
blob_download() {
    cat <<EOF
fetch("$1").then((r) => r.blob()).then((blob) => {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "$2";
  link.click();
});
EOF
}

case $road in
site) content='<a id="baixar" href="/relatorio.pdf">relatório</a>' ;;
keyboard) content='<input id="um"><a id="baixar" href="/relatorio.pdf">relatório</a><input id="dois">
<script>
addEventListener("focusin", (e) => fetch("/report?name=foco&outcome=" + e.target.id));
addEventListener("load", () => document.getElementById("dois").focus());
</script>' ;;
broken) content='<a id="baixar" href="/lento/relatorio.pdf">relatório</a>' ;;
attribute) content='<a id="baixar" download="relatorio.pdf" href="/dados.bin">relatório</a>' ;;
data_url) content='<a id="baixar" download="dados.csv" href="data:text/csv;charset=utf-8,conta%3Bvalor%0Aluz%3B120">dados</a>' ;;
blank_target) content='<a id="alvo" target="_blank" href="/relatorio.pdf" style="display:block;width:100vw;height:90vh">relatório</a>' ;;
window_open) content='<div id="alvo" style="width:100vw;height:90vh" onclick="window.open('"'"'/relatorio.pdf'"'"')">relatório</div>' ;;
popup_closes) content='<div id="alvo" style="width:100vw;height:90vh" onclick="window.open('"'"'/exportar'"'"', '"'"'exportar'"'"', '"'"'width=500,height=400'"'"')">exportar</div>' ;;
many)
    # One a tick: a frame's next navigation would cancel one that has not become a download yet.
    content="<script>window.addEventListener('load', () => {
  let i = 0;
  const timer = setInterval(() => {
    const link = document.createElement('a');
    link.href = 'data:text/csv;charset=utf-8,linha%3B' + ++i;
    link.download = 'linha-' + i + '.csv';
    link.click();
    if (i === 400) clearInterval(timer);
  }, 50);
});</script>" ;;
blob) content="<script>window.addEventListener('load', () => { $(blob_download /relatorio.pdf relatorio.pdf) });</script>" ;;
frame) content="<iframe src=\"https://$other/quadro\"></iframe><iframe src=\"https://$other/arquivo.bin?direto\"></iframe>" ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page download_entrar.html entrar.html CONTENT="$content"
site_page download_exportar.html exportar.html
site_page download_quadro.html quadro.html \
    BLOB_DOWNLOAD="$(blob_download /arquivo.bin?blob arquivo.bin)"

cat >"$work/server.conf" <<'EOF'
location = /fechar { try_files /fechar =404; }
location ~ ^/(entrar|quadro|exportar)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
location ~ ^/(relatorio\.pdf|arquivo\.bin)$ {
    default_type application/octet-stream;
    add_header Content-Disposition 'attachment; filename="$1"';
}
location ~ ^/lento/(relatorio\.pdf)$ {
    default_type application/octet-stream;
    add_header Content-Disposition 'attachment; filename="$1"';
    limit_rate 128k;
}
EOF

# Inside: ~/Downloads already holds a relatorio.pdf. Site: once the downloaded file is complete
# under its final name and the page's viewport changed, what the folder holds is kept in out/
# and the strip's "Abrir" is pressed (found on the accessibility bus by its name); done when
# xdg-open was started. Broken: the server stops 2 s after the download got its place in the
# folder; done 5 s later, keeping what the folder then holds. Frame: done once the frame's three
# requests reached the other host, 5 s later and once the strip shows its refusal, keeping what
# the folder then holds.
echo "road=$road size=$(stat -c %s "$work/site/relatorio.pdf") site=$work/site" >"$work/finished.sh"
# The roads that find the strip's parts by name.
case $road in
site | attribute | blob | blank_target | window_open | frame | keyboard)
    echo "accessibility=1" >>"$work/finished.sh"
    ;;
esac
cat >>"$work/finished.sh" <<'EOF'
downloads=$HOME/Downloads
mkdir -p "$downloads"
echo anterior >"$downloads/relatorio.pdf"
requested_at=""
step=0
pressed=""
keep() {
    (cd "$downloads" && ls -A) >"$out/listing"
    find "$SANDBOX_DIR" -name 'arquivo*' >"$out/elsewhere"
    cp -a "$downloads/." "$out/downloads/" 2>/dev/null
    return 0
}
mkdir -p "$out/downloads"
finished() {
    case $road in
    site | attribute | blob | blank_target | window_open | popup_closes)
        if [ "$road" = blank_target ] || [ "$road" = window_open ] || [ "$road" = popup_closes ]; then
            if [ ! -f "$out/clicked" ]; then
                grep -q $'^GET\t/report?name=altura&' "$SANDBOX_ACCESS_LOG" || return 1
                xdotool mousemove --window "$(xdotool search --onlyvisible --name '^Ventarol$' | head -n1)" \
                    300 300 click 1 && : >"$out/clicked"
                return 1
            fi
            xdotool search --onlyvisible --class br.com.ventarol.app.desktop 2>/dev/null | wc -l >"$out/windows"
        fi
        if [ "$road" = popup_closes ] && [ ! -f "$site/fechar" ]; then
            # The popup closes itself once its download is under way.
            compgen -G "$downloads/relatorio.pdf.part*" >/dev/null || return 1
            : >"$site/fechar"
        fi
        [ "$(stat -c %s "$downloads/relatorio (1).pdf" 2>/dev/null)" = "$size" ] || return 1
        grep -q $'^GET\t/report?name=altura-depois&' "$SANDBOX_ACCESS_LOG" || return 1
        [ "$road" != popup_closes ] || keep
        if [ ! -f "$out/expected-open" ] && [ "$road" != popup_closes ]; then
            keep
            printf '%s' "$downloads/relatorio (1).pdf" >"$out/expected-open"
        fi
        # The strip's "Abrir" button, found by its name (once: a second press would open twice).
        if [ "$road" != popup_closes ] && [ ! -f "$out/pressed" ]; then
            accessible press '^Ventarol$' 'push button' Abrir && : >"$out/pressed"
        fi
        [ "$road" = popup_closes ] || compgen -G "$out/opened.*" >/dev/null
        ;;
    many)
        if [ ! -f "$out/height-before" ]; then
            grep -q $'^GET\t/report?name=altura&' "$SANDBOX_ACCESS_LOG" || return 1
            main=$(xdotool search --onlyvisible --name '^Ventarol$' | head -n1)
            [ -n "$main" ] || return 1
            eval "$(xdotool getwindowgeometry --shell "$main")"
            echo "$HEIGHT" >"$out/height-before"
        fi
        # A row is added as its download starts, before its file is in place.
        [ "$(compgen -G "$downloads/linha-*.csv" | wc -l)" -ge 400 ] || return 1
        eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Ventarol$' | head -n1)")"
        echo "$HEIGHT" >"$out/height-after"
        keep
        ;;
    keyboard)
        [ "$(stat -c %s "$downloads/relatorio (1).pdf" 2>/dev/null)" = "$size" ] || return 1
        grep -q $'^GET\t/report?name=foco&outcome=dois' "$SANDBOX_ACCESS_LOG" || return 1
        accessible find '^Ventarol$' 'push button' Abrir || return 1
        if [ ! -f "$out/expected-open" ]; then
            keep
            printf '%s' "$downloads/relatorio (1).pdf" >"$out/expected-open"
        fi
        # Each key once, then wait for where it leads: a button of the strip, the page's field
        # "um" (as the page reports it), or the file handed to xdg-open.
        local keys=(Tab Tab Tab Tab shift+Tab shift+Tab shift+Tab Return)
        local leads=(Abrir "Mostrar na pasta" Fechar "page um" Fechar "Mostrar na pasta" Abrir opened)
        while [ "$step" -lt ${#keys[@]} ]; do
            if [ -z "$pressed" ]; then
                xdotool key "${keys[step]}" && pressed=1
                return 1
            fi
            case ${leads[step]} in
            "page um") grep -q $'^GET\t/report?name=foco&outcome=um' "$SANDBOX_ACCESS_LOG" || return 1 ;;
            opened) compgen -G "$out/opened.*" >/dev/null || return 1 ;;
            *) [ "$(accessible focused '^Ventarol$')" = "push button"$'\t'"${leads[step]}" ] || return 1 ;;
            esac
            echo "${keys[step]} ${leads[step]}" >>"$out/trail"
            step=$((step + 1))
            pressed=""
        done
        ;;
    data_url)
        [ "$(cat "$downloads/dados.csv" 2>/dev/null)" = "$(printf 'conta;valor\nluz;120')" ] || return 1
        keep
        ;;
    broken)
        compgen -G "$downloads/relatorio.pdf.part*" >/dev/null || [ -n "$requested_at" ] || return 1
        [ -n "$requested_at" ] || requested_at=$SECONDS
        if [ $((SECONDS - requested_at)) -ge 2 ] && [ ! -f "$out/stopped" ]; then
            "$SANDBOX_CTL" nginx stop
            : >"$out/stopped"
        fi
        [ $((SECONDS - requested_at)) -ge 7 ] || return 1
        keep
        ;;
    frame)
        [ "$(grep -c $'^GET\t/arquivo.bin?' "$SANDBOX_ACCESS_LOG")" -ge 3 ] || return 1
        [ -n "$requested_at" ] || requested_at=$SECONDS
        # Done when the strip shows the refusal of what reached the engine as a download, and
        # no later than 5 s after the requests, time for a late write to show.
        accessible text '^Ventarol$' 'list item' >"$out/rows" 2>/dev/null || return 1
        [ $((SECONDS - requested_at)) -ge 5 ] || return 1
        keep
        ;;
    esac
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

case $road in
site | attribute | blob | blank_target | window_open | popup_closes)
    [ "$road" = site ] || [ "$road" = attribute ] || [ "$road" = blob ] ||
        check "one window is left ($(cat "$work/out/windows" 2>/dev/null))" \
            test "$(cat "$work/out/windows" 2>/dev/null)" = 1
    check "the file landed whole as relatorio (1).pdf" \
        cmp "$work/site/relatorio.pdf" "$work/out/downloads/relatorio (1).pdf"
    check "the file already there is untouched" \
        test "$(cat "$work/out/downloads/relatorio.pdf" 2>/dev/null)" = anterior
    check "nothing else is in the folder" \
        test "$(cat "$work/out/listing" 2>/dev/null)" = "$(printf 'relatorio (1).pdf\nrelatorio.pdf')"
    [ "$road" = popup_closes ] || check "its Abrir button handed the file to xdg-open" \
        opened_with "$(cat "$work/out/expected-open" 2>/dev/null)"
    before=$(report "$host" altura)
    after=$(report "$host" altura-depois)
    check "the downloads strip took room from the page ($before -> $after)" \
        test -n "$before" -a -n "$after" -a "${after:-0}" -lt "${before:-0}"
    ;;
keyboard)
    check "Tab and Shift+Tab went between the page and the strip in order" test \
        "$(cat "$work/out/trail" 2>/dev/null)" = "$(printf '%s\n' 'Tab Abrir' 'Tab Mostrar na pasta' \
            'Tab Fechar' 'Tab page um' 'shift+Tab Fechar' 'shift+Tab Mostrar na pasta' \
            'shift+Tab Abrir' 'Return opened')"
    [ -f "$work/out/trail" ] && sed 's/^/  went: /' "$work/out/trail"
    check "Enter on Abrir handed the file to xdg-open" \
        opened_with "$(cat "$work/out/expected-open" 2>/dev/null)"
    ;;
data_url)
    check "the data: file landed whole as dados.csv" \
        test "$(cat "$work/out/downloads/dados.csv" 2>/dev/null)" = "$(printf 'conta;valor\nluz;120')"
    check "beside the file already there, and nothing else" \
        test "$(cat "$work/out/listing" 2>/dev/null)" = "$(printf 'dados.csv\nrelatorio.pdf')"
    ;;
many)
    check "400 files landed" test "$(grep -c '^linha-[0-9]*\.csv$' "$work/out/listing" 2>/dev/null)" = 400
    check "the window kept its height ($(cat "$work/out/height-before" 2>/dev/null) -> $(cat "$work/out/height-after" 2>/dev/null))" \
        test -s "$work/out/height-before" -a "$(cat "$work/out/height-before" 2>/dev/null)" = "$(cat "$work/out/height-after" 2>/dev/null)"
    before=$(report "$host" altura)
    after=$(reports | awk -F'\t' -v host="$host" '$1 == host && $2 == "altura-depois" { last = $3 } END { print last }')
    check "the page kept three quarters of its height at least ($before -> $after)" \
        test -n "$before" -a -n "$after" -a "${after:-0}" -lt "${before:-0}" -a \
        $((${after:-0} * 4)) -ge $((${before:-0} * 3 - 8))
    ;;
broken)
    check "the server stopped during the download" test -f "$work/out/stopped"
    check "nothing was left in the folder" test "$(cat "$work/out/listing" 2>/dev/null)" = relatorio.pdf
    ;;
frame)
    check "the frame's three requests reached the other host" test \
        "$(requests '/arquivo.bin?link' | wc -l)$(requests '/arquivo.bin?direto' | wc -l)$(requests '/arquivo.bin?blob' | wc -l)" = 111
    check "nothing was written" test "$(cat "$work/out/listing" 2>/dev/null)" = relatorio.pdf -a \
        -f "$work/out/elsewhere" -a ! -s "$work/out/elsewhere"
    check "the downloads strip said so, each row a refusal asked by $other" \
        test -s "$work/out/rows" -a -z "$(grep -v "^Download recusado: .*, pedido por $other\.\$" "$work/out/rows")"
    [ -f "$work/out/rows" ] && sed 's/^/  row: /' "$work/out/rows"
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
