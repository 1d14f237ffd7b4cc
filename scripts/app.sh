#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application on the
# headless screen layer with the cloud-service simulator, served to a
# browser on 127.0.0.1 (port 8080 unless LUMORA_APP_PORT says otherwise).
# The runner prints the address to open; commands typed here work too.
# Further arguments go to the runner (--device tablet, --shots DIR, ...).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target lumora-app
exec build/tools/lumora-app/lumora-app --serve "${LUMORA_APP_PORT:-8080}" "$@"
