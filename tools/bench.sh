#!/usr/bin/env bash
# Builds an optimised tree in build-bench, runs every benchmark and then the ten-minute soak,
# and prints one line per figure, `NAME VALUE`. What the programs say besides their figures
# goes to build-bench/bench-details.txt. A program that is missing, fails or prints no figure
# makes the run fail after the others have run.
# usage: tools/bench.sh [--no-soak] [--soak-seconds N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
soak=1
soak_seconds=600
while [ $# -gt 0 ]; do
    case "$1" in
        --no-soak) soak=0 ;;
        --soak-seconds) soak_seconds="$2"; shift ;;
        *) echo "usage: tools/bench.sh [--no-soak] [--soak-seconds N]" >&2; exit 2 ;;
    esac
    shift
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
details="$build/bench-details.txt"
: >"$details"

programs=(rz40-bench-console rz40-bench-polling rz40-bench-plot rz40-bench-csv rz40-bench-tables rz40-bench-startup)
failed=()

# Runs one program: its figure lines go to stdout, everything else to the details file.
run() {
    local name="$1"
    shift
    local program="$build/tools/bench/$name"
    if [ ! -x "$program" ]; then
        failed+=("$name (missing)")
        return
    fi
    echo "=== $name${*:+ $*}" >>"$details"
    local output status=0
    output="$("$program" "$@" 2>>"$details")" || status=$?
    local figures
    figures="$(grep -E '^[a-z0-9-]+ [-+0-9.eE]+$' <<<"$output" || true)"
    grep -v -E '^[a-z0-9-]+ [-+0-9.eE]+$' <<<"$output" >>"$details" || true
    [ -n "$figures" ] && echo "$figures"
    if [ "$status" -ne 0 ]; then
        failed+=("$name (exit code $status)")
    elif [ -z "$figures" ]; then
        failed+=("$name (no figure)")
    fi
}

for program in "${programs[@]}"; do
    run "$program"
done
[ "$soak" -eq 1 ] && run rz40-soak --seconds "$soak_seconds"

echo "details: $details" >&2
if [ "${#failed[@]}" -gt 0 ]; then
    printf 'failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
