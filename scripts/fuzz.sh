#!/usr/bin/env bash
# scripts/fuzz.sh [--build-only|--run-only] [--dir DIR] [SECONDS]: builds the
# libFuzzer targets of fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in DIR (default build/fuzz) and runs each for
# SECONDS (default 15) from its corpus; a crash, a sanitizer report or a
# broken property fails the run, with the input that caused it left in
# DIR/fuzz/artifacts/<target>/. Built alone, only the fuzz targets and the
# libraries they link are compiled, with line tables only (-g1: enough for
# symbolised reports) and in unity batches like every build. CI's sanitizer
# build holds the targets too (scripts/builds.sh), and CI runs them there:
# --run-only --dir build/asan. A build for the short run compiles without
# optimisation, which halves it for a few times fewer executions in its
# seconds; for a long run by hand, build optimised:
# LUMORA_FUZZ_FLAGS="-g1 -O1" (the build folder is reconfigured).
# --build-only stops after the build, --run-only runs what an earlier build
# made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
step=all
dir=build/fuzz
while (($#)); do
  case $1 in
    --build-only) step=build; shift ;;
    --run-only) step=run; shift ;;
    --dir) dir=$2; shift 2 ;;
    *) break ;;
  esac
done
seconds=${1:-15}

if [[ $step != run ]]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="${LUMORA_FUZZ_FLAGS:--g1 -O0}" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_SANITIZE=address,undefined \
    -DLUMORA_BUILD_FUZZ=ON -DLUMORA_BUILD_BENCH=OFF -DLUMORA_FUZZ_SECONDS="$seconds" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target fuzz_targets
fi
[[ $step != build ]] || exit 0
# Each target is one process on one core; three at a time keeps the wall
# time short without taking the whole machine.
ctest --test-dir "$dir" -L fuzz --output-on-failure -j 3
