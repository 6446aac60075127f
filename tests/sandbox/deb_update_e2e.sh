#!/usr/bin/env bash
# The Debian package's update road, for real: staging programs 1.0.3 and 1.0.4 (the staging
# update key, installer kind "deb") are packaged with the project's CPack configuration; 1.0.3
# is installed from its package into a throwaway root (an overlay over this machine's root,
# inside the sandbox's mount namespace, so that the machine's own package database and files are
# never touched) and runs from there, where pkexec is a stand-in that records its arguments and
# either refuses (status 126) or runs the command it is given. The local update server announces
# 1.0.4, signed with the staging key.
#
#  A. pkexec refuses: a tampered package and one signed for another version are refused with
#     their texts, before anything is written or pkexec asked; the signed package reaches pkexec,
#     whose refusal the page receives as text. Nothing stays in the temporary folder and the
#     program still answers.
#  B. apt-get fails (the package database is marked as interrupted): the page receives apt-get's
#     exit status as text; 1.0.3 stays installed, nothing stays behind, the program still answers.
#  C. The installation goes through: the call is never answered, the program restarts into the
#     new /usr/bin/ventarol, which answers versao_app with "1.0.4"; the installed files are the
#     1.0.4 package's.
#
# Usage: deb_update_e2e.sh BUILD-DIR STAGING-SECRET-KEY
set -uo pipefail

usage="usage: deb_update_e2e.sh BUILD-DIR STAGING-SECRET-KEY"
build=$(readlink -f "${1:?$usage}")
secret_key=$(readlink -f "${2:?$usage}")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
site=$work/site
packages=$site/pacotes
debs=$work/debs
mkdir -p "$debs"

# ---- The packages, made by the project's own CPack configuration ----

make_deb() {
    local version=$1
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$debs/$version" \
        -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;ventarol;deb-e2e-$version;/" \
        -D "CPACK_PACKAGE_VERSION=$version" >"$debs/cpack-$version.log" 2>&1 ||
        cat "$debs/cpack-$version.log"
    echo "$debs/$version/ventarol_${version}_amd64.deb"
}
old_deb=$(make_deb 1.0.3)
new_deb=$(make_deb 1.0.4)
check "the 1.0.3 package was made" test -f "$old_deb"
check "the 1.0.4 package was made" test -f "$new_deb"
mkdir -p "$debs/new-files"
dpkg-deb -x "$new_deb" "$debs/new-files"

update_site
good=$(signature "$new_deb" "$secret_key" version:1.0.4)
other_version=$(signature "$new_deb" "$secret_key" version:1.0.5)
cp "$new_deb" "$packages/ventarol_1.0.4_amd64.deb"
cp "$new_deb" "$packages/adulterado.deb"
python3 - "$packages/adulterado.deb" <<'EOF'
import os
import sys
with open(sys.argv[1], "r+b") as package:
    middle = os.path.getsize(sys.argv[1]) // 2
    package.seek(middle)
    changed = package.read(1)[0] ^ 0x01
    package.seek(middle)
    package.write(bytes([changed]))
EOF
manifest adulterado.json 1.0.4 adulterado.deb "$good"
manifest outra-versao.json 1.0.4 ventarol_1.0.4_amd64.deb "$other_version"
# The signed package under the packaged program's own key, linux-x86_64-deb; the key that an
# unpackaged build asks for points elsewhere.
printf '{"version":"1.0.4","platforms":{"linux-x86_64":{"url":"https://%s/pacotes/nao-este.deb","signature":"%s"},"linux-x86_64-deb":{"url":"https://%s/pacotes/ventarol_1.0.4_amd64.deb","signature":"%s"}}}\n' \
    "$site_host" "$good" "$site_host" "$good" >"$site/variantes/assinado.json"

# One sign-in page per run, put in place by the inside before the run.
page() {
    local name=$1
    shift
    update_site "$@"
    mv "$site/entrar.html" "$work/entrar-$name.html"
}
page a "versao|-|versao_app" \
    "adulterado|adulterado.json|instalar_atualizacao" \
    "outra versao|outra-versao.json|instalar_atualizacao" \
    "recusado|assinado.json|instalar_atualizacao" \
    "ainda a|-|versao_app"
page b "falha|assinado.json|instalar_atualizacao" "ainda b|-|versao_app"
page c "antes|-|versao_app" "instalar|assinado.json|instalar_atualizacao"

# ---- Inside the sandbox ----

cat >"$work/deb-inside.sh" <<'INSIDE'
work=$1 old_deb=$2
out=$work/out
root=$SANDBOX_DIR/root
e2e=/e2e  # $work, seen from inside the root

# The throwaway root: this machine's root under an overlay whose changes stay in the sandbox's
# folder; the sandbox's name resolution and CA bundle copied in; a fresh /tmp.
mkdir -p "$root" "$SANDBOX_DIR/root-changes" "$SANDBOX_DIR/root-work"
mount -t overlay overlay \
    -o "lowerdir=/,upperdir=$SANDBOX_DIR/root-changes,workdir=$SANDBOX_DIR/root-work" "$root" ||
    exit 1
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mkdir -p "$root/tmp/.X11-unix" "$root$e2e"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mount --bind "$work" "$root$e2e"
cp /etc/hosts "$root/etc/hosts"
# No manual-page index rebuilt at each installation: it is slow and nothing here reads it.
rm -f "$root/var/lib/man-db/auto-update"
# The sandbox has no network to fetch the packages the program recommends (the desktop's
# portal): the throwaway root installs what a package depends on, as apt does offline.
echo 'APT::Install-Recommends "false";' >"$root/etc/apt/apt.conf.d/99no-recommends"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"

# The privilege prompt's stand-in: records its arguments (NUL-terminated), then refuses or
# runs them as /e2e/pkexec-mode says.
cat >"$root/usr/bin/pkexec" <<'EOF'
#!/bin/sh
record=$(mktemp /e2e/out/.pkexec.XXXXXX)
printf '%s\0' "$@" >"$record"
mv "$record" "/e2e/out/pkexec.${record##*.}"
[ "$(cat /e2e/pkexec-mode)" = run ] || exit 126
exec "$@"
EOF
chmod 755 "$root/usr/bin/pkexec"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

in_root apt-get install --yes "$e2e/debs/1.0.3/$(basename "$old_deb")" >"$out/install-1.0.3.log" 2>&1
in_root dpkg-query -W -f='${Version}' ventarol >"$out/installed-before" 2>&1

# One run of the installed program on page $1 with pkexec mode $2, until the page has reported
# "fim" (or 180 s have passed, or the program has ended). Leaves in out/run-$1/: the program's
# output, "still-running" or its exit status, its temporary folder's entries and the version
# installed afterwards.
run() {
    local name=$1 mode=$2 pid dir=$out/run-$1
    mkdir -p "$dir"
    echo "$mode" >"$work/pkexec-mode"
    cp "$work/entrar-$name.html" "$work/site/entrar.html"
    : >"$SANDBOX_ACCESS_LOG"
    mkdir -p "$root/tmp/ventarol" "$root/tmp/home" "$root/tmp/runtime"
    chmod 700 "$root/tmp/runtime"
    # The root becomes the root of a mount namespace of the program's own (pivot_root, not
    # chroot): the web engine's sandbox makes namespaces, which the kernel refuses a chrooted
    # process.
    unshare --mount --propagation private -- sh -c 'cd "$1" && mkdir -p .old-root &&
        pivot_root . .old-root && umount -l /.old-root && shift &&
        exec chroot . /usr/bin/env -i "$@"' sh "$root" \
        PATH=/usr/bin:/bin HOME=/tmp/home TMPDIR=/tmp/ventarol XDG_RUNTIME_DIR=/tmp/runtime \
        DISPLAY="$DISPLAY" /usr/bin/ventarol >"$dir/program.log" 2>&1 &
    pid=$!
    for _ in $(seq 1800); do
        grep -q $'^GET\t/report?name=fim&' "$SANDBOX_ACCESS_LOG" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo running >"$dir/still-running"
        # The windows with their names and classes ("res_name" "res_class").
        xwininfo -root -tree >"$dir/windows" 2>&1
        kill -TERM "$pid"
        wait "$pid"
    else
        wait "$pid"
        echo $? >"$dir/exit-status"
    fi
    cp "$SANDBOX_ACCESS_LOG" "$dir/access.log"
    mv "$out"/pkexec.* "$dir/" 2>/dev/null
    ls -A "$root/tmp/ventarol" >"$dir/temp-entries"
    in_root dpkg-query -W -f='${Version}' ventarol >"$dir/installed-after" 2>&1
}

run a refuse
# The package database marked as interrupted: apt-get refuses to work until it is repaired.
touch "$root/var/lib/dpkg/updates/0001"
run b run
rm "$root/var/lib/dpkg/updates/0001"
run c run

# The installed files, as the root has them now.
mkdir -p "$out/installed"
cp "$root/usr/bin/ventarol" "$root/usr/share/metainfo/br.com.ventarol.app.desktop.metainfo.xml" \
    "$out/installed/"
exit 0
INSIDE

# What this machine's package database says of ventarol (other packages may change meanwhile).
machine_package() { dpkg-query -W -f='${Status} ${Version}' ventarol 2>&1; }
machine_package_before=$(machine_package)
machine_program() { md5sum /usr/bin/ventarol 2>&1; }
machine_program_before=$(machine_program)
"$here/run-in-sandbox" --serve "$site" --xvfb --server-conf "$work/server.conf" -- \
    bash "$work/deb-inside.sh" "$work" "$old_deb"
check "the sandbox ran" test $? -eq 0
out=$work/out

# Reports of one run: NAME's outcomes in order, one a line.
outcomes() {
    log=$out/run-$1/access.log
    reports | awk -F'\t' -v name="$2" '$2 == name { print substr($0, length($1) + length($2) + 3) }'
}
answered() { python3 -c 'import json, sys
print(json.dumps({"ok": True, "value": json.loads(sys.argv[1])}, separators=(",", ":")), end="")' "$1"; }
# pkexec's calls during one run.
pkexec_calls() { find "$out/run-$1" -maxdepth 1 -name 'pkexec.*' | wc -l; }
# The first pkexec call's arguments in one run, space-separated, the package path with its random
# folder name written as XXXXXX.
pkexec_arguments() {
    local record
    record=$(find "$out/run-$1" -maxdepth 1 -name 'pkexec.*' | head -1)
    tr '\0' ' ' <"$record" | sed -E 's/-updater-[A-Za-z0-9]{6}\//-updater-XXXXXX\//'
}
expected_arguments="/usr/bin/apt-get install --yes --no-remove /tmp/ventarol/Ventarol-1.0.4-updater-XXXXXX/Ventarol-1.0.4.deb "

check "1.0.3 was installed from its package" test "$(cat "$out/installed-before")" = 1.0.3

echo "== A: pkexec refuses"
refusal='the installation was cancelled at the privilege prompt (pkexec exit status 126)'
check "the program answered as 1.0.3" test "$(outcomes a versao)" = "$(answered '"1.0.3"')"
check "a tampered package is refused" \
    test "$(outcomes a adulterado)" = "$(failed_with 'The signature verification failed')"
check "a package signed for another version is refused" \
    test "$(outcomes a 'outra versao')" = "$(failed_with 'The update was signed for version 1.0.5 but the update endpoint announced version 1.0.4. The endpoint response may have been tampered with to force installing a different release.')"
check "the refused prompt reaches the page as text" \
    test "$(outcomes a recusado)" = "$(failed_with "$refusal")"
check "pkexec was asked once, for the signed package only" test "$(pkexec_calls a)" = 1
check "... with apt-get install of that one file" \
    test "$(pkexec_arguments a)" = "$expected_arguments"
check "nothing stays in the temporary folder" test ! -s "$out/run-a/temp-entries"
check "the program still answers" test "$(outcomes a 'ainda a')" = "$(answered '"1.0.3"')"
check "... and was still running" test -f "$out/run-a/still-running"
check "1.0.3 is still installed" test "$(cat "$out/run-a/installed-after")" = 1.0.3
check "the program's windows carry the desktop entry's name as name and class" grep -qF \
    '("br.com.ventarol.app.desktop" "br.com.ventarol.app.desktop")' "$out/run-a/windows"

echo "== B: the installation fails"
check "apt-get's failure reaches the page as text" \
    test "$(outcomes b falha)" = "$(failed_with 'the package installation failed (apt-get exit status 100)')"
check "pkexec was asked once" test "$(pkexec_calls b)" = 1
check "nothing stays in the temporary folder" test ! -s "$out/run-b/temp-entries"
check "the program still answers" test "$(outcomes b 'ainda b')" = "$(answered '"1.0.3"')"
check "1.0.3 is still installed" test "$(cat "$out/run-b/installed-after")" = 1.0.3

echo "== C: the installation goes through"
check "the program answered as 1.0.3, then, restarted, as 1.0.4" \
    test "$(outcomes c antes)" = "$(answered '"1.0.3"')"$'\n'"$(answered '"1.0.4"')"
check "the install call was never answered; the restarted program's own found nothing newer" \
    test "$(outcomes c instalar)" = "$(answered null)"
check "pkexec was asked once" test "$(pkexec_calls c)" = 1
check "the package came from the linux-x86_64-deb entry" \
    test "$(log=$out/run-c/access.log requests /pacotes/nao-este.deb | wc -l)" = 0
check "the restarted program kept running" test -f "$out/run-c/still-running"
check "1.0.4 is installed" test "$(cat "$out/run-c/installed-after")" = 1.0.4
check "/usr/bin/ventarol is the 1.0.4 package's" \
    cmp -s "$out/installed/ventarol" "$debs/new-files/usr/bin/ventarol"
check "the metainfo names release 1.0.4" \
    grep -q '<release version="1.0.4"' "$out/installed/br.com.ventarol.app.desktop.metainfo.xml"
check "nothing stays in the temporary folder" test ! -s "$out/run-c/temp-entries"

check "this machine's package database is untouched" \
    test "$(machine_package)" = "$machine_package_before"
check "... and so is its /usr/bin/ventarol" test "$(machine_program)" = "$machine_program_before"

if [ "$failures" -ne 0 ]; then
    for run in a b c; do
        echo "--- run $run: access log"; cat "$out/run-$run/access.log" 2>/dev/null
        echo "--- run $run: program output"; cat "$out/run-$run/program.log" 2>/dev/null
    done
    echo "--- installing 1.0.3"; cat "$out/install-1.0.3.log" 2>/dev/null
    echo "--- windows in run a"; cat "$out/run-a/windows" 2>/dev/null
    echo "--- installed metainfo"; cat "$out/installed/"*.xml 2>/dev/null
fi
log=/dev/null
finish
