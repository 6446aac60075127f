#!/usr/bin/env bash
# The table of release cases that the publisher's tool must answer identically on every system:
# `check` against the sandbox's local TLS site and `verify` on local files, each compared byte
# for byte with the expected standard output, standard error and exit status.
#
# Usage: release_cases.sh TOOL-COMMAND...   (as root)
#   TOOL-COMMAND runs ventarol-release inside the sandbox: the Linux program itself, or
#   tests/windows/wine-in-sandbox with ventarol-release.exe.
#
# The site host is app.ventarol.com.br; other.ventarol.test resolves to the same nginx but is not
# in its certificate. Keys, packages and signatures are made here, with minisign; the tampered
# package's name is not ASCII, so that arguments and paths cross as UTF-8.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

if [ "${1:-}" != --inside ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    site=$work/site
    mkdir -p "$site/desktop" "$work/files"
    cd "$work/files"

    # The release key, and another one.
    minisign -G -W -p release.pub -s release.key </dev/null >/dev/null
    minisign -G -W -p other.pub -s other.key </dev/null >/dev/null
    printf 'MZ installer of 1.0.4\n' >Ventarol-1.0.4-setup.exe
    printf 'MZ installer of 1.0.4!\n' >alterado-ção.exe
    sign() { minisign -S -s "$1" -m Ventarol-1.0.4-setup.exe -x "$2" -t "$3" </dev/null >/dev/null; }
    sign release.key good.minisig "version:1.0.4"
    sign other.key other-key.minisig "version:1.0.4"
    sign release.key version-1.0.5.minisig "version:1.0.5"
    cp Ventarol-1.0.4-setup.exe "$site/desktop/"

    signature=$(base64 -w0 good.minisig)
    cat >"$site/desktop/latest.json" <<JSON
{"version": "v1.0.4", "notes": "Correções e melhorias", "pub_date": "2026-12-16T12:00:00Z",
 "platforms": {
   "linux-x86_64": {"url": "https://app.ventarol.com.br/desktop/ventarol.deb", "signature": "x"},
   "windows-x86_64-nsis": {"url": "https://app.ventarol.com.br/desktop/Ventarol-1.0.4-setup.exe",
                           "signature": "$signature"}}}
JSON
    printf '<!doctype html>\n<html><body>Ventarol</body></html>\n' >"$site/desktop/page.html"
    cat >"$work/server.conf" <<'CONF'
location = /desktop/none.json { return 204; }
location = /desktop/moved.json { return 302 http://app.ventarol.com.br/desktop/latest.json; }
CONF
    exec "$here/../sandbox/run-in-sandbox" --serve "$site" --server-conf "$work/server.conf" \
        -- bash "$here/release_cases.sh" --inside "$work/files" "$signature" "$@"
fi

# ---- inside the sandbox ----
shift
files=$1 signature=$2
shift 2
tool=("$@")
# shellcheck source=tests/sandbox/check_lib.sh
source "$here/../sandbox/check_lib.sh"
printf '127.0.0.1\tother.ventarol.test\n' >>/etc/hosts
cd "$files"
site=https://app.ventarol.com.br/desktop

# `answers STATUS STDOUT STDERR ARG...`: the tool given ARG answers exactly so.
answers() {
    local status=$1 out=$2 err=$3 got=0
    shift 3
    "${tool[@]}" "$@" >out.txt 2>err.txt </dev/null || got=$?
    printf '%s' "$out" >expected-out.txt
    printf '%s' "$err" >expected-err.txt
    : >differences.txt
    if [ "$got" = "$status" ] && cmp -s out.txt expected-out.txt && cmp -s err.txt expected-err.txt; then
        return 0
    fi
    {
        echo "  status $got (expected $status)"
        diff expected-out.txt out.txt | sed 's/^/  stdout /' || true
        diff expected-err.txt err.txt | sed 's/^/  stderr /' || true
    } >differences.txt
    return 1
}

# `row WHAT ANSWERS-ARG...`: one case of the table, with the differences when it fails.
row() {
    check "$@"
    cat differences.txt
}

check_as_windows() {
    answers "$1" "$2" "$3" check --endpoint "$4" --current-version 1.0.3 \
        --os windows --arch x86_64 --installer nsis
}

good_update='{
  "version": "1.0.4",
  "currentVersion": "1.0.3",
  "date": "2026-12-16T12:00:00Z",
  "body": "Correções e melhorias",
  "url": "https://app.ventarol.com.br/desktop/Ventarol-1.0.4-setup.exe",
  "signature": "'$signature'"
}
'
row "check: a good release" check_as_windows 0 "$good_update" "" "$site/latest.json"
row "check: 204 is no update" check_as_windows 0 $'null\n' "" "$site/none.json"
row "check: 404" check_as_windows 1 "" \
    $'Could not fetch a valid release JSON from the remote\n' "$site/missing.json"
row "check: HTML instead of JSON" check_as_windows 1 "" \
    $'error decoding response body\n' "$site/page.html"
row "check: a redirect to http" check_as_windows 1 "" \
    "error following redirect for url ($site/moved.json)"$'\n' "$site/moved.json"
row "check: a certificate for another host" check_as_windows 1 "" \
    $'error sending request for url (https://other.ventarol.test/desktop/latest.json)\n' \
    https://other.ventarol.test/desktop/latest.json

pubkey=$(base64 -w0 release.pub)
verify() {
    answers "$1" "" "$2" verify --package "$3" --signature-file "$4" --pubkey "$pubkey" \
        --version "$5"
}
row "verify: a good package" verify 0 "" Ventarol-1.0.4-setup.exe good.minisig 1.0.4
row "verify: a tampered package" verify 1 $'The signature verification failed\n' \
    alterado-ção.exe good.minisig 1.0.4
row "verify: another key" verify 1 \
    $'The signature was created with a different key than the one provided\n' \
    Ventarol-1.0.4-setup.exe other-key.minisig 1.0.4
row "verify: signed for another version" verify 1 \
    $'The update was signed for version 1.0.5 but the update endpoint announced version 1.0.4. The endpoint response may have been tampered with to force installing a different release.\n' \
    Ventarol-1.0.4-setup.exe version-1.0.5.minisig 1.0.4

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
