# SPDX-License-Identifier: MIT
"""Every kind of frame a Scaler takes (grey, 3-channel, planar and
semi-planar YUV, OpenCV's one-array I420) gives byte for byte what the C
API makes of the same planes in its own format, in every layout numpy
makes, with threads, and with the letterbox fill of each format."""

import numpy as np
import pytest
from conftest import C_FILTERS, C_FORMATS, C_MATRICES, C_SITINGS

import zelmar


def rng(seed):
    return np.random.default_rng(seed)


def half(side):
    return (side + 1) // 2


# Each kind: the C format, and the numpy shapes of its planes at (w, h).
KINDS = {
    "grey": ("GRAY8", lambda w, h: [(h, w)]),
    "grey (h, w, 1)": ("GRAY8", lambda w, h: [(h, w, 1)]),
    "rgb": ("RGB24", lambda w, h: [(h, w, 3)]),
    "bgr": ("BGR24", lambda w, h: [(h, w, 3)]),
    "I420": ("I420", lambda w, h: [(h, w), (half(h), half(w)), (half(h), half(w))]),
    "I422": ("I422", lambda w, h: [(h, w), (h, half(w)), (h, half(w))]),
    "I444": ("I444", lambda w, h: [(h, w)] * 3),
    "NV12": ("NV12", lambda w, h: [(h, w), (half(h), half(w), 2)]),
}

# Enlarging with odd sides (odd chroma sides too), and shrinking.
SIZE_PAIRS = [((37, 23), (64, 41)), ((97, 61), (40, 30))]


def frame_of(kind, size, seed=0):
    planes = [rng(seed + i).integers(0, 256, shape, np.uint8)
              for i, shape in enumerate(KINDS[kind][1](*size))]
    return planes[0] if len(planes) == 1 else tuple(planes)


def planes_of(frame):
    return list(frame) if isinstance(frame, tuple) else [frame]


def c_result(c_api, kind, frame, src, dst, **fields):
    """The C API's planes for the frame's planes, as the Scaler's kind shapes them."""
    c_format, shapes = KINDS[kind]
    planes = [p.reshape(p.shape[:2] + (-1,)) if p.ndim == 3 else p for p in planes_of(frame)]
    outs = c_api.scale_planes([np.ascontiguousarray(p) for p in planes], src, dst,
                              shapes(*dst), format=C_FORMATS[c_format], **fields)
    return outs


def assert_same(result, expected):
    got = planes_of(result)
    assert len(got) == len(expected)
    for plane, wanted in zip(got, expected):
        assert plane.shape == wanted.shape and plane.flags.c_contiguous
        assert np.array_equal(plane, wanted)


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("src,dst", SIZE_PAIRS)
@pytest.mark.parametrize("filter,threads", [("cubic", 0), ("linear", 3), ("nearest", 0),
                                            ("fixed-cubic", 2)])
def test_every_kind_matches_the_c_api_in_its_format(c_api, kind, src, dst, filter, threads):
    frame = frame_of(kind, src, seed=src[0])
    order = "bgr" if kind == "bgr" else "rgb"
    result = zelmar.Scaler(src, dst, filter=filter, threads=threads, order=order)(frame)
    assert type(result) is type(frame)
    assert_same(result, c_result(c_api, kind, frame, src, dst, filter=C_FILTERS[filter]))


def views(plane):
    """The same pixels in the layouts numpy makes: padded rows, rows upward,
    pixels or channels apart (not packed), read-only."""
    wide = np.zeros((plane.shape[0], plane.shape[1] + 5) + plane.shape[2:], np.uint8)
    wide[:, 2:2 + plane.shape[1]] = plane
    mirrored = np.ascontiguousarray(plane[:, ::-1])[:, ::-1]
    spread = np.zeros(plane.shape[:2] + (2 * (plane.shape[2] if plane.ndim == 3 else 1),),
                      np.uint8)
    spread_view = spread[..., ::2] if plane.ndim == 3 else spread[..., 0]
    spread_view[...] = plane
    read_only = plane.copy()
    read_only.flags.writeable = False
    return {"padded": wide[:, 2:2 + plane.shape[1]], "flipped": plane[::-1].copy()[::-1],
            "mirrored": mirrored, "channels apart": spread_view, "read-only": read_only}


@pytest.mark.parametrize("kind", KINDS)
def test_every_layout_of_the_planes_gives_the_same_bytes(kind):
    src, dst = (29, 19), (45, 32)
    frame = frame_of(kind, src, seed=7)
    scaler = zelmar.Scaler(src, dst)
    expected = planes_of(scaler(frame))
    for layout in views(planes_of(frame)[0]):
        given = [views(p)[layout] for p in planes_of(frame)]
        result = scaler(tuple(given) if isinstance(frame, tuple) else given[0])
        assert_same(result, expected)
        # Into out= of the same layouts, written exactly and returned.
        outs = [views(np.zeros_like(p))[layout] for p in expected]
        if layout == "read-only":
            continue
        out = tuple(outs) if isinstance(frame, tuple) else outs[0]
        assert scaler(frame, out=out) is out
        for plane, wanted in zip(outs, expected):
            assert np.array_equal(plane, wanted), layout


@pytest.mark.parametrize("channels", [1, 3, 4])
def test_size_one_axes_may_have_any_stride(channels):
    # np.ascontiguousarray(row[None]) is C-contiguous with a row stride of 0.
    row = rng(3).integers(0, 256, (40, channels), np.uint8)
    one_row = np.ascontiguousarray(row[None])
    one_column = np.ascontiguousarray(row[:, None])
    assert one_row.flags.c_contiguous and one_row.strides[0] == 0
    assert one_column.flags.c_contiguous and one_column.strides[1] == 0
    for frame, src in [(one_row, (40, 1)), (one_column, (1, 40))]:
        scaler = zelmar.Scaler(src, (src[0] * 2, src[1] * 2))
        assert np.array_equal(scaler(frame), scaler(frame.copy()))


def test_one_array_i420_is_scaled_as_its_planes():
    src, dst = (38, 26), (64, 40)
    y, u, v = frame_of("I420", src, seed=4)
    one = np.concatenate([y.ravel(), u.ravel(), v.ravel()]).reshape(src[1] * 3 // 2, src[0])
    scaler = zelmar.Scaler(src, dst, threads=2)
    result = scaler(one)
    assert result.shape == (dst[1] * 3 // 2, dst[0])
    planes = scaler((y, u, v))
    assert np.array_equal(result.ravel(), np.concatenate([p.ravel() for p in planes]))
    # Padded rows are read through a copy; out= must be tight.
    padded = np.zeros((one.shape[0], one.shape[1] + 4), np.uint8)[:, :src[0]]
    padded[...] = one
    assert np.array_equal(scaler(padded), result)
    with pytest.raises(ValueError, match="one-array I420 layout needs tight rows"):
        scaler(one, out=np.zeros((60, 68), np.uint8)[:, :64])
    with pytest.raises(ValueError, match="destination is 63x40: pass the planes as a tuple"):
        zelmar.Scaler(src, (63, 40))(one)


@pytest.mark.parametrize("kind,order,c_format", [
    ("rgb", "rgb", "RGB24"), ("rgb", "rgba", "RGB24"), ("bgr", "bgr", "BGR24"),
    ("bgr", "bgra", "BGR24"), ("grey", "bgra", "GRAY8"), ("I420", "bgra", "I420"),
    ("NV12", "bgra", "NV12")])
@pytest.mark.parametrize("matrix", ["bt709", "bt601-full"])
def test_the_fill_is_written_in_each_formats_bytes(c_api, kind, order, c_format, matrix):
    src, dst = (30, 20), (48, 40)
    frame = frame_of(kind, src, seed=2)
    result = zelmar.Scaler(src, dst, letterbox=(40, 20), fill=0x3080F0, order=order,
                           matrix=matrix)(frame)
    expected = c_api.scale_planes(
        [np.ascontiguousarray(p) for p in planes_of(frame)], src, dst, KINDS[kind][1](*dst),
        format=C_FORMATS[c_format], letterbox=1, pictureWidth=40, pictureHeight=20,
        fillColour=0x3080F0, colourMatrix=C_MATRICES[matrix])
    assert_same(result, expected)
    if kind in ("rgb", "bgr"):
        assert list(planes_of(result)[0][0, 0]) == ([0x30, 0x80, 0xF0] if kind == "rgb"
                                                     else [0xF0, 0x80, 0x30])


@pytest.mark.parametrize("siting", ["left", "centre", "top-left"])
@pytest.mark.parametrize("kind", ["I420", "I422", "NV12"])
def test_chroma_siting_is_the_c_apis(c_api, siting, kind):
    src, dst = (33, 21), (50, 34)
    frame = frame_of(kind, src, seed=6)
    result = zelmar.Scaler(src, dst, chroma_siting=siting)(frame)
    assert_same(result, c_result(c_api, kind, frame, src, dst,
                                 chromaSiting=C_SITINGS[siting]))


def test_three_channels_in_the_engine_geometry_are_the_four_channel_bytes():
    # The 3-byte format takes the centred geometry only; the Scaler goes
    # through 4-byte pixels there.
    src, dst = (40, 30), (64, 48)
    frame = frame_of("rgb", src, seed=9)
    scaler = zelmar.Scaler(src, dst, geometry="engine")
    four = np.concatenate([frame, np.full(frame.shape[:2] + (1,), 255, np.uint8)], axis=2)
    assert np.array_equal(scaler(frame), scaler(four)[..., :3])


@pytest.mark.parametrize("kind", ["grey", "I420", "NV12"])
def test_kinds_of_the_centred_geometry_only_are_refused_in_the_other(kind):
    scaler = zelmar.Scaler((40, 30), (64, 48), geometry="engine")
    with pytest.raises(ValueError, match="frames scale in the centred geometry only "
                       r"\(source 40x30, destination 64x48\): make the Scaler with "
                       "geometry='centred'"):
        scaler(frame_of(kind, (40, 30)))


def test_fourth_byte_and_alpha_options_leave_frames_without_one_as_they_are():
    src, dst = (31, 17), (50, 30)
    for kind in ("grey", "rgb", "I420"):
        frame = frame_of(kind, src, seed=1)
        plain = planes_of(zelmar.Scaler(src, dst)(frame))
        for options in ({"alpha": "straight"}, {"fourth_byte": "opaque"}):
            assert_same(zelmar.Scaler(src, dst, **options)(frame), plain)


def test_resize_takes_every_kind_of_array():
    for kind in ("grey", "grey (h, w, 1)", "rgb", "I420", "NV12"):
        frame = frame_of(kind, (36, 24), seed=3)
        assert_same(zelmar.resize(frame, (18, 12)),
                    planes_of(zelmar.Scaler((36, 24), (18, 12))(frame)))
