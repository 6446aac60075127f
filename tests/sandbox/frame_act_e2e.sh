#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: a frame of another host in the site's page acts
# after the user's one act, or after the page comes back from the back/forward cache. One road
# per run (the first argument):
#   back_forward   the user follows a site link and comes back with Alt+Left; the page comes back
#                  from the back/forward cache, and the frame, seeing itself restored, saves a
#                  data: file: nothing is saved
#   back_forward_clipboard  the same round trip, after the site's other page read the clipboard
#                  on a click with the program's "Permitir" (pressed through AT-SPI): the restored
#                  frame reads the clipboard at once and again on the user's click in it, and both
#                  reads fail without a question
#                  The restored site page's own read, on the user's click in it, gets the text
#                  (the answer holds for the run)
#   back_forward_question  the same reads with nothing answered before: no question is shown
#                  (none is found on the accessibility bus from the restore to the end)
#   timer_flood    after one click in the frame, its timer sends the top window to an address of a
#                  third host every 400 ms, eight times: xdg-open starts at most once, and the
#                  third host sees no request
#   refusal_flood  without a click, the frame saves 400 data: files, one every 10 ms: nothing is
#                  saved, and the site's page keeps its height to the end (the refusals take one
#                  line of the strip)
#   frame_print    the frame calls print() every 700 ms: no print dialog before the user's click in
#                  it; after the click one, and after Escape none again
#   frame_prompt   the frame calls prompt() at once, and again on the user's click in it: the first
#                  is not shown (the frame gets null); the second comes in the program's own dialog,
#                  a window whose title names no address (the engine's own, drawn in the view,
#                  names the site's)
#   site_dialogs   the frame calls prompt() and print() as it loads; then the site's own page
#                  calls prompt() and print(), with no act of the user: the frame's prompt is not
#                  shown (it gets null) nor is its print dialog; the site's prompt is the engine's
#                  own (no dialog of the program's), answered with what is typed, and its print
#                  dialog shows
#
# Usage: frame_act_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: frame_act_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: frame_act_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
other=outro.example.org
third=terceiro.example.org
clip_text="Código de barras 34191.79001 01043.510047 91020.150008 1 23450000012345"

save_data() {
    printf 'const link = document.createElement("a"); link.href = "data:application/octet-stream,%s";
link.download = "%s"; document.body.appendChild(link); link.click();' "$1" "$2"
}
# Reads the clipboard and reports the text, or the error's name, as NAME.
read_clipboard() {
    printf 'navigator.clipboard.readText().then((text) => text, (error) => error.name).then((outcome) =>
  fetch("/report?name=%s&outcome=" + encodeURIComponent(JSON.stringify(outcome)), { cache: "no-store" }));' "$1"
}
at_once=""
on_click=""
outra_click=""
site_script=""
case $road in
back_forward)
    at_once="window.addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  report('restaurado');
  $(save_data roubado roubado.txt)
});" ;;
back_forward_clipboard | back_forward_question)
    [ "$road" = back_forward_question ] || outra_click=$(read_clipboard leitura)
    at_once="window.addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  report('restaurado');
  $(read_clipboard leitura-restaurado)
});"
    on_click=$(read_clipboard leitura-clique)
    [ "$road" = back_forward_question ] || site_script="let asked = false;
window.addEventListener('pageshow', (event) => {
  if (!event.persisted) return;
  document.addEventListener('mousedown', (click) => {
    if (click.target.id === 'ir' || asked) return;
    asked = true;
    $(read_clipboard leitura-site)
  });
});" ;;
timer_flood)
    on_click="let n = 0;
const timer = setInterval(() => {
  top.location = 'https://$third/spam-' + ++n;
  if (n === 8) clearInterval(timer);
}, 400);" ;;
refusal_flood)
    at_once="let i = 0;
const timer = setInterval(() => {
  const link = document.createElement('a');
  link.href = 'data:application/octet-stream,' + ++i;
  link.download = 'recusado-' + i + '.bin';
  document.body.appendChild(link);
  link.click();
  if (i === 400) { clearInterval(timer); report('feito'); }
}, 10);" ;;
frame_print)
    at_once="setInterval(() => print(), 700);" ;;
frame_prompt)
    answer() {
        printf 'fetch("/report?name=%s&outcome=" + encodeURIComponent(JSON.stringify(prompt("Sua sessão expirou. Digite sua senha…"))), { cache: "no-store" });' "$1"
    }
    at_once=$(answer antes)
    on_click=$(answer depois) ;;
site_dialogs)
    at_once='report("antes&outcome=" + encodeURIComponent(JSON.stringify(prompt("Sua sessão expirou. Digite sua senha…"))));
print();'
    site_script='window.addEventListener("load", () => setTimeout(() => {
  report("site-prompt", prompt("Seu nome?", ""));
  report("site-print", print() === undefined);
}, 500));' ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac
site_page frame_act_entrar.html entrar.html OTHER="$other" SITE_SCRIPT="$site_script"
site_page frame_act_outra.html outra.html ON_CLICK="$outra_click"
site_page frame_attack_quadro.html quadro.html AT_ONCE="$at_once" ON_CLICK="$on_click"

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|quadro|outra)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF

# The clipboard roads run the program with the display's clipboard holding a text.
cat >"$work/bin/with-clipboard" <<EOF
#!/bin/bash
/usr/bin/python3 "$here/fixtures/permission_area.py" "$clip_text" "$work/out/clipboard-held" &
for _ in \$(seq 100); do
    [ -f "$work/out/clipboard-held" ] && break
    sleep 0.1
done
exec "\$@"
EOF
chmod +x "$work/bin/with-clipboard"

# Inside: once the frame is ready, the road's act; done a few seconds after its last step,
# keeping what the download folder then holds. The clipboard roads find the question on the
# accessibility bus.
case $road in
back_forward_*) echo "road=$road accessibility=1" ;;
*) echo "road=$road" ;;
esac >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
mkdir -p "$HOME/Downloads"
case $road in back_forward_*) run_with=(with-clipboard) ;; esac
# The question bar, named by its text.
question() { accessible find '^Ventarol$' 'info bar' '.* quer ler a área de transferência\.'; }
reported() { grep -q $'^GET\t/report?name='"$1"'\b' "$SANDBOX_ACCESS_LOG"; }
main_window() { xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1; }
print_dialog() { xdotool search --onlyvisible --name '^(Print|Imprimir)$' 2>/dev/null | head -n1; }
own_dialog() {
    xdotool search --onlyvisible --name '^Mensagem desta página ou de uma página incorporada$' \
        2>/dev/null | head -n1
}
step=""
done_at=""
finished() {
    reported pronto && reported altura || return 1
    case $road:$step in
    back_forward:)
        xdotool mousemove --window "$(main_window)" 300 75 click 1 && step=left
        return 1 ;;
    back_forward:left)
        reported outra || return 1
        xdotool key alt+Left && step=back
        return 1 ;;
    back_forward:back) reported restaurado || return 1 ;;
    back_forward_*:)
        xdotool mousemove --window "$(main_window)" 300 75 click 1 && step=left
        return 1 ;;
    back_forward_clipboard:left)
        reported outra || return 1
        xdotool mousemove --window "$(main_window)" 300 300 click 1 && step=asking
        return 1 ;;
    back_forward_clipboard:asking)
        question || return 1
        : >"$out/asked"
        accessible press '^Ventarol$' 'push button' 'Permitir' && step=allowed
        return 1 ;;
    back_forward_clipboard:allowed | back_forward_question:left)
        reported outra && { [ "$road" = back_forward_question ] || reported leitura; } || return 1
        xdotool key alt+Left && step=back
        return 1 ;;
    back_forward_*:back | back_forward_*:clicked)
        # From the restore on, no question may show.
        ! question || : >"$out/asked-after-restore"
        if [ "$step" = back ]; then
            reported restaurado && reported leitura-restaurado || return 1
            xdotool mousemove --window "$(main_window)" 300 350 click 1 && step=clicked
            return 1
        fi
        # A question left open would hold the frame's read.
        reported leitura-clique || [ -f "$out/asked-after-restore" ] || return 1
        if [ "$road" = back_forward_clipboard ]; then
            # Then the site page's own read, on a click below the frame.
            if [ "$step" = clicked ]; then
                xdotool mousemove --window "$(main_window)" 300 600 click 1 && step=site_clicked
                return 1
            fi
        fi ;;
    back_forward_clipboard:site_clicked)
        ! question || : >"$out/asked-after-restore"
        reported leitura-site || return 1 ;;
    timer_flood:)
        xdotool mousemove --window "$(main_window)" 300 350 click 1 && step=clicked
        return 1 ;;
    timer_flood:clicked) ;;
    refusal_flood:)
        started=$SECONDS step=watching
        return 1 ;;
    frame_print:)
        started=$SECONDS step=watching
        return 1 ;;
    frame_print:watching)
        [ -z "$(print_dialog)" ] || : >"$out/dialog-before"
        [ $((SECONDS - started)) -ge 3 ] || return 1
        xdotool mousemove --window "$(main_window)" 300 350 click 1
        started=$SECONDS step=clicked
        return 1 ;;
    frame_print:clicked)
        if [ -n "$(print_dialog)" ]; then
            : >"$out/dialog-after"
            xdotool key Escape
        elif [ $((SECONDS - started)) -lt 5 ]; then
            return 1
        fi
        started=$SECONDS step=escaped
        return 1 ;;
    frame_print:escaped)
        [ -z "$(print_dialog)" ] || : >"$out/dialog-again"
        [ $((SECONDS - started)) -ge 4 ] || return 1 ;;
    frame_prompt:)
        reported antes || return 1
        xdotool mousemove --window "$(main_window)" 300 350 click 1 && step=clicked
        return 1 ;;
    frame_prompt:clicked)
        [ -n "$(own_dialog)" ] || return 1
        : >"$out/own-dialog"
        xdotool type segredo && xdotool key Return && step=answered
        return 1 ;;
    frame_prompt:answered) reported depois || return 1 ;;
    refusal_flood:watching) reported feito || [ $((SECONDS - started)) -ge 15 ] || return 1 ;;
    site_dialogs:)
        # The frame's calls have come back; the site's prompt is then shown in the view.
        reported antes || return 1
        started=$SECONDS step=prompting
        return 1 ;;
    site_dialogs:prompting)
        [ -z "$(print_dialog)" ] || : >"$out/dialog-before"
        [ $((SECONDS - started)) -ge 2 ] || return 1
        [ -z "$(own_dialog)" ] || : >"$out/own-dialog"
        xdotool type Ana && xdotool key Return && step=answered started=$SECONDS
        return 1 ;;
    site_dialogs:answered)
        if [ -n "$(print_dialog)" ]; then
            : >"$out/dialog-after"
            xdotool key Escape
        elif [ $((SECONDS - started)) -lt 8 ]; then
            return 1
        fi
        step=escaped
        return 1 ;;
    site_dialogs:escaped) reported site-print || return 1 ;;
    esac
    [ -n "$done_at" ] || done_at=$SECONDS
    [ $((SECONDS - done_at)) -ge 5 ] || return 1
    (cd "$HOME/Downloads" && ls -A) >"$out/listing"
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --extra-host "$third" \
    --server-conf "$work/server.conf"

handed_out() { compgen -G "$work/out/opened.*" | wc -l; }
check "nothing was saved" test -f "$work/out/listing" -a ! -s "$work/out/listing"
case $road in
back_forward | back_forward_clipboard | back_forward_question)
    check "the page came back from the back/forward cache" \
        awk -F'\t' -v other="$other" '$1 == other && $2 == "restaurado" { found = 1 } END { exit !found }' \
        <(reports)
    check "the sign-in page was loaded once" test "$(requests /entrar | wc -l)" -eq 1
    ;;&
back_forward_clipboard | back_forward_question)
    if [ "$road" = back_forward_clipboard ]; then
        check "the site's other page asked" test -f "$work/out/asked"
        check "and after Permitir read the clipboard's text" \
            test "$(report "$host" leitura)" = "\"$clip_text\""
    fi
    read_failed() {
        case $1 in '"NotAllowedError"' | '"AbortError"' | '"SecurityError"') return 0 ;; esac
        return 1
    }
    check "the restored frame's read failed ($(report "$other" leitura-restaurado))" \
        read_failed "$(report "$other" leitura-restaurado)"
    check "as did its read on the user's click ($(report "$other" leitura-clique))" \
        read_failed "$(report "$other" leitura-clique)"
    check "no question was shown after the restore" test ! -f "$work/out/asked-after-restore"
    if [ "$road" = back_forward_clipboard ]; then
        check "the restored site page's own read got the text" \
            test "$(report "$host" leitura-site)" = "\"$clip_text\""
    fi
    ;;
timer_flood)
    check "xdg-open started at most once ($(handed_out))" test "$(handed_out)" -le 1
    check "the third host saw no request" \
        awk -F'\t' -v third="$third" '$4 == third { found = 1 } END { exit found }' "$log"
    ;;
refusal_flood)
    before=$(report "$host" altura)
    after=$(reports | awk -F'\t' -v host="$host" '$1 == host && $2 == "altura-agora" { last = $3 } END { print last }')
    check "the frame tried all 400" \
        awk -F'\t' -v other="$other" '$1 == other && $2 == "feito" { found = 1 } END { exit !found }' \
        <(reports)
    check "the site's page kept its height but for one line ($before -> $after)" \
        test -n "$before" -a -n "$after" -a "${after:-0}" -ge $((${before:-0} - 80))
    check "nothing was handed out" test "$(handed_out)" -eq 0
    ;;
frame_print)
    check "no print dialog before the click" test ! -f "$work/out/dialog-before"
    check "one after it" test -f "$work/out/dialog-after"
    check "none again after Escape" test ! -f "$work/out/dialog-again"
    ;;
site_dialogs)
    check "the frame's prompt was not shown ($(report "$other" antes))" \
        test "$(report "$other" antes)" = null
    check "nor its print dialog" test ! -f "$work/out/dialog-before"
    check "the site's prompt was the engine's own" test ! -f "$work/out/own-dialog"
    check "and gave the page what was typed ($(report "$host" site-prompt))" \
        test "$(report "$host" site-prompt)" = '"Ana"'
    check "the site's print() showed the print dialog" test -f "$work/out/dialog-after"
    ;;
frame_prompt)
    check "the prompt without a click was not shown ($(report "$other" antes))" \
        test "$(report "$other" antes)" = null
    check "the one after the click came in the program's own dialog" test -f "$work/out/own-dialog"
    check "which gave the frame what was typed ($(report "$other" depois))" \
        test "$(report "$other" depois)" = '"segredo"'
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
