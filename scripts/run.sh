#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system's main job on the
# application's screens: tools/lumora-app walks a fresh install through
# sign-up, the enterprise server (its certificate trusted), two photos, the
# office printer with 2 copies in black and white, Print, the job list and
# the job's details until it is ready; its last line is `job <id>: Ready`.
# Options:
#   [--cloud URL] [--ca-file PATH] [--activation-code CODE] [--email ADDRESS]
# With --cloud the walk prints to the first nearby printer of that service
# (accepting its terms when it has any) and has no enterprise step; without
# --activation-code the code that service mailed is asked for on the
# terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: bash scripts/run.sh [--cloud URL] [--ca-file PATH] [--activation-code CODE] [--email ADDRESS]" >&2
    exit 2
}

runner_args=()
email=main.job@example.com
code=
cloud=
while [[ $# -gt 0 ]]; do
    case "$1" in
        --cloud) [[ $# -ge 2 ]] || usage; cloud=$2; runner_args+=(--cloud "$2"); shift 2 ;;
        --ca-file) [[ $# -ge 2 ]] || usage; runner_args+=(--ca-file "$(realpath "$2")"); shift 2 ;;
        --activation-code) [[ $# -ge 2 ]] || usage; code=$2; shift 2 ;;
        --email) [[ $# -ge 2 ]] || usage; email=$2; shift 2 ;;
        *) echo "run.sh: unknown option $1" >&2; usage ;;
    esac
done

cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lumora-app

if [[ -z $cloud ]]; then
    # The built-in simulator mails the first account of each server this code.
    script=main-job.txt
    runner_args+=(--enterprise)
    code=${code:-code-tag-1}
else
    script=main-job-cloud.txt
fi
values=(--set "EMAIL=$email")
[[ -n $code ]] && values+=(--set "CODE=$code")

# The scripts name their photos relative to the runner's folder.
cd tools/lumora-app
exec "$top/build/tools/lumora-app/lumora-app" "${runner_args[@]}" "${values[@]}" --script "$script"
