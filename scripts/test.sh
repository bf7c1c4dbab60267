#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#
# Every test carries a CTest label: unit (the default), dvd (programs that
# author whole DVDs with dvdauthor: the jobs, the VIDEO_TS builds, the menu
# discs, burning and the authoring tools), and in the sanitizer tree
# build-fuzz/ fuzz and sanitize (scripts/fuzz.sh). The quick loop while
# working leaves out the whole-DVD runs and the sanitizer tree:
#   REEL_BUILD_DIR=$PWD/build bash scripts/build.sh
#   cd build && QT_QPA_PLATFORM=offscreen ctest -L unit -j "$(nproc)"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
# The parsers that read what the network sends, under libFuzzer for a bounded
# time, and the tests of the readers of outside files, both under
# AddressSanitizer and UndefinedBehaviorSanitizer.
bash "$root/scripts/fuzz.sh" "${REEL_FUZZ_SECONDS:-30}"
build=${REEL_BUILD_DIR:-$root/build}
cd "$build"
# Twice as many tests as cores: most of a test's time is spent waiting (for
# a window, a timer, a tool), and the suite holds with every core busy
# beside it; the cases that judge pace run alone (RUN_SERIAL).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(( 2 * $(nproc) ))" --timeout 600
