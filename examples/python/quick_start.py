# SPDX-License-Identifier: MIT
# Scale numpy frames and a PIL image with zelmar.
import numpy as np
from PIL import Image

import zelmar

# One scaler for a stream of equally sized frames; sizes are (width, height).
scaler = zelmar.Scaler((1280, 720), (1920, 1080), filter="cubic", threads=4)
frame = np.zeros((720, 1280, 4), np.uint8)   # BGRA from OpenCV, or RGBA
big = scaler(frame)                           # a new (1080, 1920, 4) array
scaler(frame[::-1], out=big)                  # rows upside down, into the same array

# One-shot, on a PIL image: a 4:3 picture in 640x360 with grey bands.
image = Image.new("RGB", (1920, 1080), (200, 30, 30))
thumb = zelmar.resize(image, (640, 360), letterbox=4 / 3, fill=0x202020)
assert thumb.size == (640, 360) and thumb.getpixel((0, 0)) == (0x20, 0x20, 0x20)
