#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Write a short test video (moving colour bars) for scale_video.py.

    make_test_video.py OUTPUT [--size WxH] [--frames N]
"""

import argparse

import cv2
import numpy as np


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="a .avi file (Motion JPEG)")
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--frames", type=int, default=25)
    args = parser.parse_args()
    width, height = (int(side) for side in args.size.split("x"))

    writer = cv2.VideoWriter(args.output, cv2.VideoWriter_fourcc(*"MJPG"), 25, (width, height))
    bars = np.array([[255, 255, 255], [0, 255, 255], [255, 255, 0], [0, 255, 0],
                     [255, 0, 255], [0, 0, 255], [255, 0, 0], [0, 0, 0]], np.uint8)
    columns = bars[np.arange(width) * len(bars) // width]
    for frame_number in range(args.frames):
        frame = np.repeat(np.roll(columns, frame_number * 4, axis=0)[None], height, axis=0)
        writer.write(np.ascontiguousarray(frame))
    writer.release()


if __name__ == "__main__":
    main()
