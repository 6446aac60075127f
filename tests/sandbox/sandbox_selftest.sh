#!/usr/bin/env bash
# The sandbox serves the site host over trusted TLS on 127.0.0.1 inside, can stop and start its
# nginx, and leaves the machine outside as it was, during the run and after it.
set -uo pipefail

here=$(dirname "$(readlink -f "$0")")
host=app.ventarol.com.br
bundle=/etc/ssl/certs/ca-certificates.crt
# shellcheck source=check_lib.sh
source "$here/check_lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site" "$work/out"
token="conteudo-$RANDOM-$RANDOM"
echo "$token" >"$work/site/x"

hosts_before=$(sha256sum </etc/hosts)
bundle_before=$(sha256sum <"$bundle")

# The inside: each finding is one line in out/inside; then it waits for the outside checks.
cat >"$work/inside.sh" <<'EOF'
out=$1 token=$2
say() { echo "$1" >>"$out/inside"; }
fetch() { curl -sS --fail -A 'sandbox-selftest/1' -H 'Cache-Control: no-cache' "https://$SANDBOX_SITE_HOST$1"; }

# Asked the way GLib asks (IPv4 with AI_ADDRCONFIG), as well as plainly.
[ "$(getent ahostsv4 "$SANDBOX_SITE_HOST" | awk 'NR == 1 {print $1}')" = 127.0.0.1 ] &&
    [ "$(getent hosts "$SANDBOX_SITE_HOST" | awk '{print $1}')" = 127.0.0.1 ] && say resolves
[ "$(fetch '/x?q=1')" = "$token" ] && say fetched
grep -qxF "$(printf 'GET\t/x?q=1\t200\t%s\tsandbox-selftest/1\tno-cache' "$SANDBOX_SITE_HOST")" \
    "$SANDBOX_ACCESS_LOG" && say logged
"$SANDBOX_CTL" nginx stop && ! fetch /x >/dev/null 2>&1 && say stopped
"$SANDBOX_CTL" nginx start && [ "$(fetch /x)" = "$token" ] && say restarted

echo "$SANDBOX_DIR" >"$out/dir"
touch "$out/ready"
for _ in $(seq 600); do
    [ -e "$out/go" ] && exit 0
    sleep 0.1
done
exit 1
EOF

"$here/run-in-sandbox" --site-host "$host" --serve "$work/site" -- \
    bash "$work/inside.sh" "$work/out" "$token" &
sandbox=$!

for _ in $(seq 600); do
    [ -e "$work/out/ready" ] || ! kill -0 "$sandbox" 2>/dev/null && break
    sleep 0.1
done

inside() { grep -qx "$1" "$work/out/inside" 2>/dev/null; }
check "the site host resolves to 127.0.0.1 inside" inside resolves
check "curl reaches https://$host/x with the system CA bundle" inside fetched
check "the access log has method, path, status, host and user agent" inside logged
check "nginx can be stopped from inside" inside stopped
check "nginx can be started again from inside" inside restarted

# While the sandbox runs, the outside is untouched.
check "/etc/hosts unchanged outside during the run" \
    test "$(sha256sum </etc/hosts)" = "$hosts_before"
check "the CA bundle unchanged outside during the run" \
    test "$(sha256sum <"$bundle")" = "$bundle_before"
check "the site host does not resolve to 127.0.0.1 outside" \
    test "$(getent hosts "$host" | awk '{print $1}')" != 127.0.0.1

touch "$work/out/go"
wait "$sandbox"
check "the sandbox ends with the command's status" test $? -eq 0

check "/etc/hosts unchanged after the run" test "$(sha256sum </etc/hosts)" = "$hosts_before"
check "the CA bundle unchanged after the run" test "$(sha256sum <"$bundle")" = "$bundle_before"
sandbox_dir=$(cat "$work/out/dir" 2>/dev/null)
check "the sandbox's temporary folder is removed" test -n "$sandbox_dir" -a ! -e "$sandbox_dir"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
