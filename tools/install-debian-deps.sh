#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# With --sanitizers also clang, its sanitizer and libFuzzer runtimes and the symbolizer,
# for tests/sanitizers/run.sh and tests/fuzz/run.sh.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qtbase5-dev libqt5serialport5-dev libqt5serialbus5-dev qttools5-dev qttools5-dev-tools
    libqcustomplot-dev libmodbus-dev socat
)
if [ "${1:-}" = "--sanitizers" ]; then
    packages+=(clang libclang-rt-14-dev llvm-14)
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
