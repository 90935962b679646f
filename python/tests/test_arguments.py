# SPDX-License-Identifier: MIT
"""The arguments of Scaler and resize as callers write them: sizes of any
integer type, factors where no size is given, and keywords of other
libraries refused with a message that names them and what to write."""

import numpy as np
import pytest
from conftest import random_frame

import zelmar

INTEGER_SIZES = [
    (64, 48), [64, 48], (np.int64(64), np.int32(48)), (np.uint16(64), np.int8(48)),
    np.array([64, 48]), (np.array(64), 48),
]


@pytest.mark.parametrize("size", INTEGER_SIZES, ids=repr)
def test_sizes_take_any_integer_type(size):
    scaler = zelmar.Scaler(size, size)
    assert scaler.src_size == (64, 48) and scaler.dst_size == (64, 48)
    frame = random_frame(64, 48, 3)
    assert zelmar.resize(frame, size).shape == (48, 64, 3)


@pytest.mark.parametrize("factors,dst", [
    ({"scale": 2}, (74, 46)), ({"scale": 0.5}, (19, 12)), ({"fx": 1.5, "fy": 0.25}, (56, 6)),
    ({"scale": np.float32(0.5)}, (19, 12)), ({"scale": 1e-6}, (1, 1)),
    ({"fx": 2, "fy": 3, "dst_size": (0, 0)}, (74, 69)),   # OpenCV's form
])
def test_factors_give_the_size_rounded_half_up(factors, dst):
    # 37 x 23: half of 37 is 18.5, which rounds to 19; 23 / 2 = 11.5 to 12.
    assert zelmar.Scaler((37, 23), **factors).dst_size == dst
    frame = random_frame(37, 23, 3)
    size = factors.pop("dst_size", None)
    assert np.array_equal(zelmar.resize(frame, size, **factors),
                          zelmar.Scaler((37, 23), dst)(frame))


ARGUMENT_ERRORS = [
    ({"interpolation": 2}, TypeError,
     "Scaler got an unexpected keyword argument 'interpolation' (the filter is filter=: "
     "'cubic', 'linear', 'fixed-cubic', 'bilinear' or 'nearest'); the accepted keywords are "
     "dst_size, scale, fx, fy, filter, geometry, letterbox, fill, threads, fourth_byte, alpha, "
     "order, chroma_siting, matrix"),
    ({"dsize": (32, 32)}, TypeError, "'dsize' (the size is dst_size=(width, height))"),
    ({"fliter": "cubic"}, TypeError, "unexpected keyword argument 'fliter'; the accepted"),
    ({}, TypeError, "needs dst_size=(width, height), or a factor: scale=, or fx= and fy="),
    ({"fx": 2}, TypeError, "give fx= and fy= together (fy is missing)"),
    ({"scale": 2, "fx": 2, "fy": 2}, TypeError, "give scale= or fx= and fy=, not both"),
    ({"dst_size": (32, 32), "scale": 2}, TypeError, "give dst_size or a factor"),
    ({"scale": 0}, ValueError, "scale must be a positive factor such as 0.5 or 2, not 0"),
    ({"scale": float("nan")}, ValueError, "scale must be a positive factor"),
    ({"scale": "2"}, TypeError, "scale must be a number, such as 0.5 or 2, not str"),
    ({"dst_size": (32.0, 32)}, TypeError,
     "dst_size must be a (width, height) pair of integers (int, numpy.int64 or any with "
     "__index__), not (32.0, 32); for a factor give scale= or fx= and fy="),
    ({"dst_size": (True, 32)}, TypeError, "dst_size must be a (width, height) pair"),
    ({"dst_size": "32x32"}, TypeError, "dst_size must be a (width, height) pair"),
    ({"filter": 2}, TypeError, "filter must be a str such as 'cubic', not int 2"),
    ({"dst_size": (32, 32), "threads": 2.5}, TypeError, "threads must be an integer, not float"),
    ({"scale": 4000}, ValueError, "picture size must be 1 to 32767 pixels in each direction "
     "(16 to 32767 in the engine geometry) (source 37x23, destination 148000x92000"),
]


@pytest.mark.parametrize("arguments,error,message", ARGUMENT_ERRORS)
def test_argument_errors_name_what_to_write(arguments, error, message):
    with pytest.raises(error) as raised:
        zelmar.Scaler((37, 23), **arguments)
    assert message in str(raised.value)


def test_positional_options_are_refused_with_the_keywords():
    with pytest.raises(TypeError, match="takes 1 or 2 positional arguments but 3 were given; "
                       "give the options by keyword: dst_size, scale"):
        zelmar.Scaler((37, 23), (32, 32), "cubic")


def test_resize_names_its_own_keywords():
    with pytest.raises(TypeError) as raised:
        zelmar.resize(random_frame(16, 16), (8, 8), interpolation=2)
    assert str(raised.value).startswith(
        "resize() got an unexpected keyword argument 'interpolation' (the filter is filter=")
    assert "the accepted keywords are size, scale, fx, fy, filter" in str(raised.value)


def test_limits_broken_are_named_with_the_sizes():
    with pytest.raises(ValueError) as raised:
        zelmar.Scaler((2, 2), (64, 48), geometry="engine")
    text = str(raised.value)
    assert "source 2x2, destination 64x48" in text
    assert "need a source of at least 3x3" in text
    with pytest.raises(ValueError, match=r"fit in the destination.*\(source 64x48, destination "
                       r"64x48, letterbox \(80, 20\)"):
        zelmar.Scaler((64, 48), (64, 48), letterbox=(80, 20))
