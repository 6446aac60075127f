#!/usr/bin/env bash
# Package download and signature check, ours against curl + minisign on the same package.
#
# Serves a 256 MiB signed package from a local nginx over TLS (throwaway CA and key made here),
# then in one run times
#   a) `curl -o FILE` followed by `minisign -V` on that file, and
#   b) ventarol_install_bench: the updater's download into memory and its signature check,
# and prints the time ratio b/a and b's peak resident memory divided by the package size.
#
#   bench/install/run.sh [BUILD_DIR]    (default build/release; needs VENTAROL_BUILD_BENCH=ON)
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build/release}" && pwd)"
driver="$build_dir/bench/install/ventarol_install_bench"
size_mib="${PACKAGE_MIB:-256}"
[[ -x "$driver" ]] || { echo "missing $driver: build target ventarol_install_bench" >&2; exit 2; }

# shellcheck source=../lib/tls_nginx.sh
source "$source_dir/bench/lib/tls_nginx.sh"

work="$(mktemp -d)"
cleanup() {
  stop_nginx
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
cd "$work"

# The package, its key pair and its signature (minisign's default, pre-hashed mode).
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > package.exe
printf 'MZ' | dd of=package.exe conv=notrunc status=none
minisign -G -W -p key.pub -s key.sec -f > /dev/null
minisign -S -s key.sec -m package.exe -t "version:1.0.4" > /dev/null
chmod 644 package.exe

serve_folder_over_tls key.pub
url="https://127.0.0.1:$port/package.exe"

now() { date +%s.%N; }

# a) curl to a file, then minisign.
start="$(now)"
curl -s --fail --cacert ca.pem -o downloaded.exe "$url"
minisign -V -q -p key.pub -m downloaded.exe -x package.exe.minisig
reference="$(echo "$(now) - $start" | bc -l)"
rm -f downloaded.exe

# b) ours, in memory.
ours_output="$("$driver" "$url" ca.pem package.exe.minisig key.pub 1.0.4)"
ours="$(awk '/^seconds/ {print $2}' <<< "$ours_output")"
ours_download="$(awk '/^download_seconds/ {print $2}' <<< "$ours_output")"
bytes="$(awk '/^bytes/ {print $2}' <<< "$ours_output")"
peak="$(awk '/^peak_rss_bytes/ {print $2}' <<< "$ours_output")"

printf 'package               %d MiB\n' "$size_mib"
printf 'curl + minisign       %.3f s\n' "$reference"
printf 'ours                  %.3f s (download %.3f s)\n' "$ours" "$ours_download"
printf 'time ratio ours/ref   %.3f\n' "$(echo "$ours / $reference" | bc -l)"
printf 'peak RSS / package    %.3f (target <= 1.1)\n' "$(echo "$peak / $bytes" | bc -l)"
