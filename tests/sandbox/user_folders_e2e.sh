#!/usr/bin/env bash
# The real program in the sandbox under Xvfb, and the folders it keeps in the user's home. One
# road per run (the first argument):
#   private       with umask 022 and a data folder an earlier run left open to others (0755), the
#                 program's data and cache folders are the user's alone (0700) once the site has
#                 set a lasting cookie, so the cookie store in them cannot be read by others
#   home_downloads  user-dirs.dirs names the home folder itself as the download folder
#                 (XDG_DOWNLOAD_DIR="$HOME/", what xdg-user-dirs writes once the folder was
#                 removed): the program starts without a CRITICAL message, its web process has no
#                 writable bind of the home folder but one of ~/Downloads, and a download lands
#                 there
#
# Usage: user_folders_e2e.sh PATH-TO-VENTAROL ROAD
set -uo pipefail

program=$(readlink -f "${1:?usage: user_folders_e2e.sh PATH-TO-VENTAROL ROAD}")
road=${2:?usage: user_folders_e2e.sh PATH-TO-VENTAROL ROAD}
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
host=app.ventarol.com.br

case $road in
private)
    site_page cookies_entrar.html entrar.html
    cat >"$work/server.conf" <<'CONF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /eco { return 302 "/report?name=cookies&outcome=[$cookie_duradouro|$cookie_sessao]"; }
location = /definir {
    add_header Set-Cookie "duradouro=d1a; Max-Age=86400; Path=/; Secure; HttpOnly" always;
    return 204;
}
location = /report { return 204; }
CONF
    # Done once the page reported its end and the store holds the cookie; out/modes then holds
    # "PATH MODE" for each folder from the home folder down to the store, and the store.
    cat >"$work/finished.sh" <<'CONDITION'
umask 022
data=$HOME/.local/share/br.com.ventarol.app.desktop
cache=$HOME/.cache/br.com.ventarol.app.desktop
mkdir -p "$data"
chmod 755 "$HOME/.local" "$HOME/.local/share" "$data"
finished() {
    grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG" || return 1
    [ -s "$data/cookies.sqlite" ] || return 1
    local path
    for path in "$HOME/.local" "$HOME/.local/share" "$data" "$data/cookies.sqlite" \
        "$HOME/.cache" "$cache"; do
        echo "${path#"$HOME"/} $(stat -c %a "$path")"
    done >"$out/modes"
}
CONDITION
    ;;
home_downloads)
    head -c 1048576 /dev/urandom >"$work/site/relatorio.pdf"
    site_page download_entrar.html entrar.html CONTENT='<a id="baixar" href="/relatorio.pdf">relatório</a>'
    cat >"$work/server.conf" <<'CONF'
location = /entrar { default_type text/html; try_files /entrar.html =404; }
location = /report { return 204; }
location = /relatorio.pdf {
    default_type application/octet-stream;
    add_header Content-Disposition 'attachment; filename="relatorio.pdf"';
}
CONF
    echo "size=$(stat -c %s "$work/site/relatorio.pdf")" >"$work/finished.sh"
    # Done once the file is complete in ~/Downloads and a web process is up; its mount table is
    # kept in out/, with the home folder's path.
    cat >>"$work/finished.sh" <<'CONDITION'
mkdir -p "$HOME/.config"
# shellcheck disable=SC2016
echo 'XDG_DOWNLOAD_DIR="$HOME/"' >"$HOME/.config/user-dirs.dirs"
finished() {
    [ "$(stat -c %s "$HOME/Downloads/relatorio.pdf" 2>/dev/null)" = "$size" ] || return 1
    local web
    web=$(pgrep -x WebKitWebProces | head -1)
    [ -n "$web" ] || return 1
    cp "/proc/$web/mountinfo" "$out/mountinfo"
    echo "$HOME" >"$out/home"
    (cd "$HOME" && find . -maxdepth 1 -name 'relatorio*') >"$out/in-home"
}
CONDITION
    ;;
*)
    echo "unknown road: $road" >&2
    exit 2
    ;;
esac

run_program "$program" --site-host "$host" --server-conf "$work/server.conf"

# "rw" or "ro" for the mount at $1 in the web process's mount table; nothing when none is there.
mount_at() {
    awk -v point="$1" '$5 == point { split($6, options, ","); print options[1] }' \
        "$work/out/mountinfo" 2>/dev/null
}

case $road in
private)
    mode() { awk -v path="$1" '$1 == path { print $2 }' "$work/out/modes" 2>/dev/null; }
    check "the data folder left open by an earlier run is the user's alone" \
        test "$(mode .local/share/br.com.ventarol.app.desktop)" = 700
    check "the cache folder is the user's alone" \
        test "$(mode .cache/br.com.ventarol.app.desktop)" = 700
    check "the site's lasting cookie is in the store" test -n "$(mode \
        .local/share/br.com.ventarol.app.desktop/cookies.sqlite)"
    [ -f "$work/out/modes" ] && sed 's/^/  /' "$work/out/modes"
    ;;
home_downloads)
    home=$(cat "$work/out/home" 2>/dev/null)
    no_critical() { ! grep -q CRITICAL "$work/out/program.log"; }
    check "the program started without a CRITICAL message" no_critical
    check "the web process's mount table was read" test -s "$work/out/mountinfo"
    check "the web process has no writable bind of the home folder" \
        test "$(mount_at "$home")" != rw
    check "it may write to ~/Downloads" test "$(mount_at "$home/Downloads")" = rw
    check "the download landed whole in ~/Downloads" \
        test -n "$home" -a "$(cat "$work/out/in-home" 2>/dev/null)" = ""
    ;;
esac
check "the program kept running" test -f "$work/out/still-running"

finish
