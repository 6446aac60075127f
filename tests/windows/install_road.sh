#!/usr/bin/env bash
# The install road of `instalar_atualizacao` under Wine against the sandbox's local TLS site.
# Makes a throwaway update key, publishes the stand-in installer as release 1.0.4 (signed for
# that version) and, beside it, a tampered copy announced by a second manifest with the genuine
# signature; then runs install_road_test.exe under Wine in the sandbox.
#
# Usage: install_road.sh INSTALL_ROAD_TEST_EXE RECORDING_PROGRAM_EXE   (as root; WINEPREFIX set)
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
sandbox=$here/../sandbox/run-in-sandbox
test_program=$(readlink -f "$1")
package=$(readlink -f "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
site=$work/site
mkdir -p "$site/desktop"

minisign -G -W -p "$work/update.pub" -s "$work/update.key" </dev/null >/dev/null
cp "$package" "$site/desktop/Ventarol-1.0.4-setup.exe"
minisign -S -s "$work/update.key" -m "$site/desktop/Ventarol-1.0.4-setup.exe" \
    -x "$work/setup.minisig" -t "version:1.0.4" </dev/null >/dev/null
{ cat "$package"; printf '!'; } >"$site/desktop/Ventarol-1.0.4-tampered.exe"
signature=$(base64 -w0 "$work/setup.minisig")

# Only the installer-specific entry of this build: another platform identity would find none.
manifest() {
    cat <<JSON
{"version": "1.0.4", "notes": "Correções", "pub_date": "2026-12-16T12:00:00Z",
 "platforms": {"windows-x86_64-nsis": {"url": "https://app.ventarol.com.br/desktop/$1",
                                        "signature": "$signature"}}}
JSON
}
manifest Ventarol-1.0.4-setup.exe >"$site/desktop/latest.json"
manifest Ventarol-1.0.4-tampered.exe >"$site/desktop/tampered.json"

export VENTAROL_TEST_SITE=https://app.ventarol.com.br
VENTAROL_TEST_PUBKEY=$(base64 -w0 "$work/update.pub")
export VENTAROL_TEST_PUBKEY

# shellcheck disable=SC2016 # expanded inside the sandbox
exec "$sandbox" --serve "$site" -- bash -c '
    export VENTAROL_TEST_ACCESS_LOG="Z:${SANDBOX_ACCESS_LOG//\//\\}"
    cd "$(dirname "$1")"
    exec "$2" "$1"' _ "$test_program" "$here/wine-in-sandbox"
