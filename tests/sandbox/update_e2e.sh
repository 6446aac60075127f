#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's page calls verificar_atualizacao and
# instalar_atualizacao against the update endpoint served by the local nginx, one release
# manifest after another, and gets null, the announced version or the failure's text; a
# package signed with a key of our own is refused before anything reaches the disk, and the
# program goes on running throughout.
#
# The endpoint's address is fixed, so the page itself puts each manifest in place (nginx
# accepts PUT and DELETE for that one path) before it calls the command; nginx reads the file
# anew for every request. Each outcome is reported to the server
# (GET /report?name=...&outcome=JSON), where the access log keeps it.
#
# Usage: update_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: update_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
site=$work/site
# The program's temporary folder (TMPDIR); it must stay empty.
program_tmp=$work/program-tmp
mkdir -p "$program_tmp"

update_site \
    "verificar atual|atual.json|verificar_atualizacao" \
    "verificar nova|nova.json|verificar_atualizacao" \
    "verificar sem manifesto|-|verificar_atualizacao" \
    "verificar pagina|pagina.html|verificar_atualizacao" \
    "instalar atual|atual-instalar.json|instalar_atualizacao" \
    "instalar pacote ausente|ausente.json|instalar_atualizacao" \
    "instalar outra chave|outra-chave.json|instalar_atualizacao"

# A package that is served, signed with a throwaway key that is not the program's.
head -c 4096 /dev/urandom >"$site/pacotes/ventarol-1.0.4.exe"
minisign -G -W -p "$work/chave.pub" -s "$work/chave.sec" </dev/null >/dev/null ||
    check "a throwaway minisign key was made" false
foreign_signature=$(signature "$site/pacotes/ventarol-1.0.4.exe" "$work/chave.sec" version:1.0.4)

manifest atual.json 1.0.3 nao-pedir-verificar.exe qualquer
manifest nova.json 1.0.4 nao-pedir-nova.exe "assinatura qualquer"
manifest atual-instalar.json 1.0.3 nao-pedir-instalar.exe qualquer
manifest ausente.json 1.0.4 ausente.exe "$foreign_signature"
manifest outra-chave.json 1.0.4 ventarol-1.0.4.exe "$foreign_signature"
site_page update_pagina.html variantes/pagina.html

# Sourced by the sandbox's inside before the program starts, so the program gets the
# temporary folder through the environment.
cat >"$work/finished.sh" <<EOF
export TMPDIR="$program_tmp"
finished() { grep -q \$'^GET\t/report?name=fim&' "\$SANDBOX_ACCESS_LOG"; }
EOF

run_program "$program" --site-host "$site_host" --server-conf "$work/server.conf"

expect "verificar atual" '{"ok":true,"value":null}' \
    "verificar_atualizacao answers null when the running version is announced"
expect "verificar nova" '{"ok":true,"value":"1.0.4"}' \
    "verificar_atualizacao answers a newer announced version"
check "verificar_atualizacao downloads nothing" \
    not_requested /pacotes/nao-pedir-verificar.exe /pacotes/nao-pedir-nova.exe
expect "verificar sem manifesto" \
    "$(failed_with 'Could not fetch a valid release JSON from the remote')" \
    "verificar_atualizacao fails when the endpoint answers 404"
expect "verificar pagina" "$(failed_with 'error decoding response body')" \
    "verificar_atualizacao fails when the endpoint answers an HTML page"
expect "instalar atual" '{"ok":true,"value":null}' \
    "instalar_atualizacao answers null when the running version is announced"
check "instalar_atualizacao downloads nothing without an update" \
    not_requested /pacotes/nao-pedir-instalar.exe
# The backquotes belong to the text.
# shellcheck disable=SC2016
expect "instalar pacote ausente" \
    "$(failed_with '`Download request failed with status: 404 Not Found`')" \
    "instalar_atualizacao fails when the package answers 404"
check "the missing package was asked for" requested /pacotes/ausente.exe 404
expect "instalar outra chave" \
    "$(failed_with 'The signature was created with a different key than the one provided')" \
    "instalar_atualizacao refuses a package signed with another key"
check "the package signed with another key was downloaded" \
    requested /pacotes/ventarol-1.0.4.exe 200
check "every call asked the endpoint anew" test "$(requests /desktop/latest.json | wc -l)" = 7
check "the program kept running" test -f "$work/out/still-running"
check "nothing was written to the program's temporary folder" \
    test -z "$(ls -A "$program_tmp")"
[ -z "$(ls -A "$program_tmp")" ] || ls -lA "$program_tmp"

finish
