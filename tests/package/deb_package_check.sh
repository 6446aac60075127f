#!/usr/bin/env bash
# Makes the Debian package with the build tree's CPack configuration, as `scripts/package` does
# for the release build, and checks it: lintian finds no error, the desktop entry and the
# AppStream metainfo validate, the package holds the program and its files under /usr and
# declares the libraries the program links as dependencies.
#
# Usage: deb_package_check.sh BUILD-DIR VERSION IDENTIFIER
set -uo pipefail

usage="usage: deb_package_check.sh BUILD-DIR VERSION IDENTIFIER"
build=$(readlink -f "${1:?$usage}")
version=${2:?$usage}
identifier=${3:?$usage}
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=../sandbox/check_lib.sh
source "$here/../sandbox/check_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    cat "$work/cpack.log"
deb=$work/ventarol_${version}_amd64.deb
check "CPack made ventarol_${version}_amd64.deb" test -f "$deb"
dpkg-deb -x "$deb" "$work/files"

check "lintian finds no error" lintian --fail-on error --no-tag-display-limit "$deb"
check "the desktop entry validates" \
    desktop-file-validate "$work/files/usr/share/applications/$identifier.desktop"
check "the AppStream metainfo validates" \
    appstreamcli validate --no-net "$work/files/usr/share/metainfo/$identifier.metainfo.xml"

listed() { dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -qx "$1"; }
for file in ./usr/bin/ventarol "./usr/share/applications/$identifier.desktop" \
    "./usr/share/metainfo/$identifier.metainfo.xml" \
    "./usr/share/icons/hicolor/256x256/apps/$identifier.png" \
    ./usr/share/doc/ventarol/copyright; do
    check "the package holds $file" listed "$file"
done
check "... and nothing that the program does not need (no publisher's tool)" \
    test "$(dpkg-deb -c "$deb" | grep -c 'ventarol-release')" = 0

# The entry matches the windows' class; the metainfo launches the entry and lists this release.
metainfo=$work/files/usr/share/metainfo/$identifier.metainfo.xml
check "the entry matches the window class $identifier" \
    grep -qx "StartupWMClass=$identifier" "$work/files/usr/share/applications/$identifier.desktop"
check "the metainfo launches the entry" \
    grep -q "<launchable type=\"desktop-id\">$identifier.desktop</launchable>" "$metainfo"
check "the metainfo lists release $version" grep -q "<release version=\"$version\"" "$metainfo"

# Dependencies computed from the binary: every library it needs comes from a package listed.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 libsodium23 libc6; do
    check "Depends names $library" grep -q "\\b$library\\b" <<<"$depends"
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
