#!/usr/bin/env bash
# Installs what is needed, builds everything and makes a DVD through the program's
# main window (started offscreen and worked by Qt input events) on a small sample.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build=${REEL_BUILD_DIR:-$root/build}
out=${1:-$root/sample-output}
QT_QPA_PLATFORM=offscreen "$build/bin/reel-sample-road" "$out"
