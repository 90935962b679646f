# SPDX-License-Identifier: MIT
"""Every refused argument and frame: the exception type, the message (the
library's own where the library refuses), and nothing written."""

import numpy as np
import pytest
from conftest import random_frame
from numpy.lib.stride_tricks import as_strided

import zelmar

# zelmarDescribeError's texts for the codes these cases reach.
DESTINATION_SIZE = "picture size must be 1 to 32767 pixels in each direction"
SOURCE_SIZE = "source size must be 1 to 32767 pixels in each direction"
PICTURE_SIZE = "picture width and height must be 0 or fit in the destination"
THREADS = "thread count is out of range"
STRIDE = "stride is smaller than a row or too large"
OVERLAP = "source and destination buffers overlap"

CREATION_CASES = [
    ({"src_size": (64, 48), "dst_size": (8, 8), "geometry": "engine"}, ValueError,
     "16 to 32767 in the engine geometry"),
    ({"src_size": (64, 48), "dst_size": (40000, 16)}, ValueError, DESTINATION_SIZE),
    ({"src_size": (0, 48), "dst_size": (64, 48)}, ValueError, SOURCE_SIZE),
    ({"src_size": (2, 2), "dst_size": (64, 48), "geometry": "engine"}, ValueError, SOURCE_SIZE),
    ({"src_size": (64, 48), "dst_size": (64, 48), "threads": 65}, ValueError, THREADS),
    ({"src_size": (64, 48), "dst_size": (64, 48), "threads": -1}, ValueError, THREADS),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": (80, 20)}, ValueError, PICTURE_SIZE),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": 1e-9}, ValueError, DESTINATION_SIZE),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": -1.0}, ValueError, "positive"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": (0, 20)}, ValueError, "positive"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": "16:9"}, TypeError, "aspect"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "letterbox": True}, TypeError, "aspect"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "filter": "bicubic"}, ValueError,
     "unknown filter 'bicubic'; expected one of 'nearest', 'bilinear', 'fixed-cubic'"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "geometry": "center"}, ValueError,
     "unknown geometry 'center'"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "fourth_byte": "alpha"}, ValueError,
     "unknown fourth_byte"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "alpha": "premultiply"}, ValueError,
     "unknown alpha 'premultiply'; expected one of 'channel', 'straight', 'premultiplied'"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "alpha": "straight", "fourth_byte": "opaque"},
     ValueError, "straight or premultiplied with a fourthByte other than"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "order": "argb"}, ValueError, "unknown order"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "fill": 0x1000000}, ValueError, "0xRRGGBB"),
    ({"src_size": (64, 48), "dst_size": (64, 48), "fill": -1}, ValueError, "0xRRGGBB"),
    ({"src_size": (64,), "dst_size": (64, 48)}, TypeError, "src_size must be a (width, height)"),
    ({"src_size": (64, 48), "dst_size": (64.0, 48)}, TypeError, "dst_size must be"),
    ({"src_size": (64, 48), "dst_size": (2**31, 48)}, ValueError, "outside"),
]


@pytest.mark.parametrize("arguments,error,message", CREATION_CASES)
def test_refused_scalers(arguments, error, message):
    arguments = dict(arguments)
    src, dst = arguments.pop("src_size"), arguments.pop("dst_size")
    with pytest.raises(error) as raised:
        zelmar.Scaler(src, dst, **arguments)
    assert message in str(raised.value)


W, H = 24, 18          # the source of every frame case
DW, DH = 32, 20        # its destination


def row_stride(stride):
    raw = np.zeros(stride * H + W * 4, np.uint8)
    return as_strided(raw, shape=(H, W, 4), strides=(stride, 4, 1))


FRAME_CASES = {
    "list": ([[0] * 4] * 4, TypeError, "frame must be a numpy.ndarray of uint8, not list"),
    "float32": (np.zeros((H, W, 4), np.float32), TypeError, "dtype uint8, not float32"),
    "uint16": (np.zeros((H, W, 4), np.uint16), TypeError, "dtype uint8, not uint16"),
    "bool": (np.zeros((H, W, 4), bool), TypeError, "dtype uint8"),
    "2-d": (np.zeros((H, W * 4), np.uint8), ValueError,
            "frame has shape (18, 96); expected (18, 24, 4), (18, 24, 3), (18, 24) or "
            "(18, 24, 1) uint8 arrays, OpenCV's one-array I420 (27, 24), or a tuple of planes"),
    "3-d grey of another size": (np.zeros((H + 1, W, 1), np.uint8), ValueError,
                                 "frame has shape (19, 24, 1)"),
    "planes of other sizes": ((np.zeros((H, W), np.uint8), np.zeros((H, W // 2), np.uint8),
                               np.zeros((H // 2, W // 2), np.uint8)), ValueError,
                              "frame has planes of shapes (18, 24), (18, 12), (9, 12); expected"),
    "plane of float": ((np.zeros((H, W), np.uint8), np.zeros((9, 12, 2), np.float32)),
                       TypeError, "frame[1] must have dtype uint8, not float32"),
    "5 channels": (np.zeros((H, W, 5), np.uint8), ValueError, "frame has shape (18, 24, 5)"),
    "other size": (np.zeros((W, H, 4), np.uint8), ValueError, "frame has shape (24, 18, 4)"),
    "every other pixel": (np.zeros((H, 2 * W, 4), np.uint8)[:, ::2], ValueError,
                          "frame has strides (192, 8, 1); a 4-channel frame needs its pixels "
                          "4 bytes apart and its channels 1 byte apart, strides (row, 4, 1) with "
                          "any row stride that is a multiple of 4: pass frame.copy()"),
    "channels reversed": (np.zeros((H, W, 4), np.uint8)[..., ::-1], ValueError,
                          "strides (96, 4, -1)"),
    "mirrored": (np.zeros((H, W, 4), np.uint8)[:, ::-1], ValueError, "strides (96, -4, 1)"),
    "planar": (np.zeros((4, H, W), np.uint8).transpose(1, 2, 0), ValueError,
               "strides (24, 1, 432)"),
    "rows overlapping": (row_stride(4), ValueError, STRIDE),
    "one row repeated": (np.broadcast_to(np.zeros((1, W, 4), np.uint8), (H, W, 4)), ValueError,
                         STRIDE + " (pass frame.copy()"),
}


@pytest.mark.parametrize("case", FRAME_CASES)
def test_refused_frames_write_nothing(case):
    frame, error, message = FRAME_CASES[case]
    scaler = zelmar.Scaler((W, H), (DW, DH))
    out = np.full((DH, DW, 4), 7, np.uint8)
    with pytest.raises(error) as raised:
        scaler(frame, out=out)
    assert message in str(raised.value)
    assert (out == 7).all()


def test_refused_out_arrays_are_left_as_they_were():
    scaler = zelmar.Scaler((W, H), (DW, DH))
    frame = random_frame(W, H)
    cases = [
        (np.full((DH, DW, 4), 7, np.float64), TypeError, "out must have dtype uint8"),
        (np.full((DH, DW + 1, 4), 7, np.uint8), ValueError,
         "out has shape (20, 33, 4); expected (20, 32, 4), the 4-channel result of this frame"),
        (np.full((DH, DW, 3), 7, np.uint8), ValueError,
         "out is a 3-channel frame and frame is 4-channel; they must match"),
        (np.full((DH, DW), 7, np.uint8), ValueError,
         "out is a grey frame and frame is 4-channel; they must match"),
        (np.full((DH, 2 * DW, 4), 7, np.uint8)[:, ::2], ValueError, "out has strides"),
    ]
    for out, error, message in cases:
        before = out.copy()
        with pytest.raises(error) as raised:
            scaler(frame, out=out)
        assert message in str(raised.value)
        assert np.array_equal(out, before)

    planes = (np.full((DH, DW), 7, np.uint8),) * 3
    with pytest.raises(TypeError, match="out must be a numpy.ndarray of uint8, not tuple"):
        scaler(frame, out=planes)
    assert (planes[0] == 7).all()

    read_only = np.full((DH, DW, 4), 7, np.uint8)
    read_only.flags.writeable = False
    with pytest.raises(ValueError, match="out is read-only"):
        scaler(frame, out=read_only)


def test_overlapping_out_is_refused_for_four_and_three_channels():
    same = zelmar.Scaler((32, 32), (32, 32))
    shared = random_frame(32, 48, seed=2)
    before = shared.copy()
    for frame, out in [(shared[:32], shared[:32]),          # the same bytes
                       (shared[:32], shared[16:]),          # half of them
                       (shared[:32, :, :3], shared[16:, :, :3]),
                       (shared[:32, :, :3], shared[:32, :, 1:])]:
        with pytest.raises(ValueError) as raised:
            same(frame, out=out)
        assert str(raised.value) == OVERLAP
        assert np.array_equal(shared, before)


def test_the_scaler_works_after_a_refused_frame():
    scaler = zelmar.Scaler((W, H), (DW, DH))
    frame = random_frame(W, H)
    expected = scaler(frame)
    with pytest.raises(ValueError):
        scaler(frame[:, ::-1])
    assert np.array_equal(scaler(frame), expected)


def test_resize_refuses_what_it_cannot_scale():
    with pytest.raises(TypeError, match="numpy.ndarray, a tuple of plane arrays or a "
                       "PIL.Image.Image, not bytes"):
        zelmar.resize(b"\0" * 64, (32, 32))
    with pytest.raises(ValueError, match=r"image has shape \(16, 64, 2, 2\)"):
        zelmar.resize(np.zeros((16, 64, 2, 2), np.uint8), (32, 32))
    with pytest.raises(ValueError, match=DESTINATION_SIZE):
        zelmar.resize(random_frame(W, H), (8, 8), geometry="engine")
