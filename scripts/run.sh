#!/usr/bin/env bash
# Installs what is missing, builds, and runs the system's main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ -x build/tools/lumora-main/lumora-main ]]; then
  exec build/tools/lumora-main/lumora-main "$@"
fi
echo "The main job (a print job through the service layer, end to end) is not available yet: the service layer is still being built." >&2
exit 2
