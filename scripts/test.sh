#!/usr/bin/env bash
# Installs what is missing, checks the formatting (scripts/format-check.sh),
# builds, and runs every test: all suites under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the threading suites
# under ThreadSanitizer in a second build; and compiles every target of the
# optimised build (benchmarks included, not run), whose -O2 warnings the
# other builds do not show (the suites' own files through the front end
# only: that build runs none of them), and walks the runner's scripts there
# on one device profile. A short run of every fuzz target (scripts/fuzz.sh), built
# with the sanitizer build, follows its suites. The builds are those of
# scripts/builds.sh.
#
# Its cost is watched (docs/ci-cost.md): every build
# compiles each target's files in unity batches (cmake/LumoraTargets.cmake);
# the sanitizer builds build only what the tests need, with line tables
# only. The suites and the walks leave the cores idle while they wait on
# peers, the browser and the application's animations, so the builds after
# the first (ThreadSanitizer, optimised) run beside it and them at the lowest
# priority: they take the time the tests leave and give it back at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
jobs=$(nproc)
source scripts/builds.sh

# First, as it takes seconds: a file clang-format would change fails CI.
echo "== format: clang-format 14 over the tracked C++ files"
bash scripts/format-check.sh

# Every test gets its own fresh data root from the test main; keep the
# temporary files of this run together and remove them afterwards.
export TMPDIR=$(mktemp -d /tmp/lumora-tests.XXXXXX)
# Peers that drop their privileges (Dovecot's mail user is nobody under
# root) must reach their own folders inside it.
chmod 0755 "$TMPDIR"
later=$TMPDIR/later-builds
mkdir -p "$later"
later_pid=
stop_later() { [[ -z $later_pid ]] || kill -- "-$later_pid" 2>/dev/null || true; }
trap 'stop_later; rm -rf "$TMPDIR"' EXIT

# The later builds, one after another, in a process group of their own (so
# that a failed step stops them) at the lowest priority, from the start: they
# take what the sanitizer build leaves idle too (its configuration, its last
# batches and links, which keep fewer jobs going than there are cores). Each
# leaves its log and its exit status for await_build. The optimised one
# first: its walks, which wait on the browser and the peers much of the
# time, then leave their idle time to the ThreadSanitizer build, whose
# suites keep the cores busy to the end.
later_builds() {
  local name
  for name in release tsan; do
    local rc=0
    case $name in
      tsan) build_tsan ;;
      release) build_release ;;
    esac >"$later/$name.log" 2>&1 || rc=$?
    echo "$rc" >"$later/$name.status"
  done
}
set -m
(renice -n 19 "$BASHPID" >/dev/null; later_builds) &
later_pid=$!
set +m
# await_build NAME: waits for that later build and shows its log; its
# failure fails the run.
await_build() {
  while [[ ! -e "$later/$1.status" ]]; do sleep 2; done
  cat "$later/$1.log"
  if [[ $(cat "$later/$1.status") != 0 ]]; then
    echo "build $1 failed"
    exit 1
  fi
}

echo "== build: address,undefined"
build_asan

echo "== tests: address,undefined"
# Each test carries its sanitizer options and suppressions (its ctest
# ENVIRONMENT), as it does when a person runs a suite by hand.
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300 -E '^lumora_app_' -LE fuzz

echo "== fuzz: every target for a short time (label fuzz)"
bash scripts/fuzz.sh --run-only --dir build/asan
# The runner's walks go on as soon as the application is idle, so they keep
# a core busy most of the time; they still wait on the browser and the
# peers now and then, so a few more run at once than there are cores.
walk_jobs=$((jobs + jobs / 2 > 3 ? jobs + jobs / 2 : 3))
# Every walk runs once per device profile: phone480 and the tablet here,
# phone568 in the optimised build below, where a person meets the
# application and a walk that races its screen shows first
# (scripts/stress.sh walks every profile in both builds).
ctest --test-dir build/asan --output-on-failure -j "$walk_jobs" --timeout 300 -R '^lumora_app_' -E '_phone568$'

echo "== build: optimised (every target, benchmarks included)"
await_build release
echo "== walks: optimised (phone568)"
ctest --test-dir build/release --output-on-failure -j "$walk_jobs" --timeout 300 -R '^lumora_app_.*_phone568$'

echo "== build: thread"
await_build tsan
echo "== tests: thread (suites labelled threading)"
# ThreadSanitizer cannot map its shadow memory under the high address-space
# randomisation of recent kernels; run the suites without randomisation.
setarch "$(uname -m)" -R ctest --test-dir build/tsan -L threading --output-on-failure -j "$jobs" --timeout 300
