#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system's main job: through
# the service layer's facade, sign up, activate with the mailed code,
# synchronise, search nearby, print the bundled sample PDF and photo, and
# follow the job until it is ready. Arguments go to the program:
#   [--cloud URL] [--activation-code CODE] [--ca-file PATH] [--email ADDRESS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lumora-main
exec build/tools/lumora-main/lumora-main "$@"
