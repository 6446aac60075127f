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
host=app.ventarol.com.br
site=$work/site
# The program's temporary folder (TMPDIR); it must stay empty.
program_tmp=$work/program-tmp
mkdir -p "$site/desktop" "$site/variantes" "$site/pacotes" "$program_tmp"

# A package that is served, signed with a throwaway key that is not the program's.
head -c 4096 /dev/urandom >"$site/pacotes/ventarol-1.0.4.exe"
minisign -G -W -p "$work/chave.pub" -s "$work/chave.sec" </dev/null >/dev/null ||
    check "a throwaway minisign key was made" false
minisign -S -s "$work/chave.sec" -m "$site/pacotes/ventarol-1.0.4.exe" \
    -x "$work/ventarol-1.0.4.exe.minisig" -t "version:1.0.4" </dev/null >/dev/null ||
    check "the package was signed" false
foreign_signature=$(base64 -w0 "$work/ventarol-1.0.4.exe.minisig")

manifest() {
    local file=$1 version=$2 package=$3 signature=$4
    printf '{"version":"%s","notes":null,"url":"https://%s/pacotes/%s","signature":"%s"}\n' \
        "$version" "$host" "$package" "$signature" >"$site/variantes/$file"
}
# Flat-form manifests serve every platform, so the build's platform keys play no part.
manifest atual.json 1.0.3 nao-pedir-verificar.exe qualquer
manifest nova.json 1.0.4 nao-pedir-nova.exe "assinatura qualquer"
manifest atual-instalar.json 1.0.3 nao-pedir-instalar.exe qualquer
manifest ausente.json 1.0.4 ausente.exe "$foreign_signature"
manifest outra-chave.json 1.0.4 ventarol-1.0.4.exe "$foreign_signature"
cat >"$site/variantes/pagina.html" <<'EOF'
<!DOCTYPE html>
<html><head><title>Manutenção</title></head><body><p>Voltamos logo.</p></body></html>
EOF

# The sign-in page: each step puts a manifest in place (or removes it) and calls a command.
cat >"$site/entrar.html" <<'EOF'
<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<script>
"use strict";
const endpoint = "/desktop/latest.json";
const report = (name, outcome) =>
  fetch(
    "/report?name=" + encodeURIComponent(name) +
      "&outcome=" + encodeURIComponent(JSON.stringify(outcome)),
    { cache: "no-store" }
  );
const expectOk = (what) => (response) => {
  if (!response.ok) throw `${what}: ${response.status}`;
  return response;
};
const publish = async (variant) => {
  if (variant === null) {
    const response = await fetch(endpoint, { method: "DELETE" });
    if (!response.ok && response.status !== 404) throw `DELETE: ${response.status}`;
    return;
  }
  const body = await fetch("/variantes/" + variant, { cache: "no-store" })
    .then(expectOk("variante " + variant))
    .then((response) => response.text());
  await fetch(endpoint, { method: "PUT", body }).then(expectOk("PUT " + variant));
};
const steps = [
  ["verificar atual", "atual.json", "verificar_atualizacao"],
  ["verificar nova", "nova.json", "verificar_atualizacao"],
  ["verificar sem manifesto", null, "verificar_atualizacao"],
  ["verificar pagina", "pagina.html", "verificar_atualizacao"],
  ["instalar atual", "atual-instalar.json", "instalar_atualizacao"],
  ["instalar pacote ausente", "ausente.json", "instalar_atualizacao"],
  ["instalar outra chave", "outra-chave.json", "instalar_atualizacao"],
];
window.addEventListener("load", async () => {
  for (const [name, variant, command] of steps) {
    let outcome;
    try {
      await publish(variant);
      outcome = { ok: true, value: await window.ventarol.invoke(command) };
    } catch (error) {
      outcome = { ok: false, error: typeof error === "string" ? error : String(error) };
    }
    await report(name, outcome);
  }
  await report("fim", null);
});
</script>
</body></html>
EOF

cat >"$work/server.conf" <<'EOF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /desktop/latest.json { dav_methods PUT DELETE; }
EOF

# Sourced by the sandbox's inside before the program starts, so the program gets the
# temporary folder through the environment.
cat >"$work/finished.sh" <<EOF
export TMPDIR="$program_tmp"
finished() { grep -q \$'^GET\t/report?name=fim&' "\$SANDBOX_ACCESS_LOG"; }
EOF

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

expect() {
    local name=$1 expected=$2 what=$3 got
    got=$(report "$host" "$name")
    check "$what" test "$got" = "$expected"
    [ "$got" = "$expected" ] || echo "  got: $got"
}
failed_with() { printf '{"ok":false,"error":"%s"}' "$1"; }
# Requests of PATH in the access log (answered with STATUS, when given).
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
