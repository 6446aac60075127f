#!/usr/bin/env bash
# Update checks in a row, ours against the curl command-line tool, on one local nginx over TLS
# (throwaway CA made here). In one run it times
#   a) COUNT runs of `curl` fetching the manifest, one process each (a check is one request),
#   b) the same COUNT fetches by one `curl` process (connection reuse, no process start-up),
#   c) ventarol_check_bench: COUNT update checks, each with its own updater and HTTP client,
#   d) libcurl_floor: the same COUNT requests made by libcurl alone in one thread, a new easy
#      handle each and one handle reset between requests: what the library itself costs,
# a) once, then b), c) and d) in ROUNDS alternating rounds (default 3; the one that starts changes
# from round to round), and prints the ratio c/a and each round's and the median ratios to b.
#
# The server and every client run on one CPU (the highest this shell may use): a request then
# costs what the two sides' work costs. Left to the scheduler, the client and the server wake
# each other across CPUs, and on a virtual machine such a wake-up takes a varying few tens of
# microseconds, which moved the figures of one run by up to a third from round to round.
#
#   bench/check/run.sh [BUILD_DIR]    (default build/release; needs VENTAROL_BUILD_BENCH=ON)
#   CHECKS=2000 ROUNDS=5 bench/check/run.sh
#   PROCESSES=0 bench/check/run.sh    (without a), which takes a minute for 2,000 checks)
#   CPU=3 bench/check/run.sh          (on CPU 3; CPU=none: wherever the scheduler puts them)
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${1:-$source_dir/build/release}"
driver="$build_dir/bench/check/ventarol_check_bench"
floor="$build_dir/bench/check/libcurl_floor"
count="${CHECKS:-200}"
rounds="${ROUNDS:-3}"
[[ -x "$driver" && -x "$floor" ]] || { echo "missing $driver or $floor: cmake --preset release -DVENTAROL_BUILD_BENCH=ON && cmake --build --preset release" >&2; exit 2; }

cpu="${CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}"
pin=()
if [[ "$cpu" != none ]]; then
  pin=(taskset -c "$cpu")
  export NGINX_CPU="$cpu"
fi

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

cat > latest.json <<'JSON'
{"version":"1.0.4","notes":"Correções","pub_date":"2024-05-01T12:00:00Z",
 "platforms":{"windows-x86_64-nsis":{"url":"https://dl.example/setup.exe","signature":"U0lH"}}}
JSON
chmod 644 latest.json

serve_folder_over_tls latest.json
url="https://127.0.0.1:$port/latest.json"

now() { date +%s.%N; }

curl_processes=""
if [[ "${PROCESSES:-1}" != 0 ]]; then
  start="$(now)"
  for _ in $(seq "$count"); do
    "${pin[@]}" curl -s --fail --cacert ca.pem -H 'Accept: application/json' -o /dev/null "$url"
  done
  curl_processes="$(echo "$(now) - $start" | bc -l)"
fi

urls=()
for _ in $(seq "$count"); do urls+=("$url" -o /dev/null); done
curl_one() {
  local start
  start="$(now)"
  "${pin[@]}" curl -s --fail --cacert ca.pem -H 'Accept: application/json' "${urls[@]}"
  echo "$(now) - $start" | bc -l
}
ours() { "${pin[@]}" "$driver" "$url" ca.pem "$count" | awk '/^seconds/ {print $2}'; }
floors() { "${pin[@]}" "$floor" "$url" ca.pem "$count" | awk '{printf "%s ", $2}'; }

declare -a t_one t_ours ratios fresh_ratios reused_ratios floor_ratios
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then
    one="$(curl_one)"; mine="$(ours)"; read -r fresh reused <<< "$(floors)"
  else
    read -r fresh reused <<< "$(floors)"; mine="$(ours)"; one="$(curl_one)"
  fi
  t_one+=("$one"); t_ours+=("$mine")
  ratios+=("$(echo "$mine / $one" | bc -l)")
  fresh_ratios+=("$(echo "$fresh / $one" | bc -l)")
  reused_ratios+=("$(echo "$reused / $one" | bc -l)")
  floor_ratios+=("$(echo "$mine / $reused" | bc -l)")
  printf 'round %d: curl, one process %.4f s, ours %.4f s, ratio %.3f; libcurl alone %.4f s (new handles), %.4f s (one handle); ours/one handle %.3f\n' \
    "$((round + 1))" "$one" "$mine" "${ratios[-1]}" "$fresh" "$reused" "${floor_ratios[-1]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf 'checks                     %d\n' "$count"
[[ -n "$curl_processes" ]] && printf 'curl, a process each       %.3f s\n' "$curl_processes"
printf 'curl, one process          %.3f s (median of %d rounds)\n' "$(median "${t_one[@]}")" "$rounds"
printf 'ours                       %.3f s (median of %d rounds)\n' "$(median "${t_ours[@]}")" "$rounds"
[[ -n "$curl_processes" ]] && printf 'ratio ours/curl processes  %.3f\n' "$(echo "$(median "${t_ours[@]}") / $curl_processes" | bc -l)"
printf 'ratio ours/curl one        %.3f   (median of the rounds'"'"' ratios)\n' "$(median "${ratios[@]}")"
printf 'ratio libcurl alone/curl   %.3f with a new handle per request, %.3f with one handle\n' \
  "$(median "${fresh_ratios[@]}")" "$(median "${reused_ratios[@]}")"
printf 'ratio ours/libcurl alone   %.3f with one handle (median of the rounds'"'"' ratios; target <= 1.25)\n' \
  "$(median "${floor_ratios[@]}")"
[[ "$cpu" != none ]] && printf 'all on CPU %s\n' "$cpu"
