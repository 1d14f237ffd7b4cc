#!/usr/bin/env python3
"""scripts/build-cost.py BUILD_DIR [N]: where a build's time went.

Sums the job times of BUILD_DIR/.ninja_log (the last run of each output) by
target, and by kind: the system's code, the tests (files under tests/) and
links. Job times are wall times of each compiler or linker run; at a
parallelism no higher than the free cores they stand for CPU time, and in
proportion they do so on a loaded machine too. Prints the N (default 25)
costliest targets. See docs/ci-cost.md.
"""
import collections
import re
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    top = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    last = {}
    with open(sys.argv[1].rstrip("/") + "/.ninja_log") as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            last[output] = (int(end) - int(start)) / 1000.0
    by_target = collections.Counter()
    jobs = collections.Counter()
    by_kind = collections.Counter()
    for output, seconds in last.items():
        match = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
        compiled = output.endswith((".o", ".gch", ".pch"))
        target = match.group(1) if match else "link " + output.rsplit("/", 1)[-1]
        by_target[target] += seconds
        jobs[target] += 1
        if not compiled:
            by_kind["link"] += seconds
        elif output.startswith("tests/") or "/tests/" in output:
            by_kind["tests"] += seconds
        else:
            by_kind["code"] += seconds
    total = sum(by_kind.values())
    print(f"{total:8.0f} s in {len(last)} jobs")
    for kind, seconds in by_kind.most_common():
        print(f"{seconds:8.0f} s  {100 * seconds / total:5.1f} %  {kind}")
    print()
    for target, seconds in by_target.most_common(top):
        print(f"{seconds:8.1f} s  {jobs[target]:4d} jobs  {target}")


if __name__ == "__main__":
    main()
