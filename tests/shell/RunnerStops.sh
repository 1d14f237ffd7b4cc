#!/usr/bin/env bash
# A walk as `scripts/run.sh` runs it, ending at a failed line: the runner
# stops there within seconds with status 1, runs and asks for nothing after
# it (no "CODE: " on the terminal), keeps the data folder it made (its log
# ending with the failure), and its last two lines say where that log is and
# which line failed with what the screen showed. The same walk without the failed line ends with
# status 0 and leaves no folder behind.
#
#   bash RunnerStops.sh LUMORA_APP
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 LUMORA_APP" >&2; exit 2; }
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/holds.txt" <<'WALK'
expect KVTermsOfUseViewController
tap "Accept"
expect == DashBoardViewController == within 30
WALK
cp "$work/holds.txt" "$work/fails.txt"
cat >>"$work/fails.txt" <<'WALK'
tap "Nowhere to be found"
type "Activation code" $CODE
tap "Settings"
WALK

failed=0
fail() {
    echo "$1" >&2
    failed=1
}

# The data folders a run makes go under TMPDIR: here, beside the walks.
walk() {
    mkdir -p "$work/$1"
    local start=$SECONDS status=0
    echo 4711 | TMPDIR=$work/$1 "$app" --device phone480 --script "$work/$1.txt" >"$work/$1.out" 2>&1 || status=$?
    echo "$status $((SECONDS - start))"
}

read -r status took < <(walk holds)
[[ $status -eq 0 ]] || fail "the walk that holds ended with status $status"
held=$(ls -d "$work"/holds/lumora-app-* 2>/dev/null || true)
[[ -z $held ]] || fail "the walk that held left its data folder: $held"

read -r status took < <(walk fails)
out=$work/fails.out
[[ $status -eq 1 ]] || fail "the failed walk ended with status $status"
((took < 60)) || fail "the failed walk took $took s to end"
grep -q 'CODE: ' "$out" && fail "a value was asked for after the failed line"
grep -qE '^> (type|tap "Settings")' "$out" && fail "a line after the failed one ran"
last=$(tail -n 1 "$out")
want='! the walk stopped at line 4, tap "Nowhere to be found"; on screen: DashBoardViewController'
[[ $last == "$want" ]] || fail "the last line reads: $last"
kept=$(tail -n 2 "$out" | head -n 1)
folder=$(ls -d "$work"/fails/lumora-app-* 2>/dev/null || true)
log=$folder/Library/Logs/Lumora.log
[[ -n $folder && $kept == "the run's data folder stays: $folder (its log: $log)" ]] ||
    fail "the line before the last reads: $kept"
grep -q 'the walk stopped at line 4' "$log" 2>/dev/null || fail "the kept log does not end with the failure: $log"

if [[ $failed -ne 0 ]]; then
    cat "$out" >&2
    exit 1
fi
