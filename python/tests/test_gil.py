# SPDX-License-Identifier: MIT
"""The GIL is released while a frame is scaled: two Python threads, each with
its own scaler, scale at the same time."""

import os
import threading
import time

import pytest
from conftest import random_frame

import zelmar

FRAMES = 12


def scale_frames(scaler, frame, out):
    for _ in range(FRAMES):
        scaler(frame, out=out)


@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="needs two cores")
def test_two_threads_take_clearly_less_than_the_sum_of_their_times():
    # Frames of some milliseconds each, so that a thread's work dwarfs the
    # cost of starting threads; on a busy machine one of three tries suffices.
    work = []
    for seed in (1, 2):
        scaler = zelmar.Scaler((1920, 1080), (3840, 2160))
        frame = random_frame(1920, 1080, seed=seed)
        work.append((scaler, frame, scaler(frame)))

    ratios = []
    for _ in range(3):
        alone = 0.0
        for job in work:
            start = time.perf_counter()
            scale_frames(*job)
            alone += time.perf_counter() - start
        threads = [threading.Thread(target=scale_frames, args=job) for job in work]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        together = time.perf_counter() - start
        ratios.append(together / alone)
        if ratios[-1] < 0.8:
            return
    raise AssertionError(f"two threads took {min(ratios):.2f} of the sum of their times at best "
                         f"(tries: {', '.join(f'{r:.2f}' for r in ratios)})")
