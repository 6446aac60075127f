#!/usr/bin/env bash
# Run by scripts/run inside the test sandbox: the site goes away, the program starts, the offline
# notice is taken; the site comes back, the sign-in page is taken.
#
#   inside.sh PROGRAM SHOTS_DIR
set -euo pipefail
program=$1 shots=$2
export HOME=$SANDBOX_DIR/home XDG_RUNTIME_DIR=$SANDBOX_DIR/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$SANDBOX_CTL" nginx stop
"$program" >"$SANDBOX_DIR/program.log" 2>&1 &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true' EXIT

# Waits up to 30 s for a condition given as a command.
wait_for() {
  for _ in $(seq 150); do
    "$@" && return 0
    kill -0 "$program_pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
    sleep 0.2
  done
  echo "gave up waiting for: $*" >&2
  exit 1
}
window=""
window_shown() {
  window=$(xdotool search --onlyvisible --name '^Ventarol$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ]
}
# Pixels of the retry button's colour: only the offline notice has that button.
retry_button_shown() {
  import -window "$window" "$SANDBOX_DIR/shot.png" 2>/dev/null || return 1
  [ "$(convert "$SANDBOX_DIR/shot.png" -fill black +opaque '#0050e6' -fill white \
        -opaque '#0050e6' -format '%[fx:round(mean*w*h)]' info:)" -ge 1000 ]
}
sign_in_requested() { grep -q $'^GET\t/entrar\t' "$SANDBOX_ACCESS_LOG"; }
# The stand-in page's light background, where the start page is dark.
sign_in_drawn() {
  import -window "$window" "$SANDBOX_DIR/shot.png" 2>/dev/null || return 1
  [ "$(convert "$SANDBOX_DIR/shot.png" -format '%[pixel:p{5,5}]' info:)" = "srgb(244,246,251)" ]
}

wait_for window_shown
wait_for retry_button_shown
sleep 0.5
import -window "$window" "$shots/start-page-offline.png"

"$SANDBOX_CTL" nginx start
wait_for sign_in_requested
wait_for sign_in_drawn
sleep 1
import -window "$window" "$shots/start-page-online.png"
