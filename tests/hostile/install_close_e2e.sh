#!/usr/bin/env bash
# The staging program (the real program with a throwaway update key whose secret key we hold)
# in the sandbox under Xvfb, on a system where files that start with "MZ" run (a stand-in
# installer records each start): the page asks instalar_atualizacao for a signed release, and
# the main window is closed as a window manager would while the install is
#   a. downloading (the package is served slowly), and
#   b. past its download, checking the signature of a large package (legacy minisign mode, one
#      pass over the whole package after the last byte).
# In both the program must end within a second or two with the status its loop gives (0), start
# no installer and leave its temporary folder as it was.
#
# Usage: install_close_e2e.sh PATH-TO-VENTAROL-STAGING PATH-TO-ITS-SECRET-KEY
#                             PATH-TO-hostile_close_window PATH-TO-ventarol-release
set -uo pipefail

usage="usage: install_close_e2e.sh STAGING-PROGRAM SECRET-KEY CLOSE-WINDOW RELEASE-TOOL"
program=$(readlink -f "${1:?$usage}")
secret_key=$(readlink -f "${2:?$usage}")
close_window=$(readlink -f "${3:?$usage}")
release_tool=$(readlink -f "${4:?$usage}")
here=$(dirname "$(readlink -f "$0")")
hostile=$here
# shellcheck source=../sandbox/e2e_lib.sh
source "$here/../sandbox/e2e_lib.sh"
host=$site_host
# What "a second or two" means here.
close_limit_ms=2500

mkdir -p "$work/site/desktop" "$work/site/pacotes"
site_page install_close_entrar.html entrar.html

# The package is sent at 1 MiB/s after its first MiB: the slow road takes minutes to arrive.
cat >"$work/server.conf" <<'EOF2'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /pacotes/lento.exe { limit_rate_after 1m; limit_rate 1m; }
EOF2

# The packages: setup programs ("MZ" first), signed with the staging key for 1.0.4.
{ printf 'MZ'; head -c 67108862 /dev/zero; } >"$work/site/pacotes/lento.exe"
{ printf 'MZ'; head -c 536870910 /dev/zero; } >"$work/site/pacotes/grande.exe"
slow_signature=$(signature "$work/site/pacotes/lento.exe" "$secret_key" version:1.0.4)
large_sig=$work/grande.minisig
minisign -S -l -s "$secret_key" -m "$work/site/pacotes/grande.exe" -x "$large_sig" \
    -t version:1.0.4 </dev/null >/dev/null || check "the large package was signed" false
large_signature=$(base64 -w0 "$large_sig")

# How long the signature check of the large package takes with the program's own code (the
# staging key's public half is the one beside its secret key).
start=$(date +%s%N)
"$release_tool" verify --package "$work/site/pacotes/grande.exe" --signature "$large_signature" \
    --pubkey "$(base64 -w0 "${secret_key%.key}.pub")" --version 1.0.4
check "the large package verifies with the staging key" test $? -eq 0
verify_ms=$((($(date +%s%N) - start) / 1000000))
echo "reading and checking the large package takes ${verify_ms} ms"

cat >"$work/bin/installer-standin" <<EOF2
#!/bin/sh
touch "$work/out/installer-started"
EOF2
chmod +x "$work/bin/installer-standin"

# Inside: start the program, wait for the moment named by $road, close the window, time the end.
cat >"$work/close.sh" <<'EOF2'
out=$1 program=$2 bin=$3 close_window=$4 program_tmp=$5 road=$6 hostile=$7
# shellcheck source=close_lib.sh
source "$hostile/close_lib.sh"
program_environment "$bin" "$program_tmp"
"$hostile/../sandbox/with-mz-handler" "$bin/installer-standin" "$program" >"$out/program.log" 2>&1 &
pid=$!
logged() { grep -q "$1" "$SANDBOX_ACCESS_LOG"; }
moment() {
    case $road in
        downloading) logged $'^GET\t/desktop/latest.json\t200' ;;
        verifying) logged $'^GET\t/pacotes/grande.exe\t200' ;;
    esac
}
for _ in $(seq 12000); do
    moment && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
# The slow download is under way by now: its first MiB went at once, the rest trickles.
[ "$road" = downloading ] && sleep 1
window=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n 1)
if moment && [ -n "$window" ] && kill -0 "$pid" 2>/dev/null; then
    close_and_time "$out" "$pid" "$close_window" "$window"
fi
end_program "$out" "$pid"
# Give whatever the program might have started a moment to show itself.
sleep 1
cp "$SANDBOX_ACCESS_LOG" "$out/access.log"
exit 0
EOF2

# One road: the manifest in $2 announces the package; the window closes at the moment $1.
close_during() {
    local road=$1 manifest_json=$2 program_tmp=$work/tmp-$1
    mkdir -p "$program_tmp"
    rm -f "$work"/out/*
    printf '%s\n' "$manifest_json" >"$work/site/desktop/latest.json"
    "$here/../sandbox/run-in-sandbox" --serve "$work/site" --xvfb --site-host "$host" \
        --server-conf "$work/server.conf" -- \
        bash "$work/close.sh" "$work/out" "$program" "$work/bin" "$close_window" \
        "$program_tmp" "$road" "$hostile"
    check "the sandbox ran" test $? -eq 0
    close_ms=$(cat "$work/out/close-ms" 2>/dev/null)
    echo "closed in ${close_ms:-?} ms"
    check "the program ended after its window closed" test -n "$close_ms"
    check "... within $close_limit_ms ms" test "${close_ms:-999999}" -lt "$close_limit_ms"
    check "... with status 0" test "$(cat "$work/out/status" 2>/dev/null)" = 0
    check "no installer was started" test ! -e "$work/out/installer-started"
    check "the temporary folder was left as it was (empty)" test -z "$(ls -A "$program_tmp")"
    check "the page got no answer before the close" \
        bash -c "! grep -q \$'^GET\t/report?name=instalar' '$work/out/before-close.log'"
    [ "${failures}" -eq 0 ] || { cat "$work/out/program.log"; ls -lAR "$program_tmp"; }
}

manifest_for() {
    printf '{"version":"1.0.4","url":"https://%s/pacotes/%s","signature":"%s"}' \
        "$host" "$1" "$2"
}

echo "== a. closed while the package downloads"
close_during downloading "$(manifest_for lento.exe "$slow_signature")"
check "the download had not ended at the close" \
    bash -c "! grep -q \$'^GET\t/pacotes/lento.exe' '$work/out/before-close.log'"

echo "== b. closed while a large package's signature is checked"
close_during verifying "$(manifest_for grande.exe "$large_signature")"
check "the download had ended at the close" \
    grep -q $'^GET\t/pacotes/grande.exe\t200' "$work/out/before-close.log"

finish
