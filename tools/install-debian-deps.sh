#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qtbase5-dev libqt5serialport5-dev libqt5serialbus5-dev qttools5-dev qttools5-dev-tools
    libqcustomplot-dev libmodbus-dev socat
)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
