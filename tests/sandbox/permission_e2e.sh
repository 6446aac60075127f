#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site asks for permissions. The program runs on
# a session bus of its own (the sandbox run's) where a recording service stands in for the
# desktop's notifications, and the display's clipboard holds a text a helper put there. One road
# per run (the first argument):
#   clipboard_allow  a click in the site's page reads the clipboard: the program asks (a bar
#                    above the page, with the focus on its "Bloquear"), Alt+P answers
#                    "Permitir", and the page gets the clipboard's text
#   clipboard_block  the same answered with Alt+B ("Bloquear"): the read fails; a second read
#                    after a second click fails without a question
#   clipboard_escape the same answered with Escape: the read fails
#   notification     a click asks for notifications; after Alt+P the page's notification
#                    reaches the notification service, with the program's desktop entry; the
#                    window is then put away (unmapped), and the notification's activation by the
#                    service reaches the page's onclick and brings the window back
#   notification_markup  the same with a service that reads markup in the body (body-markup,
#                    body-hyperlinks, body-images), and a body with markup in its text: the
#                    service gets the body escaped, the page's text with no element in it
#   notification_close  the page shows a notification and closes it before the user activates
#                    it: the notification service is told to close the one it was given
#   frame_refused    another host's frame, filling the site's page, asks for notifications and
#                    reads the clipboard on a click: no question, both refused, nothing reaches
#                    the notification service
#   clipboard_beside_frame  the site's page holds another host's frame, which reads the
#                    clipboard as it loads: no question. A click in the site's page reads it: the
#                    program asks, Alt+P answers "Permitir", and the page gets the text. Then the
#                    page reads it ten times more, each read right after a message that has the
#                    frame read it too: every read of the site's gets the text (the answer holds
#                    for the run), every read of the frame's fails, and nothing more is asked
#   location_beside_frame  the site's page holds another host's frame, which asks for the
#                    location as it loads: no question, refused. A click in the site's page asks for
#                    it: the program asks, Alt+P answers "Permitir", and the page is not refused
#                    (the sandbox has no location service: it gets a position or "unavailable")
# In every road the program keeps running.
#
# Usage: permission_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: permission_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: permission_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
fixtures=$here/fixtures
host=app.ventarol.com.br
other=outro.example.org
clip_text="Código de barras 34191.79001 01043.510047 91020.150008 1 23450000012345"
body="3 contas vencem hoje"
# What the recording service says it reads in a notification's body.
capabilities=actions,body

read_clipboard="navigator.clipboard.readText().then((text) => report('leitura', text),
  (error) => report('leitura', error.name));"
case $road in
clipboard_allow | clipboard_escape)
    site_page permission_entrar.html entrar.html ON_CLICK="$read_clipboard" CONTENT="" ;;
clipboard_block)
    # The second read, after a second click, finds the answer remembered.
    site_page permission_entrar.html entrar.html CONTENT="" ON_CLICK="$read_clipboard
  document.addEventListener('mousedown', () => {
    navigator.clipboard.readText().then((text) => report('segunda', text),
                                        (error) => report('segunda', error.name));
  }, { once: true });" ;;
notification | notification_markup)
    if [ "$road" = notification_markup ]; then
        body="Pedido de <b>Ana & cia</b>: <a href='https://other.example.test/boleto'>pague aqui</a> <img src='file:///etc/passwd'>"
        capabilities=actions,body,body-markup,body-hyperlinks,body-images
    fi
    site_page permission_entrar.html entrar.html CONTENT="" ON_CLICK="
  Notification.requestPermission().then((answer) => {
    report('permissao', answer);
    const shown = new Notification('Contas', { body: $(python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$body") });
    shown.onclick = () => report('clique', document.hasFocus());
  });" ;;
notification_close)
    site_page permission_entrar.html entrar.html CONTENT="" ON_CLICK="
  Notification.requestPermission().then((answer) => {
    report('permissao', answer);
    const shown = new Notification('Contas', { body: '$body' });
    setTimeout(() => { shown.close(); report('fechada', true); }, 1000);
  });" ;;
frame_refused)
    site_page permission_entrar.html entrar.html ON_CLICK="" \
        CONTENT="<iframe src=\"https://$other/quadro\" style=\"border:0;width:100%;height:100%\"></iframe>"
    site_page permission_quadro.html quadro.html
    ;;
clipboard_beside_frame)
    site_page permission_entrar.html entrar.html \
        CONTENT="<iframe src=\"https://$other/leitor\" style=\"border:0;width:100%;height:150px\"></iframe>" \
        ON_CLICK="
  const read = (name) => navigator.clipboard.readText().then((text) => report(name, text),
                                                             (error) => report(name, error.name));
  read('leitura');
  const frame = document.querySelector('iframe').contentWindow;
  for (let i = 1; i <= 10; ++i) {
    frame.postMessage(i, '*');
    read('site-' + i);
  }"
    site_page permission_leitor.html leitor.html AT_LOAD='read("quadro-0");'
    ;;
location_beside_frame)
    locate="(name) => navigator.geolocation.getCurrentPosition(() => report(name, 'posicao'),
                                                           (error) => report(name, error.code))"
    site_page permission_entrar.html entrar.html \
        CONTENT="<iframe src=\"https://$other/leitor\" style=\"border:0;width:100%;height:150px\"></iframe>" \
        ON_CLICK="($locate)('local');"
    site_page permission_leitor.html leitor.html AT_LOAD="($locate)('quadro-local');"
    ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

cat >"$work/server.conf" <<'EOF'
location ~ ^/(entrar|quadro|leitor)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
EOF

# Runs the program with the recording notification service on the run's session bus and the
# clipboard holding a text.
cat >"$work/bin/with-desktop" <<EOF
#!/bin/bash
/usr/bin/python3 "$fixtures/permission_notificacoes.py" "$work/out/notify.jsonl" "$capabilities" &
for _ in \$(seq 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null |
        grep -q true && break
    sleep 0.1
done
/usr/bin/python3 "$fixtures/permission_area.py" "$clip_text" "$work/out/clipboard-held" &
for _ in \$(seq 100); do
    [ -f "$work/out/clipboard-held" ] && break
    sleep 0.1
done
exec "\$@"
EOF
chmod +x "$work/bin/with-desktop"

# Inside: once the page is ready, click it; once a question shows (its bar, found on the
# accessibility bus, has taken the focus to its "Bloquear"), answer with the road's key. Done a
# few seconds after the page's last report.
echo "road=$road accessibility=1" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF'
run_with=(with-desktop)
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
main_window() { xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1; }
# Whether the window shows a question: the notice bar, named by its text.
page_on_top() { ! accessible find '^Ventarol$' 'info bar' '.* quer .*'; }
clicked=""
done_at=""
finished() {
    local main
    main=$(main_window)
    if [ -z "$clicked" ]; then
        reported pronta && [ -n "$main" ] || return 1
        case $road in
        frame_refused | *_beside_frame) reported quadro || return 1 ;;
        esac
        [ "$road" != location_beside_frame ] || reported quadro-local || return 1
        page_on_top || return 1
        xdotool mousemove --window "$main" 300 300 click 1 && clicked=1
        return 1
    fi
    page_on_top || : >>"$out/asked"
    if [ "$road" != frame_refused ] && [ ! -f "$out/answered" ]; then
        [ -f "$out/asked" ] || return 1
        accessible focused '^Ventarol$' >"$out/focused" 2>/dev/null
        [ "$(cat "$out/focused")" = "push button"$'\t'Bloquear ] || return 1
        case $road in
        clipboard_allow | *_beside_frame | notification | notification_markup | notification_close)
            xdotool key alt+p
            ;;
        clipboard_block) xdotool key alt+b ;;
        clipboard_escape) xdotool key Escape ;;
        esac
        : >"$out/answered"
        return 1
    fi
    case $road in
    clipboard_beside_frame)
        # After the one answer, nothing more may be asked.
        reported leitura || return 1
        page_on_top || : >>"$out/asked-again"
        reported site-10 && reported quadro-10 || return 1
        ;;
    location_beside_frame) reported local || return 1 ;;
    clipboard_block)
        reported leitura || return 1
        if [ ! -f "$out/clicked-again" ]; then
            page_on_top || return 1
            rm -f "$out/asked"
            xdotool mousemove --window "$main" 300 400 click 1 && : >"$out/clicked-again"
            return 1
        fi
        reported segunda || return 1
        ;;
    notification | notification_markup)
        # The user has put the window away when the notification comes.
        if [ ! -f "$out/unmapped" ]; then
            [ -s "$out/notify.jsonl" ] || return 1
            xdotool windowunmap "$main" && : >"$out/unmapped"
            return 1
        fi
        reported clique || return 1
        [ -n "$(main_window)" ] && : >"$out/presented"
        ;;
    notification_close)
        reported fechada && [ -s "$out/notify.jsonl.closed" ] || return 1
        ;;
    *) reported leitura || return 1 ;;
    esac
    [ -n "$done_at" ] || done_at=$SECONDS
    [ $((SECONDS - done_at)) -ge 3 ]
}
EOF

run_program "$program" --site-host "$host" --extra-host "$other" --server-conf "$work/server.conf"

# When no answer was given: whether the question was seen, and what had the focus then.
unanswered() {
    [ ! -f "$work/out/answered" ] || return 0
    if [ -f "$work/out/asked" ]; then
        printf ' (a question showed; the focus was on "%s")' "$(tr '\t' ' ' <"$work/out/focused" 2>/dev/null)"
    else
        printf ' (no question showed)'
    fi
}

notify_calls() { cat "$work/out/notify.jsonl" 2>/dev/null | wc -l; }
read_failed() {
    case $1 in '"NotAllowedError"' | '"AbortError"' | '"SecurityError"') return 0 ;; esac
    return 1
}
case $road in
clipboard_allow)
    check "the program asked$(unanswered)" test -f "$work/out/answered"
    check "after Permitir the page read the clipboard's text" \
        test "$(report "$host" leitura)" = "\"$clip_text\""
    ;;
clipboard_block | clipboard_escape)
    check "the program asked$(unanswered)" test -f "$work/out/answered"
    check "the read failed ($(report "$host" leitura))" read_failed "$(report "$host" leitura)"
    if [ "$road" = clipboard_block ]; then
        check "a second read failed too ($(report "$host" segunda))" \
            read_failed "$(report "$host" segunda)"
        check "without a second question" test ! -f "$work/out/asked"
    fi
    ;;
notification | notification_markup)
    check "the program asked$(unanswered)" test -f "$work/out/answered"
    check "after Permitir the page was granted notifications" \
        test "$(report "$host" permissao)" = '"granted"'
    check "one notification reached the notification service" test "$(notify_calls)" -eq 1
    # A service that reads markup shows the body as it reads it: the page's text, no element.
    check "with the page's title and text, named by the program's desktop entry" \
        /usr/bin/python3 -c '
import json, sys
import xml.etree.ElementTree as tree
call = json.loads(open(sys.argv[1], encoding="utf-8").readline())
print("  notify:", call)
entry = call["hints"].get("desktop-entry")
text, markup = sys.argv[3], "body-markup" in sys.argv[4].split(",")
if markup:
    shown = tree.fromstring("<body>" + call["body"] + "</body>")
    body_shown = len(shown) == 0 and (shown.text or "") == text
else:
    body_shown = call["body"] == text
sys.exit(not (call["summary"] == "Contas" and body_shown and
              entry == sys.argv[2] and call["app_name"] == entry))' \
        "$work/out/notify.jsonl" br.com.ventarol.app.desktop "$body" "$capabilities"
    check "activating it reached the page's onclick" test -n "$(report "$host" clique)"
    check "and brought the window back" test -f "$work/out/presented"
    ;;
notification_close)
    check "the program asked$(unanswered)" test -f "$work/out/answered"
    check "one notification reached the notification service" test "$(notify_calls)" -eq 1
    check "and the service was told to close it" \
        test "$(cat "$work/out/notify.jsonl.closed" 2>/dev/null)" = 1
    ;;
clipboard_beside_frame)
    check "the program asked$(unanswered)" test -f "$work/out/answered"
    check "after Permitir the site's page read the clipboard's text" \
        test "$(report "$host" leitura)" = "\"$clip_text\""
    check "the frame's read as it loaded failed ($(report "$other" quadro-0))" \
        read_failed "$(report "$other" quadro-0)"
    for i in $(seq 10); do
        check "the site's read $i got the text" test "$(report "$host" "site-$i")" = "\"$clip_text\""
        check "the frame's read $i failed ($(report "$other" "quadro-$i"))" \
            read_failed "$(report "$other" "quadro-$i")"
    done
    check "nothing more was asked" test ! -f "$work/out/asked-again"
    ;;
location_beside_frame)
    check "the frame's request as it loaded was refused ($(report "$other" quadro-local))" \
        test "$(report "$other" quadro-local)" = 1
    check "the program asked about the site's$(unanswered)" test -f "$work/out/answered"
    check "and after Permitir did not refuse it ($(report "$host" local))" \
        test -n "$(report "$host" local)" -a "$(report "$host" local)" != 1
    ;;
frame_refused)
    check "the frame loaded" test -n "$(report "$other" quadro)"
    check "no question was shown" test ! -f "$work/out/asked"
    check "the frame's notifications were refused ($(report "$other" permissao))" \
        test "$(report "$other" permissao)" = '"denied"'
    check "the frame's clipboard read failed ($(report "$other" leitura))" \
        read_failed "$(report "$other" leitura)"
    check "nothing reached the notification service" test "$(notify_calls)" -eq 0
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
