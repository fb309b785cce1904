#!/usr/bin/env bash
# The whole test suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
# Fails on any report, from a test program or from a process that a test starts.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_with_sanitizers
reports="$sanitizer_build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export_sanitizer_options "$reports"

status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$sanitizer_build" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" || status=1
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "=== sanitizer report $report"
    cat "$report"
    status=1
done
[ "$status" -eq 0 ] && echo "sanitizer pass: no reports"
exit "$status"
