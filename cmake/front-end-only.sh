#!/bin/sh
# cmake/front-end-only.sh COMPILE-COMMAND...: a compiler launcher that runs
# the compile through the compiler's front end only (-fsyntax-only: every
# error and front-end warning, no code generated), then leaves an empty file
# where the command writes its object, so that the build takes the step as
# done. Used for the test files of a build that runs no suite
# (LUMORA_TESTS_CHECK_ONLY).
set -e
out=
prev=
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    prev=$arg
done
"$@" -fsyntax-only
[ -z "$out" ] || : >"$out"
