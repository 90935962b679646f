# SPDX-License-Identifier: MIT
"""A child of fork() scales with the scalers it inherits, even when another
thread of the parent was inside a call on the same scaler at the fork."""

import os
import signal
import threading
import time

import numpy as np
import pytest
from conftest import random_frame

import zelmar

CHILDREN = 20
# What a child may take for one frame on a busy machine before it counts as
# stuck, and what the whole run of children may take.
CHILD_SECONDS = 10
ALL_SECONDS = 60


def wait_for_children(pids):
    """Exit codes by pid; children still running at the deadline are killed
    and reported as None."""
    codes = {}
    deadline = time.monotonic() + ALL_SECONDS
    while len(codes) < len(pids) and time.monotonic() < deadline:
        for pid in pids:
            if pid not in codes:
                done, status = os.waitpid(pid, os.WNOHANG)
                if done:
                    codes[pid] = os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    for pid in pids:
        if pid not in codes:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            codes[pid] = None
    return codes


@pytest.mark.parametrize("threads,channels", [(0, 4), (3, 3)])
def test_children_forked_while_a_thread_scales_make_their_frames(threads, channels):
    scaler = zelmar.Scaler((640, 480), (1280, 960), threads=threads)
    frame = random_frame(640, 480, channels)
    expected = scaler(frame)
    stop = threading.Event()
    calls = []

    def busy():
        out = np.empty_like(expected)
        while not stop.is_set():
            scaler(frame, out=out)
            calls.append(1)

    thread = threading.Thread(target=busy)
    thread.start()
    pids = []
    try:
        while not calls:
            time.sleep(0.001)
        for _ in range(CHILDREN):
            pid = os.fork()
            if pid == 0:
                # The default action of SIGALRM ends a child that waits for ever.
                signal.alarm(CHILD_SECONDS)
                same = False
                try:
                    same = np.array_equal(scaler(frame), expected)
                finally:
                    os._exit(0 if same else 1)
            pids.append(pid)
            time.sleep(0.002)
    finally:
        stop.set()
        thread.join()
        codes = wait_for_children(pids)
    stuck = [pid for pid, code in codes.items() if code != 0]
    assert not stuck, (f"{len(stuck)} of {CHILDREN} children did not make their frame: "
                       f"exit codes {sorted(str(codes[pid]) for pid in stuck)}")
