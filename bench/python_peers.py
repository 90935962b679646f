#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""ms per frame of the Python module beside cv2.resize and PIL.Image.resize.

Run by `make bench-python` (PYTHONPATH at the build's python folder). Every
library scales the same random 4-channel uint8 frame (and, in the formats
table, the same 3-channel and grey ones); single-threaded
figures set cv2.setNumThreads(0), threaded ones give zelmar `threads` equal
to the core count up to 8 and OpenCV its default. Each round times every
entry in turn, a batch of frames each, and the table shows the median of the
rounds, so that a busy machine's noise falls on all of them alike.

    python_peers.py [--rounds N] [--min-batch-ms MS] [--no-pin] [--formats-only]
"""

import argparse
import os
import statistics
import time

import cv2
import numpy as np
from PIL import Image

import zelmar

# The core the single-threaded entries run on (None: wherever the system
# puts them); --no-pin leaves them free to move off a core another process
# keeps busy.
ONE_CORE = {max(os.sched_getaffinity(0))}

PAIRS = [((1280, 720), (1920, 1080)), ((1920, 1080), (1280, 720)), ((1920, 1080), (3840, 2160))]


def per_frame_ms(run, frames):
    start = time.perf_counter()
    run(frames)
    return (time.perf_counter() - start) * 1000.0 / frames


def batch_size(run, min_batch_ms):
    once = per_frame_ms(run, 1)
    return max(1, int(min_batch_ms / max(once, 1e-3)) + 1)


class Entry:
    """One thing timed: a function of a frame count, and whether it may use
    threads (OpenCV's default pool, zelmar's workers) or runs on one core."""

    def __init__(self, name, run, threaded=False):
        self.name, self.run, self.threaded = name, run, threaded
        self.times = []

    def prepare(self, all_cores):
        # sched_setaffinity(0) pins the calling thread only: the one that runs
        # the single-threaded entries, as the C benchmarks pin theirs.
        os.sched_setaffinity(0, all_cores if self.threaded else ONE_CORE or all_cores)
        cv2.setNumThreads(-1 if self.threaded else 0)   # -1: OpenCV's default


def entries_for(src, dst, threads):
    frame = np.random.default_rng(1).integers(0, 256, (src[1], src[0], 4), np.uint8)
    out = np.empty((dst[1], dst[0], 4), np.uint8)
    one = zelmar.Scaler(src, dst)
    fixed = zelmar.Scaler(src, dst, filter="fixed-cubic")
    many = zelmar.Scaler(src, dst, threads=threads)
    image = Image.fromarray(frame, "RGBA")

    def loop(call):
        def run(frames):
            for _ in range(frames):
                call()
        return run

    cubic = loop(lambda: cv2.resize(frame, dst, dst=out, interpolation=cv2.INTER_CUBIC))
    area = loop(lambda: cv2.resize(frame, dst, dst=out, interpolation=cv2.INTER_AREA))
    return {
        "zelmar": Entry("zelmar", loop(lambda: one(frame, out=out))),
        "zelmar fixed-cubic": Entry("zelmar fixed-cubic", loop(lambda: fixed(frame, out=out))),
        "cv2 cubic": Entry("cv2 cubic", cubic),
        "cv2 area": Entry("cv2 area", area),
        "PIL bicubic": Entry("PIL bicubic", loop(lambda: image.resize(dst, Image.BICUBIC))),
        "zelmar xN": Entry("zelmar xN", loop(lambda: many(frame, out=out)), threaded=True),
        "cv2 cubic xN": Entry("cv2 cubic xN", cubic, threaded=True),
        "cv2 area xN": Entry("cv2 area xN", area, threaded=True),
    }


FORMAT_PAIRS = [((1920, 1080), (3840, 2160)), ((1920, 1080), (1280, 720))]
CHANNELS = {"4-channel": (4,), "3-channel": (3,), "grey": ()}


def format_entries(src, dst, threads):
    """zelmar on 4-channel, 3-channel and grey frames, each in its own
    format, beside cv2.resize INTER_CUBIC on the same 3-channel and grey
    frames; one thread and with threads."""
    rng = np.random.default_rng(3)
    entries = {}

    def loop(call):
        def run(frames):
            for _ in range(frames):
                call()
        return run

    for kind, tail in CHANNELS.items():
        frame = rng.integers(0, 256, (src[1], src[0]) + tail, np.uint8)
        out = np.empty((dst[1], dst[0]) + tail, np.uint8)
        one = zelmar.Scaler(src, dst)
        many = zelmar.Scaler(src, dst, threads=threads)
        one(frame, out=out)   # makes the C scaler of the kind
        many(frame, out=out)
        entries[f"zelmar {kind}"] = Entry(f"zelmar {kind}",
                                          loop(lambda f=frame, o=out, s=one: s(f, out=o)))
        entries[f"zelmar {kind} xN"] = Entry(
            f"zelmar {kind} xN", loop(lambda f=frame, o=out, s=many: s(f, out=o)), threaded=True)
        if kind != "4-channel":
            cubic = loop(lambda f=frame, o=out: cv2.resize(f, dst, dst=o,
                                                           interpolation=cv2.INTER_CUBIC))
            entries[f"cv2 {kind}"] = Entry(f"cv2 {kind}", cubic)
            entries[f"cv2 {kind} xN"] = Entry(f"cv2 {kind} xN", cubic, threaded=True)
    return entries


def print_formats(rounds, min_batch_ms, threads):
    rows = []
    for src, dst in FORMAT_PAIRS:
        t = measure(format_entries(src, dst, threads), rounds, min_batch_ms)
        pair = f"{src[0]}x{src[1]} -> {dst[0]}x{dst[1]}"
        for suffix, label in (("", "1 thread"), (" xN", f"x{threads} / cv2 default")):
            rows.append([pair, label, f"{t['zelmar 4-channel' + suffix]:.2f}",
                         f"{t['zelmar 3-channel' + suffix]:.2f}",
                         f"{t['cv2 3-channel' + suffix]:.2f}",
                         f"{t['cv2 3-channel' + suffix] / t['zelmar 3-channel' + suffix]:.1f}x",
                         f"{t['zelmar grey' + suffix]:.2f}", f"{t['cv2 grey' + suffix]:.2f}",
                         f"{t['cv2 grey' + suffix] / t['zelmar grey' + suffix]:.1f}x"])
    print(f"\nFormats: each kind of frame in its own format (3 bytes and 1 byte a pixel, no "
          f"4-channel copy), zelmar cubic beside cv2.resize INTER_CUBIC; ms per frame:")
    print_table(rows, ["pair", "threads", "zelmar 4-ch", "zelmar 3-ch", "cv2 3-ch",
                       "cv2 / zelmar", "zelmar grey", "cv2 grey", "cv2 / zelmar"])


def measure(entries, rounds, min_batch_ms):
    """Median ms per frame of each entry; every round takes them all in turn,
    starting one further along each time."""
    all_cores = os.sched_getaffinity(0)
    order = list(entries.values())
    batches = {}
    for entry in order:
        entry.prepare(all_cores)
        batches[entry.name] = batch_size(entry.run, min_batch_ms)
    for r in range(rounds):
        for entry in order[r % len(order):] + order[:r % len(order)]:
            entry.prepare(all_cores)
            entry.times.append(per_frame_ms(entry.run, batches[entry.name]))
    os.sched_setaffinity(0, all_cores)
    cv2.setNumThreads(-1)
    return {name: statistics.median(entry.times) for name, entry in entries.items()}


def python_and_c_ms(src, dst, rounds, frames=20):
    """One thread: ms per frame of scaler(frame, out=out) from a Python loop
    and of the same frames looped inside the extension, alternating."""
    frame = np.random.default_rng(2).integers(0, 256, (src[1], src[0], 4), np.uint8)
    out = np.empty((dst[1], dst[0], 4), np.uint8)
    scaler = zelmar.Scaler(src, dst)
    all_cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, ONE_CORE or all_cores)
    python, c = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(frames):
            scaler(frame, out=out)
        python.append((time.perf_counter() - start) * 1000 / frames)
        start = time.perf_counter()
        scaler._scale_repeatedly(frame, out, frames)
        c.append((time.perf_counter() - start) * 1000 / frames)
    os.sched_setaffinity(0, all_cores)
    return statistics.median(python), statistics.median(c)


def call_overhead_us(rounds):
    """The cost of one Python call, on a frame so small that it is most of it."""
    scaler = zelmar.Scaler((16, 16), (16, 16), filter="nearest")
    frame = np.zeros((16, 16, 4), np.uint8)
    out = np.empty_like(frame)
    frames = 20000
    python, c = [], []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(frames):
            scaler(frame, out=out)
        python.append(time.perf_counter() - start)
        start = time.perf_counter()
        scaler._scale_repeatedly(frame, out, frames)
        c.append(time.perf_counter() - start)
    return (statistics.median(python) - statistics.median(c)) * 1e6 / frames


def print_table(rows, columns):
    widths = [max(len(str(row[i])) for row in [columns] + rows) for i in range(len(columns))]
    for row in [columns] + rows:
        print("  ".join(str(cell).rjust(width) if i else str(cell).ljust(width)
                        for i, (cell, width) in enumerate(zip(row, widths))))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--no-pin", action="store_true",
                        help="do not keep the single-threaded entries on one core")
    parser.add_argument("--min-batch-ms", type=float, default=40.0)
    parser.add_argument("--formats-only", action="store_true",
                        help="only the table of 4-channel, 3-channel and grey frames")
    args = parser.parse_args()
    global ONE_CORE
    if args.no_pin:
        ONE_CORE = None
    cores = len(os.sched_getaffinity(0))
    threads = min(cores, 8)
    cv2.setNumThreads(-1)
    print(f"zelmar {zelmar.__version__}, OpenCV {cv2.__version__} ({cv2.getNumThreads()} threads "
          f"by default), Pillow {Image.__version__}, numpy {np.__version__}; {cores} cores, "
          f"load average {os.getloadavg()[0]:.1f}")
    print(f"ms per frame, median of {args.rounds} rounds; 4-channel uint8 frames; zelmar cubic "
          f"(centred); xN: zelmar threads={threads}, OpenCV its default threads\n")
    if args.formats_only:
        print_formats(args.rounds, args.min_batch_ms, threads)
        return

    single, threaded = [], []
    for src, dst in PAIRS:
        t = measure(entries_for(src, dst, threads), args.rounds, args.min_batch_ms)
        pair = f"{src[0]}x{src[1]} -> {dst[0]}x{dst[1]}"
        single.append([pair, f"{t['zelmar']:.2f}", f"{t['cv2 cubic']:.2f}", f"{t['cv2 area']:.2f}",
                       f"{t['PIL bicubic']:.2f}", f"{t['cv2 cubic'] / t['zelmar']:.1f}x",
                       f"{t['PIL bicubic'] / t['zelmar']:.1f}x", f"{t['zelmar fixed-cubic']:.2f}",
                       f"{t['cv2 cubic'] / t['zelmar fixed-cubic']:.1f}x"])
        threaded.append([pair, f"{t['zelmar xN']:.2f}", f"{t['cv2 cubic xN']:.2f}",
                         f"{t['cv2 area xN']:.2f}", f"{t['cv2 cubic xN'] / t['zelmar xN']:.1f}x",
                         f"{t['cv2 area xN'] / t['zelmar xN']:.1f}x"])

    print(f"One thread{', on one core' if ONE_CORE else ''} (cv2.setNumThreads(0)); fixed-cubic: zelmar's 4-tap cubic, "
          "not widened when shrinking, as OpenCV's cubic:")
    print_table(single, ["pair", "zelmar", "cv2 cubic", "cv2 area", "PIL bicubic",
                         "cv2 cubic / zelmar", "PIL / zelmar", "fixed-cubic",
                         "cv2 cubic / fixed-cubic"])
    print(f"\nWith threads (zelmar threads={threads}, OpenCV {cv2.getNumThreads()}):")
    print_table(threaded, ["pair", f"zelmar x{threads}", "cv2 cubic", "cv2 area",
                           "cv2 cubic / zelmar", "cv2 area / zelmar"])

    overhead = []
    for src, dst in PAIRS[:2]:
        python, c = python_and_c_ms(src, dst, 3 * args.rounds)
        overhead.append([f"{src[0]}x{src[1]} -> {dst[0]}x{dst[1]}", f"{c:.3f}", f"{python:.3f}",
                         f"{(python - c) * 1000:+.1f} us", f"{(python - c) / c * 100:+.2f}%"])
    print("\nPython call overhead at 1280x720, one thread (C: the same frames looped inside the "
          "extension, alternating with the Python loop):")
    print_table(overhead, ["pair", "C ms", "Python ms", "difference", "of C"])
    per_call = call_overhead_us(args.rounds)
    print(f"one call on 16x16 frames costs {per_call:.2f} us more than in the C loop: "
          f"{per_call / 10 / python_and_c_ms(*PAIRS[1], 3)[1]:.3f}% of the C time of "
          f"1920x1080 -> 1280x720")
    print_formats(args.rounds, args.min_batch_ms, threads)

if __name__ == "__main__":
    main()
