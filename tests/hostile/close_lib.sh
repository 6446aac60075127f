# shellcheck shell=bash
# Shared by the scripts that run inside the sandbox for the window-closing tests; source it.
#   program_environment BIN PROGRAM-TMP
#                        the program's environment: BIN first on PATH, a home and runtime folder
#                        in the sandbox, PROGRAM-TMP as its temporary folder
#   close_and_time OUT PID CLOSE-WINDOW WINDOW
#                        keeps the access log so far as OUT/before-close.log, asks WINDOW to close
#                        as a window manager would, and waits up to 10 s for process PID to end:
#                        OUT/close-ms then holds how many milliseconds that took, or
#                        OUT/still-running says it did not end
#   end_program OUT PID  ends process PID if it still runs; its exit status goes to OUT/status

program_environment() {
    export PATH="$1:$PATH" HOME="$SANDBOX_DIR/home" XDG_RUNTIME_DIR="$SANDBOX_DIR/run"
    export TMPDIR="$2"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

close_and_time() {
    local out=$1 pid=$2 close_window=$3 window=$4 start end
    cp "$SANDBOX_ACCESS_LOG" "$out/before-close.log"
    start=$(date +%s%N)
    "$close_window" "$window"
    for _ in $(seq 1000); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    end=$(date +%s%N)
    if kill -0 "$pid" 2>/dev/null; then
        echo running >"$out/still-running"
    else
        echo $(((end - start) / 1000000)) >"$out/close-ms"
    fi
}

end_program() {
    local out=$1 pid=$2
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
    wait "$pid"
    echo $? >"$out/status"
}
