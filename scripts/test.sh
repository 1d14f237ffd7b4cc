#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: all suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threading suites
# under ThreadSanitizer in a second build, then a short run of every fuzz
# target (scripts/fuzz.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=$(nproc)

# Every test gets its own fresh data root from the test main; keep the
# temporary files of this run together and remove them afterwards.
export TMPDIR=$(mktemp -d /tmp/lumora-tests.XXXXXX)
trap 'rm -rf "$TMPDIR"' EXIT

echo "== build: address,undefined"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DLUMORA_SANITIZE=address,undefined
echo "== tests: address,undefined"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300

echo "== build: thread"
bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DLUMORA_SANITIZE=thread -DLUMORA_ONLY_THREADING=ON -DLUMORA_BUILD_BENCH=OFF
echo "== tests: thread (suites labelled threading)"
# ThreadSanitizer cannot map its shadow memory under the high address-space
# randomisation of recent kernels; run the suites without randomisation.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/tsan.supp" \
  setarch "$(uname -m)" -R ctest --test-dir build/tsan -L threading --output-on-failure -j "$jobs" --timeout 300

echo "== fuzz: every target for a short time (label fuzz)"
bash scripts/fuzz.sh
