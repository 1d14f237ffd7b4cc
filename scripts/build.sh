#!/usr/bin/env bash
# scripts/build.sh DIR [cmake options...]: configure (once) and build into DIR.
# LUMORA_BUILD_TARGET names the targets to build (default: every target).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
# The compilers' heaps in transparent huge pages (glibc's malloc asks the
# kernel for them with madvise, which is all that the kernel's default
# setting grants): a compile of a test batch touches a gigabyte or two of
# fresh memory, and on a virtual machine whose page faults and TLB misses are
# dear, 2 MiB pages cut clang's page faults fivefold and its user time by a
# fifth (docs/ci-cost.md). GCC keeps most of its memory in its own mappings,
# which this leaves as they are.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1
# shellcheck disable=SC2086 # one word per target
cmake --build "$dir" -j "$(nproc)" ${LUMORA_BUILD_TARGET:+--target $LUMORA_BUILD_TARGET}
