#!/usr/bin/env bash
# The real program in the sandbox under Xvfb: the site's page relaxes document.domain and holds
# a frame from a sibling sub-domain that does the same, so that the frame can reach the top
# window. The frame's calls through the top page's window.ventarol (directly, or evaluated in the
# top page) get the refusal text and never an answer; a request event it dispatches on the top
# window is no call at all and gets nothing; it cannot read the answers to the top page's own
# calls, which keep working.
#
# Usage: frame_calls_e2e.sh PATH-TO-VENTAROL
set -uo pipefail

program=$(readlink -f "${1:?usage: frame_calls_e2e.sh PATH-TO-VENTAROL}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
sibling=outro.ventarol.com.br

cat >"$work/site/relato.js" <<'SCRIPT'
"use strict";
const report = (name, outcome) =>
  fetch("/report?name=" + encodeURIComponent(name) +
        "&outcome=" + encodeURIComponent(JSON.stringify(outcome)), { cache: "no-store" });
const settle = (call) =>
  Promise.resolve().then(call).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
SCRIPT

# The top page: relaxes its domain, calls versao_app once the frame is listening, and reports.
cat >"$work/site/entrar.html" <<PAGE
<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="/relato.js"></script></head><body>
<script>
document.domain = "ventarol.com.br";
window.addEventListener("message", async (event) => {
  if (event.origin !== "https://$sibling" || event.data !== "pronto") return;
  await report("topo", await settle(() => window.ventarol.invoke("versao_app")));
  frames[0].postMessage("fim", "https://$sibling");
});
</script>
<iframe src="https://$sibling/quadro"></iframe>
</body></html>
PAGE

# The frame: relaxes its domain too, then calls through the top page every way it can, and
# listens for every answer event on the top window.
cat >"$work/site/quadro.html" <<'PAGE'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="/relato.js"></script></head><body>
<script>
document.domain = "ventarol.com.br";
const seen = [];
const settleWithin = (call) =>
  Promise.race([settle(call), new Promise((resolve) => setTimeout(() => resolve("sem resposta"), 3000))]);
const byEvent = () => new Promise((resolve, reject) => {
  parent.addEventListener("ventarol:answer", (event) => {
    const answer = JSON.parse(event.detail);
    if (answer.id === 77) (answer.ok ? resolve : reject)(JSON.parse(answer.payload));
  });
  const detail = JSON.stringify({ id: 77, command: "versao_app", args: {} });
  parent.dispatchEvent(new parent.CustomEvent("ventarol:invoke", { detail }));
});
window.addEventListener("load", async () => {
  parent.addEventListener("ventarol:answer", (event) => seen.push(String(event.detail)));
  parent.addEventListener("message", (event) => seen.push(typeof event.data));
  const reached = (() => { try { return typeof parent.ventarol.invoke; } catch (e) { return String(e); } })();
  await report("alcance", reached);
  await report("invoke", await settleWithin(() => parent.ventarol.invoke("versao_app")));
  await report("evento", await settleWithin(byEvent));
  await report("eval", await settleWithin(() => parent.eval("window.ventarol.invoke('versao_app')")));
  window.addEventListener("message", async (event) => {
    if (event.data !== "fim") return;
    await report("visto", seen.filter((text) => text.includes("1.0.3")));
    await report("fim", null);
  });
  parent.postMessage("pronto", "https://app.ventarol.com.br");
});
</script></body></html>
PAGE

cat >"$work/server.conf" <<'CONF'
location ~ ^/(entrar|quadro)$ { default_type text/html; try_files /$1.html =404; }
location = /report { return 204; }
CONF

cat >"$work/finished.sh" <<'CONDITION'
finished() { grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG"; }
CONDITION

run_program "$program" --site-host "$host" --extra-host "$sibling" --server-conf "$work/server.conf"

refused='{"ok":false,"error":"Command versao_app not allowed by ACL"}'
frame_got() {
    local name=$1 expected=$2 what=$3 got
    got=$(report "$sibling" "$name")
    check "$what" test "$got" = "$expected"
    [ "$got" = "$expected" ] || echo "  got: $got"
}
frame_got alcance '"function"' "the frame reaches the top page's window.ventarol"
frame_got invoke "$refused" "the frame calling the top page's invoke is refused"
frame_got evento '"sem resposta"' "the frame's request event on the top window gets nothing"
frame_got eval "$refused" "the frame's call evaluated in the top page is refused"
frame_got visto '[]' "the frame sees no answer to the top page's own call"
check "the top page's own call is answered" \
    test "$(report "$host" topo)" = '{"ok":true,"value":"1.0.3"}'
check "the program kept running" test -f "$work/out/still-running"

finish
