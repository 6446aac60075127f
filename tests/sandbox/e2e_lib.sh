# shellcheck shell=bash
# Shared by the end-to-end scripts that run the real program in the sandbox under Xvfb.
# Source it; it makes `$work` (removed at exit) with site/, out/ and a
# recording xdg-open stand-in in bin/, and gives:
#   check WHAT COMMAND...        runs COMMAND, prints ok/FAILED, counts
#   run_program PROGRAM [SANDBOX-OPTION...]
#                                runs the program in the sandbox until the function `finished`,
#                                defined in $work/finished.sh, succeeds (or 60 s have passed or
#                                the program has ended); leaves the access log, the program's
#                                output and a "still-running" mark in out/, or, when the program
#                                ended by itself, its exit status in out/exit-status.
#                                finished.sh is sourced inside the sandbox just before the
#                                program starts; it may set the array `run_with`, a command that
#                                is given the program to run; `finished` may read $out (out/)
#                                and $pid (the program's process id), and call `note TEXT`,
#                                which adds a timed line to the road's log (out/road.log,
#                                printed on failure with what run_program saw)
#   reports                      prints each report the pages sent (GET /report?name=N&...):
#                                host, name and the decoded value of "outcome", tab-separated
#   report HOST NAME             the outcome of the first report NAME sent to HOST
#   opened_once                  xdg-open was started exactly once
#   opened_with URL              ... and got URL, whole, as its single argument
#   finish                       prints the logs on failure and the totals; exit status
#   site_page FIXTURE NAME [KEY=VALUE...]
#                                puts the page FIXTURE (in fixtures/ beside the running script)
#                                in the site as NAME, each @KEY@ in it replaced by VALUE; fails
#                                when a @KEY@ is left
# For the update roads (on the site host $site_host, default app.ventarol.com.br):
#   update_site STEP...          the sign-in page runs the steps in order, each a text
#                                "NAME|VARIANT|COMMAND": it puts site/variantes/VARIANT in place
#                                as the release manifest ("-" removes it), calls COMMAND and
#                                reports the outcome as NAME ({"ok":true,"value":V} or
#                                {"ok":false,"error":TEXT}); then it reports "fim". Writes
#                                $work/server.conf for run_program's --server-conf.
#   manifest FILE VERSION PACKAGE SIGNATURE
#                                writes site/variantes/FILE announcing VERSION at
#                                https://HOST/pacotes/PACKAGE (flat form: every platform)
#   signature FILE SECRET-KEY TRUSTED-COMMENT
#                                prints the Base64 of FILE's minisign signature
#   expect NAME EXPECTED WHAT    checks the outcome reported as NAME, byte for byte
#   failed_with TEXT             the outcome of a call that failed with TEXT
#   requests PATH [STATUS]       GETs of PATH in the access log (answered with STATUS)
#   requested PATH [STATUS]      there is one
#   not_requested PATH...        there is none for any of them

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=check_lib.sh
source "$here/check_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/out" "$work/bin"
log=$work/out/access.log

# The start page goes on to /entrar once the site answers for its favicon.
cat >"$work/site/favicon.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>
EOF

# The stand-in for xdg-open: one record file per start, holding the argument count and then
# each argument NUL-terminated.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
record=\$(mktemp "$work/out/opened.XXXXXX")
{ echo \$#; for a in "\$@"; do printf '%s\\0' "\$a"; done; } >"\$record"
EOF
chmod +x "$work/bin/xdg-open"
# The accessibility helper, on the PATH inside.
cp "$here/accessible" "$work/bin/accessible"

# Inside: the program runs until the test's condition holds, then its traces are kept and it
# is ended.
cat >"$work/inside.sh" <<'EOF'
out=$1 program=$2 bin=$3 conditions=$4
export PATH="$bin:$PATH" HOME="$SANDBOX_DIR/home" XDG_RUNTIME_DIR="$SANDBOX_DIR/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
run_with=()
note() { echo "$(date +%T.%3N) $*" >>"$out/road.log"; }
source "$conditions"
if [ -n "${accessibility:-}" ]; then
    # A session bus of the run's own, on which GTK finds the accessibility bus (org.a11y.Bus,
    # started on demand by at-spi-bus-launcher) and `accessible` finds the program's widgets.
    unset NO_AT_BRIDGE
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address)
    export DBUS_SESSION_BUS_ADDRESS
fi
"${run_with[@]}" "$program" >"$out/program.log" 2>&1 &
pid=$!
note "started the program ($pid)"
# By the clock, not by a count of rounds: on a busy machine one round of `finished` may take
# a second.
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
    finished && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    note "the program is still running"
    echo running >"$out/still-running"
else
    # Ended by itself: keep its status, and give what it started a few seconds to meet the
    # condition.
    wait "$pid"
    echo $? >"$out/exit-status"
    note "the program ended with status $(cat "$out/exit-status")"
    deadline=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$deadline" ]; do
        finished && break
        sleep 0.1
    done
fi
cp "$SANDBOX_ACCESS_LOG" "$out/access.log"
{ echo "DISPLAY=${DISPLAY:-}"; cat "$SANDBOX_DIR/xvfb.log"; } >"$out/xvfb.log" 2>/dev/null
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
EOF

run_program() {
    local program=$1
    shift
    "$here/run-in-sandbox" --serve "$work/site" --xvfb "$@" -- \
        bash "$work/inside.sh" "$work/out" "$program" "$work/bin" "$work/finished.sh"
    check "the sandbox ran" test $? -eq 0
}

reports() {
    [ -f "$log" ] || return 0
    python3 - "$log" <<'EOF'
import sys
from urllib.parse import parse_qs, urlsplit

with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    for line in log:
        fields = line.rstrip("\n").split("\t")
        if len(fields) < 4 or fields[0] != "GET":
            continue
        target = urlsplit(fields[1])
        if target.path != "/report":
            continue
        query = parse_qs(target.query, keep_blank_values=True)
        name = query.get("name", [""])[0]
        outcome = query.get("outcome", [""])[0]
        print(f"{fields[3]}\t{name}\t{outcome}")
EOF
}

report() {
    reports | awk -F'\t' -v host="$1" -v name="$2" '
        $1 == host && $2 == name { print substr($0, length($1) + length($2) + 3); exit }'
}

opened_once() {
    local records=("$work"/out/opened.*)
    [ ${#records[@]} -eq 1 ] && [ -f "${records[0]}" ]
}

opened_with() {
    opened_once || return 1
    local count argument records=("$work"/out/opened.*)
    { read -r count && IFS= read -r -d '' argument; } <"${records[0]}"
    [ "$count" = 1 ] && [ "$argument" = "$1" ] && return 0
    echo "  xdg-open got $count argument(s), the first: $argument"
    return 1
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- road"; cat "$work/out/road.log" 2>/dev/null
        echo "--- access log"; cat "$log" 2>/dev/null
        echo "--- program output"; cat "$work/out/program.log" 2>/dev/null
        echo "--- display (Xvfb) output"; cat "$work/out/xvfb.log" 2>/dev/null
    fi
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}

site_page() {
    local fixture=$1 name=$2 folder
    folder=$(dirname "$(readlink -f "$0")")/fixtures
    shift 2
    python3 - "$folder/$fixture" "$work/site/$name" "$@" <<'EOF' || exit 1
import re
import sys

fixture, page, *pairs = sys.argv[1:]
with open(fixture, encoding="utf-8") as source:
    text = source.read()
for pair in pairs:
    key, value = pair.split("=", 1)
    text = text.replace("@" + key + "@", value)
left = re.findall(r"@[A-Z_]+@", text)
if left:
    sys.exit(f"{fixture}: no value for {', '.join(sorted(set(left)))}")
with open(page, "w", encoding="utf-8") as out:
    out.write(text)
EOF
}

site_host=${site_host:-app.ventarol.com.br}

update_site() {
    mkdir -p "$work/site/variantes" "$work/site/pacotes" "$work/site/desktop"
    python3 - "$here/fixtures/update_page.html" "$work/site/entrar.html" "$@" <<'EOF'
import json
import sys

template, page, *texts = sys.argv[1:]
steps = []
for text in texts:
    name, variant, command = text.split("|")
    steps.append([name, None if variant == "-" else variant, command])
with open(template, encoding="utf-8") as source:
    html = source.read()
with open(page, "w", encoding="utf-8") as out:
    out.write(html.replace("/*STEPS*/[]", json.dumps(steps, ensure_ascii=False)))
EOF
    cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /desktop/latest.json { dav_methods PUT DELETE; }
EOF
}

manifest() {
    local file=$1 version=$2 package=$3 signature=$4
    printf '{"version":"%s","notes":null,"url":"https://%s/pacotes/%s","signature":"%s"}\n' \
        "$version" "$site_host" "$package" "$signature" >"$work/site/variantes/$file"
}

signature() {
    local file=$1 secret_key=$2 comment=$3 sig
    sig=$(mktemp "$work/assinatura.XXXXXX")
    minisign -S -s "$secret_key" -m "$file" -x "$sig" -t "$comment" </dev/null >/dev/null ||
        check "$file was signed" false
    base64 -w0 "$sig"
}

expect() {
    local name=$1 expected=$2 what=$3 got
    got=$(report "$site_host" "$name")
    check "$what" test "$got" = "$expected"
    [ "$got" = "$expected" ] || echo "  got: $got"
}

failed_with() {
    python3 -c 'import json, sys
print(json.dumps({"ok": False, "error": sys.argv[1]}, ensure_ascii=False, separators=(",", ":")), end="")' "$1"
}

requests() {
    awk -F'\t' -v path="$1" -v status="${2:-}" \
        '$1 != "PUT" && $1 != "DELETE" && $2 == path && (status == "" || $3 == status)' \
        "$log" 2>/dev/null
}

requested() { requests "$@" | grep -q .; }

not_requested() {
    local path
    for path; do
        ! requested "$path" || return 1
    done
}
