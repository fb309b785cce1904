#!/usr/bin/env bash
# Runs the libFuzzer target of the register-table readers in the sanitizer build, seeded
# with the shipped tables. Fails on a crash, a broken invariant, a time-out or running out
# of memory; the input that did it is left in the build folder's fuzz-artifacts.
# usage: tests/fuzz/run.sh [SECONDS]   (default 60)
set -euo pipefail
source "$(dirname "$0")/../sanitizers/common.sh"
seconds="${1:-60}"

build_with_sanitizers --target fuzz_registertable
export_sanitizer_options
corpus="$sanitizer_build/fuzz-corpus"
artifacts="$sanitizer_build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$sanitizer_build/tests/fuzz/fuzz_registertable" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -dict="$root/tests/fuzz/registertable.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$corpus" "$root/Tables"
