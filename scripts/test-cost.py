#!/usr/bin/env python3
"""scripts/test-cost.py BUILD_DIR [-j N] [-R REGEX] [-E REGEX] [-L LABEL] [-o CSV]: what each test costs.

Runs the ctest tests of BUILD_DIR that match (as ctest's -R, -E and -L
would pick them), N at a time, each with its own environment, folder and
time-out, and reports each test's CPU time, user and system apart, with
its wall time, peak memory, page faults and context switches. Every
process a test starts counts, the ones it leaves behind included: each test
runs under a reaper of its own (PR_SET_CHILD_SUBREAPER) that waits for all
of them. What is still running 10 s after the test's own program ended
(a browser or a server it did not end, a process stopped with SIGSTOP) is
counted, killed and reaped, so that it costs nothing more and holds no
later test up; each such test says how many it left, and the sums name
them. Prints the tests by CPU, costliest first, and the sums; -o also
writes one CSV row a test. See docs/ci-cost.md.

    test-cost.py --self-test    leave processes behind (one running, one
                                stopped with a child of its own) under the
                                reaper and fail unless it counts and ends each
"""
import argparse
import concurrent.futures
import csv
import ctypes
import json
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

FIELDS = ["name", "status", "wall", "user", "sys", "maxrss_mb", "minflt", "majflt", "nvcsw", "nivcsw", "leftover"]
# How long what a test leaves behind gets to end on its own.
GRACE = 10


def descendants(root):
    """The living processes below root, by the parents /proc names."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name may hold spaces and parentheses: the fields follow its last one.
        state, ppid = stat[stat.rindex(")") + 2:].split()[:2]
        if state != "Z":
            children.setdefault(int(ppid), []).append(int(entry))
    found, below = [], [root]
    while below:
        for child in children.get(below.pop(), []):
            found.append(child)
            below.append(child)
    return found


def end_leftovers():
    """Kills what still runs below this reaper, stopped or not, and reaps it; answers how many there were."""
    ended = set()
    for _ in range(5):
        left = [pid for pid in descendants(os.getpid()) if pid not in ended]
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
                ended.add(pid)
            except ProcessLookupError:
                pass
        # Each one killed comes back to this reaper, whoever started it.
        deadline = time.monotonic() + GRACE
        while time.monotonic() < deadline:
            try:
                if os.waitpid(-1, os.WNOHANG)[0] == 0:
                    time.sleep(0.05)
            except ChildProcessError:
                break
    return len(ended)


def reap(fd, grace, argv):
    """Runs argv as a reaper of all its descendants; writes their usage as JSON to fd."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    out = os.fdopen(fd, "w")
    start = time.monotonic()
    child = subprocess.Popen(argv, pass_fds=())
    status = None
    deadline = None
    leftover = 0
    while True:
        try:
            pid, wstatus = os.waitpid(-1, 0 if deadline is None else os.WNOHANG)
        except ChildProcessError:
            break
        if pid == child.pid:
            status = os.waitstatus_to_exitcode(wstatus)
            # What the test left behind gets a while to end on its own.
            deadline = time.monotonic() + grace
        elif pid == 0:
            if time.monotonic() > deadline:
                leftover = end_leftovers()
                break
            time.sleep(0.05)
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    json.dump({"status": status, "wall": time.monotonic() - start, "user": usage.ru_utime,
               "sys": usage.ru_stime, "maxrss_mb": usage.ru_maxrss / 1024.0, "minflt": usage.ru_minflt,
               "majflt": usage.ru_majflt, "nvcsw": usage.ru_nvcsw, "nivcsw": usage.ru_nivcsw,
               "leftover": leftover}, out)
    out.close()
    return 0


def tests_of(build_dir):
    text = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"], check=True,
                          capture_output=True, text=True).stdout
    for test in json.loads(text)["tests"]:
        # A test whose program this build folder has not built has no command.
        if "command" not in test:
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        yield {"name": test["name"], "command": test["command"], "env": props.get("ENVIRONMENT", []),
               "cwd": props.get("WORKING_DIRECTORY"), "labels": props.get("LABELS", []),
               "timeout": float(props.get("TIMEOUT", 1500))}


def run_one(test, timeout, grace=GRACE):
    env = dict(os.environ)
    for pair in test["env"]:
        name, _, value = pair.partition("=")
        env[name] = value
    read, write = os.pipe()
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--reap", str(write), str(grace)] +
                            test["command"],
                            cwd=test["cwd"], env=env, pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write)
    try:
        proc.wait(timeout=min(timeout, test["timeout"]) + 15)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    with os.fdopen(read) as result:
        text = result.read()
    row = json.loads(text) if text else {"status": "timeout"}
    row["name"] = test["name"]
    return row


def self_test():
    """Leaves processes behind under the reaper: each must be counted and gone."""
    cases = [
        # A server the test did not end.
        ("one left running", "sleep 600 & echo $! > pids", 1),
        # A browser stopped with SIGSTOP, with a process of its own.
        ("one left stopped, with a child",
         "sh -c 'sleep 600 & wait' & p=$!; until pgrep -P $p > kids; do sleep 0.05; done;"
         " kill -STOP $p; echo $p $(cat kids) > pids", 2),
        ("nothing left", "echo > pids", 0),
    ]
    ok = True
    for name, script, left in cases:
        with tempfile.TemporaryDirectory() as folder:
            test = {"name": name, "command": ["sh", "-c", script], "env": [], "cwd": folder, "timeout": 60}
            row = run_one(test, 60, grace=1)
            with open(os.path.join(folder, "pids")) as f:
                pids = [int(p) for p in f.read().split()]
        alive = []
        for pid in pids:
            try:
                os.kill(pid, 0)
                alive.append(pid)
            except ProcessLookupError:
                pass
        if row.get("status") != 0 or row.get("leftover") != left or alive:
            print(f"self-test: {name}: {row.get('leftover')} left counted, {left} meant; still running: {alive}")
            ok = False
    return ok


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--reap":
        return reap(int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:])
    if sys.argv[1:] == ["--self-test"]:
        ok = self_test()
        print("test-cost self-test: " + ("every process left behind counted and ended" if ok else "FAILED"))
        return 0 if ok else 1
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("-j", type=int, default=1)
    parser.add_argument("-R")
    parser.add_argument("-E")
    parser.add_argument("-L")
    parser.add_argument("-o")
    parser.add_argument("--timeout", type=float, default=300)
    args = parser.parse_args()
    chosen = [t for t in tests_of(args.build_dir)
              if (not args.R or re.search(args.R, t["name"])) and not (args.E and re.search(args.E, t["name"]))
              and (not args.L or any(re.search(args.L, label) for label in t["labels"]))]
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        for row in pool.map(lambda t: run_one(t, args.timeout), chosen):
            rows.append(row)
            left = f", left {row['leftover']} running (killed)" if row.get("leftover") else ""
            print(f"{row['name']:50s} {row.get('status')!s:>4} {row.get('user', 0):8.1f} u "
                  f"{row.get('sys', 0):7.1f} s {row.get('wall', 0):7.1f} wall{left}", file=sys.stderr, flush=True)
    rows.sort(key=lambda r: -(r.get("user", 0) + r.get("sys", 0)))
    print(f"{'test':50s} {'rc':>4} {'user':>8} {'sys':>7} {'wall':>7} {'rss MB':>7} {'minflt':>9}")
    for r in rows:
        print(f"{r['name']:50s} {r.get('status')!s:>4} {r.get('user', 0):8.1f} {r.get('sys', 0):7.1f} "
              f"{r.get('wall', 0):7.1f} {r.get('maxrss_mb', 0):7.0f} {r.get('minflt', 0):9d}")
    total = {k: sum(r.get(k, 0) for r in rows) for k in ("user", "sys", "wall", "minflt")}
    failed = [r["name"] for r in rows if r.get("status") != 0]
    leaving = [f"{r['name']} ({r['leftover']})" for r in rows if r.get("leftover")]
    print(f"{len(rows)} tests: {total['user']:.0f} s user, {total['sys']:.0f} s sys, "
          f"{total['wall']:.0f} s of test wall time, {total['minflt']} page faults; failed: {failed or 'none'}")
    print(f"processes left running {GRACE} s after their test and killed: "
          f"{sum(r.get('leftover', 0) for r in rows)}, by {', '.join(leaving) or 'no test'}")
    if args.o:
        with open(args.o, "w", newline="") as out:
            writer = csv.DictWriter(out, fieldnames=FIELDS, extrasaction="ignore")
            writer.writeheader()
            writer.writerows(rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
