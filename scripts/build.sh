#!/usr/bin/env bash
# scripts/build.sh DIR [cmake options...]: configure (once) and build into DIR.
# LUMORA_BUILD_TARGET names the targets to build (default: every target).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
# shellcheck disable=SC2086 # one word per target
cmake --build "$dir" -j "$(nproc)" ${LUMORA_BUILD_TARGET:+--target $LUMORA_BUILD_TARGET}
