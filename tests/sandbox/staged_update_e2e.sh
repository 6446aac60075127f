#!/usr/bin/env bash
# The staging program (the real program with a throwaway update key whose secret key we hold)
# in the sandbox under Xvfb: instalar_atualizacao with packages signed by that key.
#
#  1. As on a Windows system: files that start with "MZ" are run by a stand-in installer
#     (with-mz-handler). A tampered package, a package signed for another version and a signed
#     package of an unknown kind are refused with their texts, nothing is written and nothing is
#     started; then a correctly signed package is handed off: the installer file is written to a
#     new folder of the program's TMPDIR and started with "/P /UPDATE /R /ARGS", the call is never
#     answered and the program ends with status 0.
#  2. As on this system as it is: no program runs a file that starts with "MZ", so the launcher
#     reports a bad format; the page gets that text, the installer file is deleted (its folder
#     stays) and the program keeps running.
#
# Usage: staged_update_e2e.sh PATH-TO-VENTAROL-STAGING PATH-TO-ITS-SECRET-KEY
set -uo pipefail

usage="usage: staged_update_e2e.sh PATH-TO-VENTAROL-STAGING PATH-TO-ITS-SECRET-KEY"
program=$(readlink -f "${1:?$usage}")
secret_key=$(readlink -f "${2:?$usage}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
site=$work/site
packages=$site/pacotes

update_site \
    "adulterado|adulterado.json|instalar_atualizacao" \
    "outra versao|outra-versao.json|instalar_atualizacao" \
    "formato|formato.json|instalar_atualizacao" \
    "assinado|assinado.json|instalar_atualizacao"

# The packages: a setup program ("MZ" first), the same bytes with one byte changed after
# signing, and a ZIP archive; each signed with the staging key.
{ printf 'MZ'; head -c 65534 /dev/urandom; } >"$packages/ventarol-1.0.4.exe"
good=$(signature "$packages/ventarol-1.0.4.exe" "$secret_key" version:1.0.4)
older=$(signature "$packages/ventarol-1.0.4.exe" "$secret_key" version:1.0.5)
cp "$packages/ventarol-1.0.4.exe" "$packages/adulterado.exe"
python3 - "$packages/adulterado.exe" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as package:
    package.seek(40000)
    changed = package.read(1)[0] ^ 0x01
    package.seek(40000)
    package.write(bytes([changed]))
EOF
{ printf 'PK\x03\x04'; head -c 4092 /dev/urandom; } >"$packages/ventarol-1.0.4.zip"
zip_signature=$(signature "$packages/ventarol-1.0.4.zip" "$secret_key" version:1.0.4)
check "the tampered package differs from the signed one in one byte" \
    test "$(cmp -l "$packages/adulterado.exe" "$packages/ventarol-1.0.4.exe" | wc -l)" = 1

manifest adulterado.json 1.0.4 adulterado.exe "$good"
manifest outra-versao.json 1.0.4 ventarol-1.0.4.exe "$older"
manifest formato.json 1.0.4 ventarol-1.0.4.zip "$zip_signature"
manifest assinado.json 1.0.4 ventarol-1.0.4.exe "$good"

# The stand-in installer records each start: the argument count, then each argument
# NUL-terminated (the first is the installer file).
cat >"$work/bin/installer-standin" <<EOF
#!/bin/sh
record=\$(mktemp "$work/out/.started.XXXXXX")
{ echo \$#; for a in "\$@"; do printf '%s\\0' "\$a"; done; } >"\$record"
mv "\$record" "$work/out/installer-started.\${record##*.}"
EOF
chmod +x "$work/bin/installer-standin"

# One run of the program with its own TMPDIR ($1), through the command in $2... (if any).
run_staged() {
    local program_tmp=$1
    shift
    mkdir -p "$program_tmp"
    rm -f "$work"/out/*
    {
        echo "export TMPDIR='$program_tmp'"
        [ $# -eq 0 ] || printf 'run_with=(%s)\n' "$*"
        # Done when the page has gone through its steps, or when the program has ended after
        # starting the installer.
        cat <<'EOF'
finished() {
    grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG" && return 0
    compgen -G "$out/installer-started.*" >/dev/null && ! kill -0 "$pid" 2>/dev/null
}
EOF
    } >"$work/finished.sh"
    run_program "$program" --site-host "$site_host" --server-conf "$work/server.conf"
}

# The only entry of a folder, or nothing when it has none or more than one.
only_entry() {
    local entries
    mapfile -t entries < <(find "$1" -mindepth 1 -maxdepth 1 2>/dev/null)
    [ ${#entries[@]} -eq 1 ] && echo "${entries[0]}"
}
updater_folder_name() { [[ "$(basename "$1")" =~ ^Ventarol-1\.0\.4-updater-[A-Za-z0-9]{6}$ ]]; }
started_with() {
    local records=("$work"/out/installer-started.*) count arguments=() argument
    [ ${#records[@]} -eq 1 ] && [ -f "${records[0]}" ] || return 1
    { read -r count && while IFS= read -r -d '' argument; do arguments+=("$argument"); done; } \
        <"${records[0]}"
    [ "$count" = $# ] && [ "${arguments[*]}" = "$*" ] && return 0
    echo "  the installer got $count argument(s): ${arguments[*]}"
    return 1
}

# 1. With a program for "MZ" files.
echo "== with a handler for setup programs"
tmp1=$work/tmp-handler
run_staged "$tmp1" "$here/with-mz-handler" "$work/bin/installer-standin"

expect adulterado "$(failed_with 'The signature verification failed')" \
    "a package changed after signing is refused"
expect "outra versao" "$(failed_with 'The update was signed for version 1.0.5 but the update endpoint announced version 1.0.4. The endpoint response may have been tampered with to force installing a different release.')" \
    "a package signed for another version is refused"
expect formato "$(failed_with 'invalid updater binary format')" \
    "a signed package that is no setup program is refused"
check "the signed package was downloaded by both calls that name it" \
    test "$(requests /pacotes/ventarol-1.0.4.exe 200 | wc -l)" = 2
check "the call for the signed package was never answered" test -z "$(report "$site_host" assinado)"
check "the page got no further" test -z "$(report "$site_host" fim)"
check "the program ended with status 0" test "$(cat "$work/out/exit-status" 2>/dev/null)" = 0
folder=$(only_entry "$tmp1")
check "the temporary folder holds one new folder" updater_folder_name "$folder"
installer=$(only_entry "$folder")
check "... holding the installer file and nothing else" \
    test "$installer" = "$folder/Ventarol-1.0.4-installer.exe"
check "the installer file holds the signed package's bytes" \
    cmp -s "$installer" "$packages/ventarol-1.0.4.exe"
check "the installer was started once, with /P /UPDATE /R /ARGS" \
    started_with "$installer" /P /UPDATE /R /ARGS
[ -n "$folder" ] || ls -lAR "$tmp1"

# 2. As this system is.
echo "== without one"
update_site "sem programa|assinado.json|instalar_atualizacao"
tmp2=$work/tmp-plain
run_staged "$tmp2"

expect "sem programa" \
    "$(failed_with 'An attempt was made to load a program with an incorrect format. (os error 11)')" \
    "a setup program that cannot run here fails with the bad-format text"
check "the program kept running" test -f "$work/out/still-running"
folder=$(only_entry "$tmp2")
check "the installer's folder stays in the temporary folder" updater_folder_name "$folder"
check "... and the installer file is gone" test -z "$(ls -A "$folder")"
[ -n "$folder" ] || ls -lAR "$tmp2"

finish
