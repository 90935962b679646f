# SPDX-License-Identifier: MIT
"""The C API reached directly with ctypes, for comparing the module with it,
and random frames."""

import ctypes
import ctypes.util
import os
import pathlib

import numpy as np
import pytest

import zelmar

# The header's values, written out here rather than taken from the module.
C_FILTERS = {"nearest": 0, "bilinear": 1, "fixed-cubic": 2, "linear": 3, "cubic": 4}
C_GEOMETRIES = {"centred": 0, "engine": 1}
C_FOURTH_BYTES = {"channel": 0, "engine": 1, "opaque": 2}
C_ALPHAS = {"channel": 0, "straight": 1, "premultiplied": 2}
C_FORMATS = {"BGRX": 0, "BGRA": 1, "RGBX": 2, "RGBA": 3, "RGB24": 4, "BGR24": 5, "GRAY8": 6,
             "I420": 7, "YV12": 8, "I422": 9, "I444": 10, "NV12": 11, "NV21": 12}
C_SITINGS = {"left": 0, "centre": 1, "top-left": 2}
C_MATRICES = {"bt709": 0, "bt601": 1, "bt2020": 2, "bt709-full": 3, "bt601-full": 4,
              "bt2020-full": 5}


class ZelmarOptions(ctypes.Structure):
    _fields_ = [
        ("structSize", ctypes.c_uint32),
        ("filter", ctypes.c_int32),
        ("letterbox", ctypes.c_int32),
        ("aspect", ctypes.c_double),
        ("fillColour", ctypes.c_uint32),
        ("pictureWidth", ctypes.c_int32),
        ("threads", ctypes.c_int32),
        ("arithmetic", ctypes.c_int32),
        ("geometry", ctypes.c_int32),
        ("fourthByte", ctypes.c_int32),
        ("pictureHeight", ctypes.c_int32),
        ("pictureAspect", ctypes.c_double),
        ("memoryLimit", ctypes.c_uint64),
        ("alpha", ctypes.c_int32),
        ("format", ctypes.c_int32),
        ("chromaSiting", ctypes.c_int32),
        ("colourMatrix", ctypes.c_int32),
    ]


def _find_library():
    given = os.environ.get("ZELMAR_LIBRARY")
    if given:
        return given
    bundled = pathlib.Path(zelmar.__file__).parent / "libzelmar.so.0"
    if bundled.exists():
        return str(bundled)
    found = ctypes.util.find_library("zelmar")
    if not found:
        pytest.skip("libzelmar not found: set ZELMAR_LIBRARY")
    return found


class CApi:
    def __init__(self, path):
        lib = ctypes.CDLL(path)
        lib.zelmarInitOptionsOfSize.argtypes = [ctypes.POINTER(ZelmarOptions), ctypes.c_size_t]
        lib.zelmarCreate.argtypes = [ctypes.c_int32] * 4 + [
            ctypes.POINTER(ZelmarOptions), ctypes.POINTER(ctypes.c_void_p)]
        lib.zelmarCreate.restype = ctypes.c_int
        lib.zelmarScale.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ssize_t,
                                    ctypes.c_void_p, ctypes.c_ssize_t]
        lib.zelmarScale.restype = ctypes.c_int
        lib.zelmarDestroy.argtypes = [ctypes.c_void_p]
        planes = ctypes.POINTER(ctypes.c_void_p)
        strides = ctypes.POINTER(ctypes.c_ssize_t)
        lib.zelmarScalePlanes.argtypes = [ctypes.c_void_p, planes, strides, planes, strides]
        lib.zelmarScalePlanes.restype = ctypes.c_int
        self.lib = lib

    def scale_planes(self, planes, src_size, dst_size, dst_shapes, **fields):
        """Scales C-contiguous planes with zelmarScalePlanes into new planes
        of dst_shapes (numpy shapes), fields naming ZelmarOptions members
        (format among them)."""
        assert all(p.flags.c_contiguous for p in planes)
        options = ZelmarOptions()
        self.lib.zelmarInitOptionsOfSize(ctypes.byref(options), ctypes.sizeof(options))
        for name, value in fields.items():
            setattr(options, name, value)
        scaler = ctypes.c_void_p()
        e = self.lib.zelmarCreate(dst_size[0], dst_size[1], src_size[0], src_size[1],
                                  ctypes.byref(options), ctypes.byref(scaler))
        assert e == 0, f"zelmarCreate: {e}"
        outs = [np.zeros(shape, np.uint8) for shape in dst_shapes]
        count = len(planes)
        rows = (ctypes.c_void_p * 3)(*[p.ctypes.data for p in planes])
        src_strides = (ctypes.c_ssize_t * 3)(*[p.strides[0] for p in planes])
        out_rows = (ctypes.c_void_p * 3)(*[o.ctypes.data for o in outs])
        out_strides = (ctypes.c_ssize_t * 3)(*[o.strides[0] for o in outs])
        assert count == len(outs)
        try:
            e = self.lib.zelmarScalePlanes(scaler, rows, src_strides, out_rows, out_strides)
            assert e == 0, f"zelmarScalePlanes: {e}"
        finally:
            self.lib.zelmarDestroy(scaler)
        return outs

    def scale(self, frame, dst_size, **fields):
        """Scales a C-contiguous (h, w, 4) frame with zelmarCreate/zelmarScale,
        fields naming ZelmarOptions members."""
        assert frame.flags.c_contiguous and frame.shape[2] == 4
        options = ZelmarOptions()
        self.lib.zelmarInitOptionsOfSize(ctypes.byref(options), ctypes.sizeof(options))
        for name, value in fields.items():
            setattr(options, name, value)
        scaler = ctypes.c_void_p()
        height, width = frame.shape[:2]
        e = self.lib.zelmarCreate(dst_size[0], dst_size[1], width, height,
                                  ctypes.byref(options), ctypes.byref(scaler))
        assert e == 0, f"zelmarCreate: {e}"
        out = np.zeros((dst_size[1], dst_size[0], 4), np.uint8)
        try:
            e = self.lib.zelmarScale(scaler, frame.ctypes.data, width * 4,
                                     out.ctypes.data, dst_size[0] * 4)
            assert e == 0, f"zelmarScale: {e}"
        finally:
            self.lib.zelmarDestroy(scaler)
        return out


@pytest.fixture(scope="session")
def c_api():
    return CApi(_find_library())


def random_frame(width, height, channels=4, seed=0):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), np.uint8)
