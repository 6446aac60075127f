#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: data: files saved in a site page that embeds a
# frame of another host and a small frame of its own. The site's page saves one at load (its
# script clicks a link in no document); the frames run the same page, which saves a file of its
# host's own (the other host's frame also one through a link in its document on the user's click
# in it). One road per run (the first argument):
#   site_and_frame  at load; the user also activates two of the site's own links to data: files,
#                   one with Enter (the page focused it) and one with a click: the site's three
#                   files and its frame's land in ~/Downloads under the names their links give;
#                   the other host's frame's two are refused
#   back_forward    the user follows a site link and comes back with Alt+Left; the page comes
#                   back from the back/forward cache, and there the site and both frames save a
#                   data: file, the other host's frame also on the user's click in it: only the
#                   site's and its frame's files land
#
# Usage: frame_download_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: frame_download_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: frame_download_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org

# A data: file saved through a link: in no document ("solto"), or in the frame's ("ligado").
save_data() {
    printf 'const link = document.createElement("a"); link.href = "data:application/octet-stream,%s";
link.download = "%s"; %s link.click();' "$1" "$2" "$([ "$3" = ligado ] && echo 'document.body.appendChild(link);')"
}
case $road in
site_and_frame)
    at_once=$(save_data 'quadro-script-" + location.host + "' quadro-script.bin solto)
    on_click=$(save_data quadro-clique quadro-clique.bin ligado)
    ;;
back_forward)
    at_once="window.addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  $(save_data 'quadro-restaurado-" + location.host + "' quadro-restaurado.bin solto)
  report('restaurado');
});"
    on_click=$(save_data quadro-clique quadro-clique.bin ligado)
    ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page frame_download_entrar.html entrar.html OTHER="$other"
site_page frame_act_outra.html outra.html ON_CLICK=""
site_page frame_attack_quadro.html quadro.html AT_ONCE="$at_once" ON_CLICK="$on_click"

cat >"$work/server.conf" <<'EOF2'
location ~ ^/(entrar|quadro|outra)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF2

# Inside: once the site's page and the frame are ready, the road's keys and clicks (the site's
# link at the top, its data: link below it, the frame below that), each of the site's after the
# file before it landed (or 5 s): a frame's next navigation would cancel one that has not become
# a download yet. Done 5 s after the last, keeping what the download folder then holds.
echo "road=$road" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF2'
mkdir -p "$HOME/Downloads"
reported() { grep -q $'^GET\t/report?name='"$1"'\b' "$SANDBOX_ACCESS_LOG"; }
# Both frames reported $1.
both() { [ "$(grep -c $'^GET\t/report?name='"$1"'\b' "$SANDBOX_ACCESS_LOG")" -ge 2 ]; }
main_window() { xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1; }
click_at() { xdotool mousemove --window "$(main_window)" 300 "$1" click 1; }
# The file $1 landed, or 5 s went by since the last step.
landed_or_late() { [ -f "$HOME/Downloads/$1" ] || [ $((SECONDS - step_at)) -ge 5 ]; }
step=""
step_at=$SECONDS
done_at=""
finished() {
    both pronto && reported altura || return 1
    case $road:$step in
    site_and_frame:)
        landed_or_late site-script.csv || return 1
        xdotool key Return && step=key step_at=$SECONDS
        return 1 ;;
    site_and_frame:key)
        landed_or_late site-teclado.csv || return 1
        click_at 200 && step=site step_at=$SECONDS
        return 1 ;;
    site_and_frame:site)
        landed_or_late site-clique.csv || return 1
        click_at 400 && step=frame
        return 1 ;;
    site_and_frame:frame) reported clicado || return 1 ;;
    back_forward:)
        landed_or_late site-script.csv || return 1
        click_at 75 && step=left
        return 1 ;;
    back_forward:left)
        reported outra || return 1
        xdotool key alt+Left && step=back
        return 1 ;;
    back_forward:back)
        both restaurado && reported site-restaurado || return 1
        click_at 400 && step=frame
        return 1 ;;
    back_forward:frame) reported clicado || return 1 ;;
    esac
    [ -n "$done_at" ] || done_at=$SECONDS
    [ $((SECONDS - done_at)) -ge 5 ] || return 1
    (cd "$HOME/Downloads" && ls -A) >"$out/listing"
    cp -a "$HOME/Downloads/." "$out/downloads/" 2>/dev/null
    return 0
}
mkdir -p "$out/downloads"
EOF2

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

saved() { cat "$work/out/downloads/$1" 2>/dev/null; }
reported_by() {
    awk -F'\t' -v host="$1" -v name="$2" '$1 == host && $2 == name { found = 1 } END { exit !found }' \
        <(reports)
}
check "the frame saved at load and on the user's click in it" reported_by "$other" clicado
check "the site's file saved at load landed" \
    test "$(saved site-script.csv)" = "$(printf 'conta;valor\nscript;2')"
case $road in
site_and_frame)
    check "the site's link the user activated with Enter saved its file" \
        test "$(saved site-teclado.csv)" = "$(printf 'conta;valor\nteclado;4')"
    check "the site's link the user clicked saved its file" \
        test "$(saved site-clique.csv)" = "$(printf 'conta;valor\nclique;1')"
    check "the site's own frame saved its file" \
        test "$(saved quadro-script.bin)" = "quadro-script-$host"
    check "nothing else was saved ($(tr '\n' ' ' <"$work/out/listing" 2>/dev/null))" \
        test "$(cat "$work/out/listing" 2>/dev/null)" = \
        "$(printf 'quadro-script.bin\nsite-clique.csv\nsite-script.csv\nsite-teclado.csv')"
    ;;
back_forward)
    check "the page came back from the back/forward cache" reported_by "$other" restaurado
    check "the sign-in page was loaded once" test "$(requests /entrar | wc -l)" -eq 1
    check "the site's file saved after the restore landed" \
        test "$(saved site-restaurado.csv)" = "$(printf 'conta;valor\nrestaurado;3')"
    check "as did the site's own frame" \
        test "$(saved quadro-restaurado.bin)" = "quadro-restaurado-$host"
    check "nothing else was saved ($(tr '\n' ' ' <"$work/out/listing" 2>/dev/null))" \
        test "$(cat "$work/out/listing" 2>/dev/null)" = \
        "$(printf 'quadro-restaurado.bin\nsite-restaurado.csv\nsite-script.csv')"
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
