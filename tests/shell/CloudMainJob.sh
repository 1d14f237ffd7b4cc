#!/usr/bin/env bash
# The main job as `scripts/run.sh --cloud URL` walks it: a cloud-sim program
# of its own over HTTPS (given the options after the fourth argument, such
# as --no-terms), the runner pointed at it with its certificate trusted,
# and main-job-cloud.txt. It fails unless every step held and the walk's
# last job line reads `job <id>: Ready`.
#
#   bash CloudMainJob.sh CLOUD_SIM LUMORA_APP DEVICE SHOTS [cloud-sim options]
#
# Run from tools/lumora-app, where the walk's photos are.
set -euo pipefail
[[ $# -ge 4 ]] || { echo "usage: $0 CLOUD_SIM LUMORA_APP DEVICE SHOTS [cloud-sim options]" >&2; exit 2; }
sim=$1 app=$2 device=$3 shots=$4
shift 4

# The simulator runs until its standard input ends: the coprocess's input
# closes when this script ends, however it ends.
# Bash forgets a coprocess's variables once it has ended, which may be
# before they are read: keep them at once.
coproc cloud { exec "$sim" --https --activation-code 4711 "$@"; }
cloud_out=${cloud[0]-} cloud_in=${cloud[1]-} cloud_pid=${cloud_PID-}
read -r -t 60 -u "$cloud_out" listening || { echo "cloud-sim did not start" >&2; exit 1; }
read -r -t 60 -u "$cloud_out" certificate || { echo "cloud-sim gave no certificate" >&2; exit 1; }
url=${listening##* }
pem=${certificate#certificate: }
echo "cloud service: $url ($*)"

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$app" --device "$device" --cloud "$url" --ca-file "$pem" --set EMAIL=main.job@example.com --set CODE=4711 \
    --script main-job-cloud.txt --shots "$shots" | tee "$out" || status=$?
exec {cloud_in}>&-
wait "$cloud_pid" 2>/dev/null || true

last_job=$(grep -E '^job [^ ]+: ' "$out" | tail -n 1 || true)
if [[ $status -ne 0 ]]; then
    echo "the walk failed (status $status)" >&2
    exit 1
fi
if [[ ! $last_job =~ ^job\ [^\ ]+:\ Ready$ ]]; then
    echo "the job did not reach Ready: ${last_job:-no job line}" >&2
    exit 1
fi
