#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, with a web data folder it cannot write to (bound
# read-only over itself before the program starts). The program says so once, in the notice bar,
# naming the folder; the user closes the notice ("Entendi"), the site's page loads twice more,
# and the notice does not come back. The notice is read and answered through AT-SPI on the
# run's own session bus (`accessible`). One road per run (the first argument):
#   read_only    the data folder is read-only
#
# Usage: storage_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: storage_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: storage_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br
[ "$road" = read_only ] || { echo "unknown road: $road" >&2; exit 2; }

site_page storage_entrar.html entrar.html
cat >"$work/server.conf" <<'EOF2'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
EOF2

cat >"$work/finished.sh" <<'EOF2'
accessibility=1
data=$HOME/.local/share/br.com.ventarol.app.desktop
mkdir -p "$data"
mount --bind "$data" "$data" && mount -o remount,bind,ro "$data"
echo "$data" >"$out/data-folder"
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
notice='^Não é possível gravar os dados do site em '
notice_shown() { accessible grep '^Ventarol$' "$notice" 2>/dev/null; }
# The bar and the label inside it both carry the text; a look that finds only the label (the bar
# not yet showing to the bus) looks again.
bar_shown() { notice_shown | grep $'^info bar\t'; }
done_at=""
finished() {
    if [ ! -f "$out/closed" ]; then
        bar_shown >"$out/notice" || return 1
        accessible press '^Ventarol$' 'push button' Entendi 2>/dev/null && : >"$out/closed"
        return 1
    fi
    # Watched until two seconds after the third load.
    ! notice_shown >>"$out/again" || : >"$out/shown-again"
    reported carga3 || return 1
    [ -n "$done_at" ] || done_at=$SECONDS
    [ $((SECONDS - done_at)) -ge 2 ]
}
EOF2

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

data=$(cat "$work/out/data-folder" 2>/dev/null)
expected="info bar	Não é possível gravar os dados do site em $data: a pasta é somente para leitura. O que o site guardar neste computador pode se perder ao fechar o Ventarol."
check "the notice bar named the read-only folder ($(head -n1 "$work/out/notice" 2>/dev/null))" \
    test "$(head -n1 "$work/out/notice" 2>/dev/null)" = "$expected"
check "the user closed it" test -f "$work/out/closed"
check "the page loaded twice more" test -n "$(report "$host" carga3)"
check "and the notice did not come back" test ! -f "$work/out/shown-again"
check "the program kept running" test -f "$work/out/still-running"

finish
