#!/usr/bin/env bash
# scripts/stress.sh [ROUNDS]: the suites under load, before a submission.
#
# Builds as CI does (the AddressSanitizer and UndefinedBehaviorSanitizer
# build of the tests, the ThreadSanitizer build of the threading suites, the
# optimised build), then runs ROUNDS rounds (3 if not given). Each round:
#   - every suite but the runner's walks, at twice as many at once as there
#     are cores, while as many busy loops as there are cores compete for them;
#   - the threading suites under ThreadSanitizer, under the same load;
#   - the runner's walks in the optimised build and in the sanitizer build.
# A test's result must not depend on the machine's speed, on what runs
# beside it or on the order: whatever failed even once is listed at the end,
# and the script then exits non-zero. Not run by CI (it takes a while); run
# it before each submission.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
rounds=${1:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: bash scripts/stress.sh [ROUNDS]" >&2; exit 2; }

set -e
bash scripts/setup.sh
cores=$(nproc)
source scripts/builds.sh
build_asan
build_tsan
build_release
set +e

work=$(mktemp -d /tmp/lumora-stress.XXXXXX)
chmod 0755 "$work"
load_pids=()
stop_load() {
    ((${#load_pids[@]})) && kill "${load_pids[@]}" 2>/dev/null
    wait "${load_pids[@]}" 2>/dev/null
    load_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

# One busy loop per core, at normal priority, for as long as the suites run.
start_load() {
    for ((i = 0; i < cores; i++)); do
        bash -c 'while :; do :; done' &
        load_pids+=($!)
    done
}

failed=()
# run NAME COMMAND...: one ctest run (COMMAND ends in ctest's arguments)
# with a fresh TMPDIR; the names of the tests that failed go to the list.
run() {
    local name=$1; shift
    local log="$work/$name.log"
    export TMPDIR="$work/tmp-$name"
    rm -rf "$TMPDIR"; mkdir -p "$TMPDIR"; chmod 0755 "$TMPDIR"
    echo "   $name: $*"
    "$@" --timeout 300 --output-on-failure >"$log" 2>&1
    local rc=$?
    # ctest's summary lists each failed test as "  <n> - <name> (<why>)".
    mapfile -t bad < <(sed -n '/tests failed out of/,$p' "$log" | sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p')
    if ((rc != 0)) && ((${#bad[@]} == 0)); then bad=("$name (ctest exit $rc)"); fi
    for t in "${bad[@]}"; do
        failed+=("round $round: $t [$name]")
        cp "$log" "$top/build/stress-$round-$name.log" 2>/dev/null
    done
    tail -n 3 "$log" | sed 's/^/      /'
}

walk_jobs=$((cores + cores / 2 > 3 ? cores + cores / 2 : 3))
for ((round = 1; round <= rounds; round++)); do
    echo "== stress round $round of $rounds"
    start_load
    run suites ctest --test-dir build/asan -j $((2 * cores)) -E '^lumora_app_' -LE fuzz
    # ThreadSanitizer needs the address space without randomisation, as in CI.
    run threading setarch "$(uname -m)" -R ctest --test-dir build/tsan -L threading -j $((2 * cores))
    stop_load
    run walks-optimised ctest --test-dir build/release -j "$walk_jobs" -R '^lumora_app_'
    run walks-sanitizer ctest --test-dir build/asan -j "$walk_jobs" -R '^lumora_app_'
done

echo "== stress: $rounds round(s) run"
if ((${#failed[@]})); then
    echo "failed at least once:"
    printf '  %s\n' "${failed[@]}"
    echo "(logs: build/stress-<round>-<run>.log)"
    exit 1
fi
echo "no test failed"
