# Shared by tests/sanitizers/run.sh and tests/fuzz/run.sh: the sanitizer build and the
# sanitizer options. Needs clang, libclang-rt-14-dev and llvm-14 (its symbolizer), which
# `tools/install-debian-deps.sh --sanitizers` installs.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sanitizer_build="${RZ40_SANITIZER_BUILD:-$root/build-sanitize}"

# A Debug build (assertions on) with AddressSanitizer and UndefinedBehaviorSanitizer; with
# clang it also holds the fuzz target of the register-table readers. Built at -O1, which keeps
# the suite and the fuzzer quick.
build_with_sanitizers() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S "$root" -B "$sanitizer_build" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$sanitizer_build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
}

# Every report stops the process. The suppression files hold the few reports that are not
# ours. With a folder given, each process writes its reports there, so that reports of helper
# processes (the simulator) are seen too.
export_sanitizer_options() {
    local log=""
    [ -n "${1:-}" ] && log=":log_path=$1/report"
    export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}"
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1$log"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/sanitizers/ubsan.supp$log"
}
