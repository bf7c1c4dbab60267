#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and AddressSanitizer in a tree
# of their own (build-fuzz/) and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target]     (default 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
asan=$(dirname "$(clang -print-file-name=libclang_rt.asan-x86_64.so)")
flags="-fsanitize=address,fuzzer-no-link -shared-libasan -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREEL_FUZZ=ON -DREEL_FUZZ_SECONDS="$seconds" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="-shared-libasan -Wl,-rpath,$asan" \
  -DCMAKE_EXE_LINKER_FLAGS="-shared-libasan -Wl,-rpath,$asan" >/dev/null
cmake --build "$build" --target reel_fuzz_targets -j "$(nproc)"
cd "$build"
ctest -L fuzz --output-on-failure -j "$(nproc)"
