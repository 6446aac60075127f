#!/usr/bin/env bash
# The user's Internet proxy settings under Wine, as a Windows user sets them (Internet Options,
# stored as the DefaultConnectionSettings record): without a proxy the request goes direct;
# with one it goes through it (a CONNECT proxy in the sandbox that logs each tunnel); a host on
# the bypass list goes direct; a proxy that does not answer fails the request with the client's
# send error. Run through `ventarol-release.exe check`, which makes its requests as the program
# does.
#
# Usage: system_proxy.sh VENTAROL_RELEASE_EXE   (as root; WINEPREFIX set)
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

if [ "${1:-}" != --inside ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    mkdir -p "$work/site/desktop"
    echo '{"version": "1.0.3", "url": "https://app.ventarol.com.br/x.exe", "signature": "x"}' \
        >"$work/site/desktop/latest.json"
    exec "$here/../sandbox/run-in-sandbox" --serve "$work/site" \
        -- bash "$here/system_proxy.sh" --inside "$(readlink -f "$1")"
fi

tool=$2
# shellcheck source=tests/sandbox/check_lib.sh
source "$here/../sandbox/check_lib.sh"
cd "$SANDBOX_DIR"
tunnels=$SANDBOX_DIR/tunnels.log
: >"$tunnels"
python3 "$here/connect_proxy.py" 3128 "$tunnels" </dev/null >/dev/null 2>&1 &

wine() { "$here/wine-in-sandbox" "$@" </dev/null; }

# The record Internet Options writes: a header (version 0x46, a counter, the flags: 1 direct,
# 2 proxy server), then the proxy list, the bypass list and the configuration script's address,
# each as a length and its text.
settings() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
record = struct.pack('<III', 0x46, 1, 3)
for text in (sys.argv[1], sys.argv[2], ''):
    record += struct.pack('<I', len(text)) + text.encode()
print((record + bytes(32)).hex())
PY
}
use_settings() {
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
        /v DefaultConnectionSettings /t REG_BINARY /d "$(settings "$1" "$2")" /f >/dev/null 2>&1
}

endpoint=https://app.ventarol.com.br/desktop/latest.json
# `answers STATUS STDERR`: the check answers so (its standard output is not looked at).
answers() {
    local got=0
    wine "$tool" check --endpoint "$endpoint" --current-version 1.0.3 >/dev/null 2>err.txt || got=$?
    if [ "$got" != "$1" ] || [ "$(cat err.txt)" != "$2" ]; then
        echo "  status $got: $(cat err.txt)"
        return 1
    fi
}
tunnel_count() { [ "$(grep -c "^CONNECT app.ventarol.com.br:443 " "$tunnels")" = "$1" ]; }
# The proxy's listener may take a moment.
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/3128) 2>/dev/null && break; sleep 0.1; done

check "no proxy set: direct" answers 0 ""
check "no proxy set: no tunnel" tunnel_count 0

use_settings 127.0.0.1:3128 ""
check "proxy set: the check succeeds" answers 0 ""
check "proxy set: through the proxy" tunnel_count 1

use_settings 127.0.0.1:3128 "*.ventarol.com.br;<local>"
check "host on the bypass list: the check succeeds" answers 0 ""
check "host on the bypass list: direct" tunnel_count 1

use_settings "http=127.0.0.1:3128;https=127.0.0.1:3129" ""
check "https proxy that does not answer: the send error" answers 1 \
    "error sending request for url ($endpoint)"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
