# SPDX-License-Identifier: MIT
"""Two builds of zelmar_bench in alternating rounds: medians per benchmark and
the ratio of the second build's median to the first's.

    python3 bench/compare_runs.py BASELINE_BENCH NEW_BENCH [--rounds 7]
        [--filter 'scale'] [--pin 3]

Each round runs both binaries once, in alternating order, each with one
repetition of every benchmark the filter selects, so that a machine whose
speed drifts during the run weighs on both alike. Ratios above 1 are slower.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run(binary, pattern, pin):
    # The benchmark's own table goes to standard output; the figures are read
    # from the JSON file that Google Benchmark writes beside it.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [binary, "--benchmark_out=" + out.name, "--benchmark_out_format=json",
                   "--benchmark_filter=" + pattern]
        if pin is not None:
            command = ["taskset", "-c", str(pin)] + command
        subprocess.run(command, check=True, capture_output=True)
        with open(out.name) as f:
            report = json.load(f)
    return {b["name"]: b["real_time"] for b in report["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("baseline")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--filter", default="scale")
    parser.add_argument("--pin", type=int, default=None,
                        help="run both on this CPU (taskset) for steadier single-thread times")
    args = parser.parse_args()
    times = {args.baseline: {}, args.new: {}}
    for r in range(args.rounds):
        order = [args.baseline, args.new] if r % 2 == 0 else [args.new, args.baseline]
        for binary in order:
            for name, t in run(binary, args.filter, args.pin).items():
                times[binary].setdefault(name, []).append(t)
        print(f"round {r + 1} of {args.rounds}", file=sys.stderr)
    names = [n for n in times[args.baseline] if n in times[args.new]]
    width = max(len(n) for n in names)
    print(f"{'benchmark':<{width}}  {'baseline':>10}  {'new':>10}  {'ratio':>6}")
    ratios = []
    for n in names:
        a = statistics.median(times[args.baseline][n])
        b = statistics.median(times[args.new][n])
        ratios.append(b / a)
        print(f"{n:<{width}}  {a:10.3f}  {b:10.3f}  {b / a:6.3f}")
    print(f"{len(ratios)} benchmarks, {args.rounds} rounds; median ratio "
          f"{statistics.median(ratios):.3f}, worst {max(ratios):.3f}, best {min(ratios):.3f}")


if __name__ == "__main__":
    main()
