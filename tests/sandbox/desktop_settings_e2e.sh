#!/usr/bin/env bash
# The real program in the sandbox under Xvfb follows the desktop's colour scheme. It runs on a
# session bus of its own (dbus-run-session) where a stand-in for the desktop's settings portal
# says "prefer dark" (org.freedesktop.appearance color-scheme = 1); the site's page reports what
# `prefers-color-scheme` matches at load and at each change. One road per run (the first
# argument):
#   portal       a portal of the current interface (ReadOne): the page starts dark; the portal
#                then says 0 (no preference: the GTK theme's light), 1 (dark) and 2 (light), each
#                with SettingChanged, and the page follows each
#   portal_read  an older portal with Read only (as Debian 12's): the page starts dark
#
# Usage: desktop_settings_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: desktop_settings_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: desktop_settings_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
fixtures=$here/fixtures
host=app.ventarol.com.br

case $road in
portal) version=2 ;;
portal_read) version=1 ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

site_page desktop_settings_entrar.html entrar.html
cat >"$work/server.conf" <<'EOF2'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
EOF2

# Runs the program on a session bus of its own with the stand-in portal on it; the bus's address
# is left in out/bus for the test's changes.
cat >"$work/bin/with-portal" <<EOF2
#!/bin/bash
echo "\$DBUS_SESSION_BUS_ADDRESS" >"$work/out/bus"
/usr/bin/python3 "$fixtures/desktop_settings_portal.py" $version 1 "$work/out/reads" &
for _ in \$(seq 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null |
        grep -q true && break
    sleep 0.1
done
exec "\$@"
EOF2
chmod +x "$work/bin/with-portal"

# Inside: once the page has reported its start, the portal's changes follow one by one, each
# after the page reported the one before.
echo "road=$road" >"$work/finished.sh"
cat >>"$work/finished.sh" <<'EOF2'
run_with=(dbus-run-session -- with-portal)
reported() { grep -q $'^GET\t/report?name='"$1"'&' "$SANDBOX_ACCESS_LOG"; }
change() {
    gdbus call --address "$(cat "$out/bus")" --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop --method org.ventarol.teste.Portal.Change \
        "$1" >/dev/null
}
steps=(0 1 2)
sent=0
finished() {
    reported inicio || return 1
    [ "$road" = portal ] || return 0
    if [ "$sent" -gt 0 ] && ! reported "mudanca$sent"; then
        return 1
    fi
    [ "$sent" -lt ${#steps[@]} ] || return 0
    change "${steps[$sent]}" && sent=$((sent + 1))
    return 1
}
EOF2

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

check "at load the page saw the portal's dark ($(report "$host" inicio))" \
    test "$(report "$host" inicio)" = true
case $road in
portal)
    check "the program asked the portal with ReadOne" test "$(cat "$work/out/reads")" = ReadOne
    check "no preference: the GTK theme's light ($(report "$host" mudanca1))" \
        test "$(report "$host" mudanca1)" = false
    check "dark again ($(report "$host" mudanca2))" test "$(report "$host" mudanca2)" = true
    check "prefer light ($(report "$host" mudanca3))" test "$(report "$host" mudanca3)" = false
    ;;
portal_read)
    check "the program fell back to Read" test "$(cat "$work/out/reads")" = Read
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
