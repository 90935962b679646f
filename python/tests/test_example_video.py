# SPDX-License-Identifier: MIT
"""examples/python/scale_video.py scales a video made with cv2.VideoWriter."""

import os
import pathlib
import subprocess
import sys

import cv2

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


def run(*args):
    return subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=120)


def test_every_frame_is_scaled_and_written(tmp_path):
    source = tmp_path / "bars.avi"
    assert run(EXAMPLES / "make_test_video.py", source, "--size", "160x120",
               "--frames", "12").returncode == 0
    for output in (tmp_path / "big.avi", tmp_path / "big.mp4"):
        done = run(EXAMPLES / "scale_video.py", source, output, "--size", "320x180",
                   "--filter", "linear")
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip() == "12 frames 160x120 -> 320x180"
        capture = cv2.VideoCapture(str(output))
        frames = []
        while True:
            ok, frame = capture.read()
            if not ok:
                break
            frames.append(frame)
        assert len(frames) == 12 and all(f.shape == (180, 320, 3) for f in frames)
        # The first bar (white) is still at the left after scaling and coding.
        assert frames[0][90, 5].min() > 200


def test_bad_arguments_are_refused(tmp_path):
    source = tmp_path / "bars.avi"
    run(EXAMPLES / "make_test_video.py", source, "--size", "64x48", "--frames", "2")
    refused = run(EXAMPLES / "scale_video.py", source, tmp_path / "out.avi", "--size", "40000x8")
    assert refused.returncode == 2 and "picture size must be 1 to 32767" in refused.stderr
    missing = run(EXAMPLES / "scale_video.py", tmp_path / "none.avi", tmp_path / "out.avi",
                  "--size", "64x64")
    assert missing.returncode == 1 and "cannot open the video" in missing.stderr
    assert not (tmp_path / "out.avi").exists()
