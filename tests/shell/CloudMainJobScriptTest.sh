#!/usr/bin/env bash
# CloudMainJob.sh with stand-ins for the simulator and the runner: the
# simulator ends (and the shell has reaped it) before the walk does, which
# is how a real cloud-sim can end once its input closes. The script still
# judges by the walk alone: Ready passes, anything else fails.
#
#   bash CloudMainJobScriptTest.sh CLOUD_MAIN_JOB_SH
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The simulator: its two lines and its process number, then gone once the
# runner says so (a real one stays until its input ends, which may come
# only just before the script waits for it).
cat >"$work/sim" <<'SIM'
#!/usr/bin/env bash
echo "listening on https://127.0.0.1:1"
echo "certificate: /nonexistent.pem"
echo $$ >"$STANDIN_DIR/sim.pid"
while [[ ! -e $STANDIN_DIR/walked ]]; do :; done
SIM
# The runner: has the simulator end, waits until it is gone (reaped by the
# script's shell), then tells the job's state it was given.
cat >"$work/app" <<'APP'
#!/usr/bin/env bash
while [[ ! -s $STANDIN_DIR/sim.pid ]]; do :; done
pid=$(cat "$STANDIN_DIR/sim.pid")
touch "$STANDIN_DIR/walked"
while kill -0 "$pid" 2>/dev/null; do :; done
echo "job J1: $STANDIN_STATE"
APP
chmod +x "$work/sim" "$work/app"
export STANDIN_DIR=$work

failed=0
for case in "Ready 0" "Processing 1"; do
    read -r state want <<<"$case"
    rm -f "$work/sim.pid" "$work/walked"
    got=0
    STANDIN_STATE=$state bash "$script" "$work/sim" "$work/app" phone480 "$work/shots" >"$work/out" 2>&1 || got=$?
    if [[ $got -ne $want ]]; then
        echo "job $state: exit $got, expected $want"
        cat "$work/out"
        failed=1
    fi
done
exit "$failed"
