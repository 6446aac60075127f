#!/usr/bin/env bash
# Soak: the real program, unchanged, in the test sandbox (its own network, the site host on a
# local nginx over TLS, a virtual display), answering a site page that makes 50,000 versao_app
# calls and 2,000 verificar_atualizacao calls (20 at a time) against the local update endpoint.
# Prints the calls per second of each command, the number of wrong answers, and the resident
# memory of the program's own (UI) process after each tenth of the calls; the figure that
# counts is its growth from the first tenth to the end.
#
#   bench/soak/run.sh [BUILD_DIR]    (default build/release; needs root for the sandbox)
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build/release}" && pwd)"
program="$build_dir/src/app/main/ventarol"
[[ -x "$program" ]] || { echo "missing $program: build target ventarol" >&2; exit 2; }
sandbox="$source_dir/tests/sandbox/run-in-sandbox"
host=app.ventarol.com.br

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site/desktop" "$work/out"
cp "$source_dir/bench/soak/page.html" "$work/site/entrar.html"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>\n' >"$work/site/favicon.svg"
# A release newer than the program's: every check finds it (the signature is not looked at).
printf '{"version":"1.0.4","notes":"Correções","pub_date":"2026-12-16T12:00:00Z","url":"https://%s/pacotes/setup.exe","signature":"U0lH"}\n' \
    "$host" >"$work/site/desktop/latest.json"
cat >"$work/server.conf" <<'CONF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location ~ ^/continuar-[0-9]+$ { default_type text/plain; try_files $uri =404; }
CONF

cat >"$work/inside.sh" <<'INSIDE'
out=$1 program=$2 site=$3
export HOME="$SANDBOX_DIR/home" XDG_RUNTIME_DIR="$SANDBOX_DIR/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$program" >"$out/program.log" 2>&1 &
pid=$!
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
wait_report() {
    while ! reported "$1"; do
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
}
start=$(date +%s%N)
for tenth in $(seq 10); do
    wait_report "marca$tenth" || break
    rss_kib >>"$out/rss"
    touch "$site/continuar-$tenth"
done
if wait_report fim; then
    echo $((($(date +%s%N) - start) / 1000000)) >"$out/total-ms"
fi
cp "$SANDBOX_ACCESS_LOG" "$out/access.log"
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INSIDE

"$sandbox" --serve "$work/site" --xvfb --site-host "$host" --server-conf "$work/server.conf" -- \
    bash "$work/inside.sh" "$work/out" "$program" "$work/site"

python3 - "$work/out" <<'PY'
import json, sys
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

out = Path(sys.argv[1])
end = None
for line in (out / "access.log").read_text(errors="replace").splitlines():
    fields = line.split("\t")
    if len(fields) > 1 and fields[0] == "GET" and fields[1].startswith("/report?name=fim&"):
        end = json.loads(parse_qs(urlsplit(fields[1]).query)["outcome"][0])
rss = [int(line) for line in (out / "rss").read_text().split()] if (out / "rss").exists() else []
if end is None or len(rss) != 10:
    print("the page did not finish; program output:")
    print((out / "program.log").read_text(errors="replace"))
    sys.exit(1)
checks = sum(1 for line in (out / "access.log").read_text().splitlines()
             if line.startswith("GET\t/desktop/latest.json\t200"))
tenth, final = rss[0], rss[-1]
print(f"versao_app calls            {end['versionCalls']}")
print(f"verificar_atualizacao calls {end['checkCalls']} (endpoint requests seen: {checks})")
print(f"wrong answers               {end['wrong']}" +
      (f" (first: {json.dumps(end['sample'], ensure_ascii=False)})" if end['wrong'] else ""))
print(f"versao_app                  {end['versionCalls'] / end['versionMs'] * 1000:.0f} calls/s")
print(f"verificar_atualizacao       {end['checkCalls'] / end['checkMs'] * 1000:.1f} calls/s")
print(f"whole soak                  {int((out / 'total-ms').read_text()) / 1000:.1f} s")
print("UI process RSS, each tenth  " + " ".join(f"{kib / 1024:.1f}" for kib in rss) + " MiB")
print(f"UI process RSS after 10%    {tenth / 1024:.1f} MiB")
print(f"UI process RSS at the end   {final / 1024:.1f} MiB")
print(f"growth                      {(final - tenth) / 1024:+.2f} MiB (bound: 5 MiB)")
sys.exit(0 if end["wrong"] == 0 and final - tenth <= 5 * 1024 else 1)
PY
