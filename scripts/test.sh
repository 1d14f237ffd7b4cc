#!/usr/bin/env bash
# Installs what is missing, checks the formatting (scripts/format-check.sh),
# builds, and runs every test: all suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threading suites
# under ThreadSanitizer in a second build; then compiles every target of the
# optimised build (benchmarks included, not run), whose -O2 warnings the
# other builds do not show, and walks the runner's scripts there on one
# device profile; last, a short run of every fuzz target (scripts/fuzz.sh).
#
# Its cost is watched (docs/ci-cost.md): every build
# compiles each target's files in unity batches (cmake/LumoraTargets.cmake);
# the sanitizer builds build only what the tests need, with line tables
# only (-g1: enough for symbolised reports); the AddressSanitizer build
# compiles at -O0, since UndefinedBehaviorSanitizer's checks make the
# optimiser the largest part of its compile time while the tests spend their
# time waiting on peers and processes rather than in the code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=$(nproc)

# First, as it takes seconds: a file clang-format would change fails CI.
echo "== format: clang-format 14 over the tracked C++ files"
bash scripts/format-check.sh

# Every test gets its own fresh data root from the test main; keep the
# temporary files of this run together and remove them afterwards.
export TMPDIR=$(mktemp -d /tmp/lumora-tests.XXXXXX)
# Peers that drop their privileges (Dovecot's mail user is nobody under
# root) must reach their own folders inside it.
chmod 0755 "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT

echo "== build: address,undefined"
LUMORA_BUILD_TARGET=all_tests bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" -DLUMORA_SANITIZE=address,undefined -DLUMORA_BUILD_BENCH=OFF
echo "== tests: address,undefined"
# Each test carries its sanitizer options and suppressions (its ctest
# ENVIRONMENT), as it does when a person runs a suite by hand.
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300 -E '^lumora_app_'
# The runner's walks go on as soon as the application is idle, so they keep
# a core busy most of the time; they still wait on the browser and the
# peers now and then, so a few more run at once than there are cores.
walk_jobs=$((jobs + jobs / 2 > 3 ? jobs + jobs / 2 : 3))
# Every walk runs once per device profile: phone480 and the tablet here,
# phone568 in the optimised build below, where a person meets the
# application and a walk that races its screen shows first
# (scripts/stress.sh walks every profile in both builds).
ctest --test-dir build/asan --output-on-failure -j "$walk_jobs" --timeout 300 -R '^lumora_app_' -E '_phone568$'

echo "== build: thread"
LUMORA_BUILD_TARGET=all_tests bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DLUMORA_SANITIZE=thread -DLUMORA_ONLY_THREADING=ON -DLUMORA_BUILD_BENCH=OFF
echo "== tests: thread (suites labelled threading)"
# ThreadSanitizer cannot map its shadow memory under the high address-space
# randomisation of recent kernels; run the suites without randomisation.
setarch "$(uname -m)" -R ctest --test-dir build/tsan -L threading --output-on-failure -j "$jobs" --timeout 300

echo "== build: optimised (every target, benchmarks included)"
# The optimised build's own flags less the debug information, which changes
# no warning and is not needed for a build that only has to compile.
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
echo "== walks: optimised (phone568)"
ctest --test-dir build/release --output-on-failure -j "$walk_jobs" --timeout 300 -R '^lumora_app_.*_phone568$'

echo "== fuzz: every target for a short time (label fuzz)"
bash scripts/fuzz.sh
