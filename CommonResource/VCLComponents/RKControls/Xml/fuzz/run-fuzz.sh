#!/usr/bin/env bash
# Builds the XML parser's fuzz target with clang, libFuzzer and
# AddressSanitizer (with UndefinedBehaviorSanitizer) in its own build folder
# and runs it for a bounded time: no crash, no hang, no leak.
#   run-fuzz.sh [seconds]      (default 120)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../../.." && pwd)
build=${REEL_XML_FUZZ_BUILD_DIR:-$root/build-xml-fuzz}
seconds=${1:-120}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREEL_XML_FUZZ=ON >/dev/null
cmake --build "$build" --target rk_xml_fuzz
corpus="$build/xml-fuzz-corpus"
mkdir -p "$corpus"
"$build/xml-fuzz/rk_xml_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/xml-fuzz/" -max_len=16384 -print_final_stats=1 "$corpus" "$here/seeds"
