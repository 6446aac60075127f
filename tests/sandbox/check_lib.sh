# shellcheck shell=bash
# The test scripts' one assertion: `check WHAT COMMAND...` runs COMMAND, prints ok/FAILED and
# counts into $passes and $failures.

failures=0
passes=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passes=$((passes + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
