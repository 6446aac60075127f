#!/usr/bin/env bash
# The install road (package download into memory and signature check) against its peers, on the
# same 256 MiB signed package.
#
# Serves the package from a local nginx over TLS (throwaway CA and key made here), then runs
# RUNS rounds (default 5); each round times, in an order that rotates from round to round,
#   a) `curl -o FILE` followed by `minisign -V` on that file,
#   b) `curl -o FILE` alone,
#   c) ventarol_install_bench: the install command's download and signature check,
#   d) `ventarol-release preflight` against a manifest that names the package (the check, then
#      the same download and signature check), when the tool is built,
# each as a whole process from start to exit. It prints the medians, the median of each round's
# ratios c/a and c/b, and c's peak resident memory divided by the package size. The same ratios
# of processor time (user + system of the subject's processes, not the server's) follow: they
# depend far less on what else the machine runs than the wall times do.
#
#   bench/install/run.sh [BUILD_DIR]    (default build/release; needs VENTAROL_BUILD_BENCH=ON)
#   RUNS=7 PACKAGE_MIB=64 LEGACY=1 bench/install/run.sh   (LEGACY=1: minisign -l signature)
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build/release}" && pwd)"
driver="$build_dir/bench/install/ventarol_install_bench"
release_tool="$build_dir/tools/ventarol-release/ventarol-release"
size_mib="${PACKAGE_MIB:-256}"
runs="${RUNS:-5}"
[[ -x "$driver" ]] || { echo "missing $driver: cmake --preset release -DVENTAROL_BUILD_BENCH=ON && cmake --build --preset release --target ventarol_install_bench" >&2; exit 2; }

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

# The package, its key pair and its signature (minisign's default, pre-hashed mode, or -l).
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > package.exe
printf 'MZ' | dd of=package.exe conv=notrunc status=none
minisign -G -W -p key.pub -s key.sec -f > /dev/null
minisign -S ${LEGACY:+-l} -s key.sec -m package.exe -t "version:1.0.4" > /dev/null
chmod 644 package.exe

serve_folder_over_tls key.pub
url="https://127.0.0.1:$port/package.exe"
# The manifest preflight asks for: the package for a Windows program 1.0.3.
printf '{"version":"1.0.4","pub_date":"2024-05-01T12:00:00Z","platforms":{"windows-x86_64-nsis":{"url":"%s","signature":"%s"}}}\n' \
  "$url" "$(base64 -w0 package.exe.minisig)" > latest.json
chmod 644 latest.json

now() { date +%s.%N; }
elapsed() { echo "$(now) - $1" | bc -l; }
# Processor time (user + system) of the processes the calling shell has waited for so far:
# record_cpu notes it (`times` must run in that shell itself, not in a pipe or a command
# substitution), cpu_seconds prints the note in seconds.
record_cpu() { times > times.txt; }
cpu_seconds() { awk 'NR == 2 {gsub(/[ms]/, " "); print $1 * 60 + $2 + $3 * 60 + $4}' times.txt; }

curl_and_minisign() {
  local start
  start="$(now)"
  curl -s --fail --cacert ca.pem -o downloaded.exe "$url"
  minisign -V -q -p key.pub -m downloaded.exe -x package.exe.minisig
  record_cpu
  echo "$(elapsed "$start") $(cpu_seconds)"
  rm -f downloaded.exe
}

curl_alone() {
  local start
  start="$(now)"
  curl -s --fail --cacert ca.pem -o downloaded.exe "$url"
  record_cpu
  echo "$(elapsed "$start") $(cpu_seconds)"
  rm -f downloaded.exe
}

# Prints the seconds, the processor seconds and the peak RSS in bytes.
ours() {
  local start output
  start="$(now)"
  output="$("$driver" "$url" ca.pem package.exe.minisig key.pub 1.0.4)"
  record_cpu
  echo "$(elapsed "$start") $(cpu_seconds) $(awk '/^peak_rss_bytes/ {print $2}' <<< "$output")"
}

# Prints the seconds and the processor seconds.
preflight() {
  local start
  start="$(now)"
  "$release_tool" preflight --endpoint "https://127.0.0.1:$port/latest.json" --pubkey key.pub \
    --current-version 1.0.3 --os windows --arch x86_64 --installer nsis --ca-file ca.pem > /dev/null
  record_cpu
  echo "$(elapsed "$start") $(cpu_seconds)"
}

package_bytes="$(stat -c %s package.exe)"
subjects=(pair curl ours)
[[ -x "$release_tool" ]] && subjects+=(preflight)
declare -a t_pair t_curl t_ours rss r_pair r_curl c_pair c_curl c_ours rc_pair rc_curl
t_pre=() r_pre=()
for ((round = 0; round < runs; round++)); do
  order=("${subjects[@]}")
  # Rotate the order so that no subject always runs first or after the same one.
  for ((k = 0; k < round % ${#subjects[@]}; k++)); do order=("${order[@]:1}" "${order[0]}"); done
  for subject in "${order[@]}"; do
    case "$subject" in
      pair) read -r a ca <<< "$(curl_and_minisign)" ;;
      curl) read -r b cb <<< "$(curl_alone)" ;;
      ours) read -r c cc peak <<< "$(ours)" ;;
      preflight) read -r d _ <<< "$(preflight)" ;;
    esac
  done
  if [[ -x "$release_tool" ]]; then
    t_pre+=("$d"); r_pre+=("$(echo "$d / $c" | bc -l)")
  fi
  t_pair+=("$a"); t_curl+=("$b"); t_ours+=("$c")
  rss+=("$(echo "$peak / $package_bytes" | bc -l)")
  r_pair+=("$(echo "$c / $a" | bc -l)")
  r_curl+=("$(echo "$c / $b" | bc -l)")
  c_pair+=("$ca"); c_curl+=("$cb"); c_ours+=("$cc")
  rc_pair+=("$(echo "$cc / $ca" | bc -l)")
  rc_curl+=("$(echo "$cc / $cb" | bc -l)")
  printf 'round %d: curl+minisign %.3f s (cpu %.3f), curl %.3f s (cpu %.3f), ours %.3f s (cpu %.3f)\n' \
    "$((round + 1))" "$a" "$ca" "$b" "$cb" "$c" "$cc"
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

kind="pre-hashed"
[[ -n "${LEGACY:-}" ]] && kind="legacy"
printf 'package %d MiB, %s signature, median of %d rounds\n' "$size_mib" "$kind" "$runs"
printf '  curl + minisign        %.3f s\n' "$(median "${t_pair[@]}")"
printf '  curl alone             %.3f s\n' "$(median "${t_curl[@]}")"
printf '  ours                   %.3f s\n' "$(median "${t_ours[@]}")"
printf 'ours / (curl + minisign) %.3f   (target <= 0.75)\n' "$(median "${r_pair[@]}")"
printf 'ours / curl alone        %.3f   (target <= 1.1)\n' "$(median "${r_curl[@]}")"
printf 'peak RSS / package       %.3f   (target <= 1.05)\n' "$(median "${rss[@]}")"
printf 'processor time (user + system of the client side), medians:\n'
printf '  curl + minisign        %.3f s\n' "$(median "${c_pair[@]}")"
printf '  curl alone             %.3f s\n' "$(median "${c_curl[@]}")"
printf '  ours                   %.3f s\n' "$(median "${c_ours[@]}")"
printf 'cpu ours / (curl + minisign) %.3f\n' "$(median "${rc_pair[@]}")"
printf 'cpu ours / curl alone        %.3f\n' "$(median "${rc_curl[@]}")"
if ((${#t_pre[@]} > 0)); then
  printf 'preflight                %.3f s\n' "$(median "${t_pre[@]}")"
  printf 'preflight / ours         %.3f   (target within 10 %%)\n' "$(median "${r_pre[@]}")"
fi
