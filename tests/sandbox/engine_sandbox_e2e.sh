#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, and the web engine's own sandbox (bubblewrap):
#
#   confined      the running program's web processes are in namespaces of their own, and of
#                 the real file system they can write only to the program's data and cache
#                 folders and to the download folder (a file written from inside appears outside
#                 there, and not in the home folder)
#   cannot_start  with a bubblewrap that cannot start (a failing stand-in bound over it in this
#                 test's mount namespace), the program asks before anything is loaded; closing
#                 the question (its default) ends the program with the start-up failure text, and
#                 the site never receives a request
#   go_on         the same question answered with its other button: the program opens the site
#                 with its web processes unconfined, for this run
#
# Usage: engine_sandbox_e2e.sh PATH-TO-VENTAROL CASE
set -uo pipefail

program=$(readlink -f "${1:?usage: engine_sandbox_e2e.sh PATH-TO-VENTAROL CASE}")
case_name=${2:?usage: engine_sandbox_e2e.sh PATH-TO-VENTAROL CASE}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br

site_page engine_sandbox_entrar.html entrar.html
cat >"$work/server.conf" <<'CONF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
CONF
printf '#!/bin/sh\nexit 1\n' >"$work/bin/bwrap-que-falha"
chmod +x "$work/bin/bwrap-que-falha"

case "$case_name" in
    confined)
        # Once the sign-in page is shown, each folder is written to from inside the first web
        # process's mount namespace (by a process that joins it: the sandbox has no shell);
        # out/inside holds "NAME written" for each write that worked, out/places "NAME PATH" for
        # each folder's real path.
        cat >"$work/finished.sh" <<'CONDITION'
write_inside() {
    python3 - "$@" <<'PY'
import ctypes, os, sys
web, place, name = sys.argv[1:]
libc = ctypes.CDLL(None, use_errno=True)
if libc.setns(os.open(f"/proc/{web}/ns/mnt", os.O_RDONLY), 0x00020000) != 0:
    sys.exit("setns: " + os.strerror(ctypes.get_errno()))
os.makedirs(place, exist_ok=True)
with open(os.path.join(place, ".escrito-" + name), "w") as f:
    f.write("x")
PY
}
finished() {
    grep -q $'^GET\t/entrar\t200' "$SANDBOX_ACCESS_LOG" || return 1
    local web
    web=$(pgrep -x WebKitWebProces | head -1)
    [ -n "$web" ] || return 1
    readlink "/proc/$pid/ns/mnt" "/proc/$pid/ns/pid" >"$out/program-namespaces"
    readlink "/proc/$web/ns/mnt" "/proc/$web/ns/pid" >"$out/web-namespaces"
    local name place
    while read -r name place; do
        write_inside "$web" "$place" "$name" 2>>"$out/inside-errors" &&
            echo "$name written" >>"$out/inside"
        echo "$name $place" >>"$out/places"
    done <<PLACES
dados $HOME/.local/share/br.com.ventarol.app.desktop
cache $HOME/.cache/br.com.ventarol.app.desktop
downloads $HOME/Downloads
pessoal $HOME/documentos
PLACES
    # The real folders, seen from outside the web process, for the checks outside.
    while read -r name place; do
        [ -f "$place/.escrito-$name" ] && echo "$name" >>"$out/outside"
    done <"$out/places"
    return 0
}
CONDITION
        ;;
    cannot_start | go_on)
        keys=Return
        [ "$case_name" = go_on ] && keys="shift+Tab Return"
        cat >"$work/finished.sh" <<CONDITION
mount --bind "$work/bin/bwrap-que-falha" /usr/bin/bwrap
keys="$keys"
CONDITION
        cat >>"$work/finished.sh" <<'CONDITION'
# The question is answered with the keys as soon as it is shown; going on, the run is done once
# the sign-in page has been asked for and a web process is up.
finished() {
    if [ -f "$out/question-seen" ]; then
        [ "$keys" = Return ] && return 0
        grep -q $'^GET\t/entrar\t200' "$SANDBOX_ACCESS_LOG" || return 1
        local web
        web=$(pgrep -x WebKitWebProces | head -1)
        [ -n "$web" ] || return 1
        readlink "/proc/$pid/ns/mnt" >"$out/program-namespaces"
        readlink "/proc/$web/ns/mnt" >"$out/web-namespaces"
        return 0
    fi
    local window
    window=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -1)
    [ -n "$window" ] || return 1
    xdotool getwindowname "$window" >"$out/question-seen"
    # shellcheck disable=SC2086
    xdotool windowfocus --sync "$window" key $keys 2>/dev/null
    return 1
}
CONDITION
        ;;
    *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

case "$case_name" in
    confined)
        differ() { [ -s "$work/out/web-namespaces" ] && ! cmp -s "$work/out/web-namespaces" "$work/out/program-namespaces"; }
        written() { grep -qx "$1 written" "$work/out/inside" 2>/dev/null; }
        outside() { grep -qx "$1" "$work/out/outside" 2>/dev/null; }
        check "a web process ran in mount and PID namespaces of its own" differ
        for place in dados cache downloads; do
            check "a web process can write to the $place folder" outside "$place"
        done
        check "what a web process writes under the home folder never reaches it" \
            eval '! outside pessoal'
        written pessoal && echo "  (it wrote to its own private copy, as it may)"
        check "the program kept running" test -f "$work/out/still-running"
        ;;
    cannot_start)
        failure="erro ao abrir o Ventarol: the web engine's sandbox cannot start"
        check "the program asked before opening anything" test -s "$work/out/question-seen"
        check "closing the question ended the program with a failure status" \
            test "$(cat "$work/out/exit-status" 2>/dev/null)" != 0 -a -f "$work/out/exit-status"
        check "it said why on its error output" grep -qF "$failure" "$work/out/program.log"
        check "the site received no request" not_requested /favicon.svg /entrar
        ;;
    go_on)
        check "the program asked before opening anything" test -s "$work/out/question-seen"
        check "going on, the window opened the site" requested /entrar 200
        check "its web processes ran unconfined" \
            cmp -s "$work/out/web-namespaces" "$work/out/program-namespaces"
        check "the program kept running" test -f "$work/out/still-running"
        ;;
esac

finish
