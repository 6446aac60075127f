#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the start page reaches the site and opens its
# sign-in page with the product tag in the user agent, and a link from a site page to another
# host goes to xdg-open (a recording stand-in) exactly once, whole, while the window stays.
#
# Usage: navigation_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: navigation_e2e.sh PATH-TO-VENTAROL}")
here=$(dirname "$(readlink -f "$0")")
host=app.ventarol.com.br
other=outro.example.org
outside_url="https://$other/destino?x=1&y=2#parte"
failures=0
passes=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passes=$((passes + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/out" "$work/bin"

# The site: any answer for the favicon, and a sign-in page whose script follows a link to
# another host once.
cat >"$work/site/favicon.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>
EOF
cat >"$work/site/entrar.html" <<EOF
<!DOCTYPE html>
<html><body>
<a id="fora" href="$outside_url">fora</a>
<script>window.addEventListener('load', () => document.getElementById('fora').click());</script>
</body></html>
EOF
cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
EOF

# The stand-in for xdg-open: one record file per start, holding the argument count and then
# each argument NUL-terminated.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
record=\$(mktemp "$work/out/opened.XXXXXX")
{ echo \$#; for a in "\$@"; do printf '%s\\0' "\$a"; done; } >"\$record"
EOF
chmod +x "$work/bin/xdg-open"

# Inside: run the program until the stand-in has been started (or the program has ended),
# give a second hand-off the chance to show up, then end the program.
cat >"$work/inside.sh" <<'EOF'
out=$1 program=$2 bin=$3
export PATH="$bin:$PATH" HOME="$SANDBOX_DIR/home" XDG_RUNTIME_DIR="$SANDBOX_DIR/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$program" >"$out/program.log" 2>&1 &
pid=$!
for _ in $(seq 900); do
    compgen -G "$out/opened.*" >/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 2
kill -0 "$pid" 2>/dev/null && echo running >"$out/still-running"
cp "$SANDBOX_ACCESS_LOG" "$out/access.log"
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
EOF

"$here/run-in-sandbox" --site-host "$host" --extra-host "$other" --serve "$work/site" \
    --server-conf "$work/server.conf" --xvfb -- \
    bash "$work/inside.sh" "$work/out" "$program" "$work/bin"
check "the sandbox ran" test $? -eq 0

log=$work/out/access.log
tag=" VentarolDesktop/1.0.3"
entrar_seen() {
    awk -F'\t' -v host="$host" -v tag="$tag" '
        $1 == "GET" && $2 == "/entrar" && $4 == host &&
        substr($5, length($5) - length(tag) + 1) == tag { found = 1 }
        END { exit !found }' "$log"
}
no_request_to_other() {
    [ -f "$log" ] && ! awk -F'\t' -v other="$other" '$4 == other { found = 1 } END { exit !found }' "$log"
}
records=("$work"/out/opened.*)
one_record() { [ ${#records[@]} -eq 1 ] && [ -f "${records[0]}" ]; }
whole_url() {
    one_record || return 1
    local count argument
    { read -r count && IFS= read -r -d '' argument; } <"${records[0]}"
    [ "$count" = 1 ] && [ "$argument" = "$outside_url" ]
}

check "the start page asked the site for /favicon.svg" grep -q $'^GET\t/favicon.svg\t' "$log"
check "the window opened /entrar on the site with the product tag in the user agent" entrar_seen
check "xdg-open was started exactly once" one_record
check "xdg-open received the whole URL as its single argument" whole_url
check "nginx saw no request for the other host" no_request_to_other
check "the program kept running" test -f "$work/out/still-running"

if [ "$failures" -ne 0 ]; then
    echo "--- access log"; cat "$log" 2>/dev/null
    echo "--- program output"; cat "$work/out/program.log" 2>/dev/null
fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
