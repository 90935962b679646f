#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Scale every frame of a video with zelmar and write it back.

    scale_video.py INPUT OUTPUT --size WxH [--filter NAME] [--threads N]

Frames are read with OpenCV's VideoCapture (BGR, 3 channels) and written with
its VideoWriter at the input's frame rate, in the codec of OUTPUT's extension
(.avi: Motion JPEG, .mp4: MPEG-4 Visual, "mp4v"). One Scaler serves every frame, and
the two 4-channel buffers are allocated once.
"""

import argparse
import sys

import cv2
import numpy as np

import zelmar

CODECS = {".avi": "MJPG", ".mp4": "mp4v"}


def parse_size(text):
    try:
        width, height = (int(side) for side in text.lower().split("x"))
        return width, height
    except ValueError:
        raise argparse.ArgumentTypeError(f"size must be WIDTHxHEIGHT, not {text!r}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--size", type=parse_size, required=True, help="WIDTHxHEIGHT")
    parser.add_argument("--filter", default="cubic", choices=zelmar.FILTERS)
    parser.add_argument("--threads", type=int, default=0)
    args = parser.parse_args(argv)

    extension = args.output[args.output.rfind("."):].lower()
    if extension not in CODECS:
        parser.error(f"OUTPUT must end in {' or '.join(CODECS)}")
    capture = cv2.VideoCapture(args.input)
    if not capture.isOpened():
        print(f"{args.input}: cannot open the video", file=sys.stderr)
        return 1
    source_size = (int(capture.get(cv2.CAP_PROP_FRAME_WIDTH)),
                   int(capture.get(cv2.CAP_PROP_FRAME_HEIGHT)))
    fps = capture.get(cv2.CAP_PROP_FPS) or 25.0
    try:
        scaler = zelmar.Scaler(source_size, args.size, filter=args.filter, threads=args.threads)
    except ValueError as error:
        print(f"{args.input}: {error}", file=sys.stderr)
        return 2

    writer = cv2.VideoWriter(args.output, cv2.VideoWriter_fourcc(*CODECS[extension]), fps,
                             args.size)
    if not writer.isOpened():
        print(f"{args.output}: cannot write the video", file=sys.stderr)
        return 1
    width, height = source_size
    source = np.empty((height, width, 4), np.uint8)
    scaled = np.empty((args.size[1], args.size[0], 4), np.uint8)
    frames = 0
    while True:
        ok, frame = capture.read()
        if not ok:
            break
        cv2.cvtColor(frame, cv2.COLOR_BGR2BGRA, dst=source)
        scaler(source, out=scaled)
        writer.write(cv2.cvtColor(scaled, cv2.COLOR_BGRA2BGR))
        frames += 1
    capture.release()
    writer.release()
    print(f"{frames} frames {width}x{height} -> {args.size[0]}x{args.size[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
