# SPDX-License-Identifier: MIT
"""Frames from zelmar.Scaler are byte for byte those of the C API, for every
filter and geometry and every way of passing a frame."""

import numpy as np
import pytest
from conftest import C_ALPHAS, C_FILTERS, C_FOURTH_BYTES, C_GEOMETRIES, random_frame

import zelmar

# (source size, destination size): enlarging, shrinking, and one of each.
SIZE_PAIRS = [((37, 23), (64, 40)), ((97, 61), (40, 30)), ((50, 50), (72, 33))]


def padded_view(frame, left=1, right=3):
    """The frame as a view into wider rows: row stride (w + 4) x 4, address 4 bytes in."""
    h, w, c = frame.shape
    wide = np.full((h, w + left + right, c), 0xAA, np.uint8)
    wide[:, left:left + w] = frame
    return wide[:, left:left + w]


def flipped_view(frame):
    """A view of the same pixels whose rows go upward in memory (negative stride)."""
    return np.ascontiguousarray(frame[::-1])[::-1]


def odd_address(frame):
    """A C-contiguous copy 1 byte into a buffer: pixels off word boundaries."""
    raw = np.zeros(frame.size + 1, np.uint8)[1:].reshape(frame.shape)
    raw[...] = frame
    return raw


def odd_row_stride(frame):
    """Rows 4 x width + 2 bytes apart, so every other row is off a word."""
    h, w, c = frame.shape
    raw = np.zeros((h, w * c + 2), np.uint8)
    view = np.lib.stride_tricks.as_strided(raw, (h, w, c), (w * c + 2, c, 1))
    view[...] = frame
    return view


LAYOUTS = {
    "contiguous": lambda f: f.copy(),
    "padded": padded_view,
    "flipped": flipped_view,
    "flipped-padded": lambda f: padded_view(f[::-1])[::-1],
    "read-only": lambda f: np.frombuffer(f.tobytes(), np.uint8).reshape(f.shape),
    "odd address": odd_address,
    "odd row stride": odd_row_stride,
}


@pytest.mark.parametrize("filter", zelmar.FILTERS)
@pytest.mark.parametrize("geometry", zelmar.GEOMETRIES)
@pytest.mark.parametrize("src,dst", SIZE_PAIRS)
def test_every_filter_and_geometry_matches_the_c_api(c_api, filter, geometry, src, dst):
    frame = random_frame(*src, seed=src[0])
    expected = c_api.scale(frame, dst, filter=C_FILTERS[filter],
                           geometry=C_GEOMETRIES[geometry])
    scaler = zelmar.Scaler(src, dst, filter=filter, geometry=geometry)

    for layout, make in LAYOUTS.items():
        view = make(frame)
        assert np.array_equal(view, frame)
        result = scaler(view)
        assert result.shape == (dst[1], dst[0], 4) and result.flags.c_contiguous
        assert np.array_equal(result, expected), layout

    # out= in place: tight, padded and flipped destinations, written exactly.
    for layout in ("contiguous", "padded", "flipped", "odd address", "odd row stride"):
        out = LAYOUTS[layout](np.zeros_like(expected))
        assert scaler(frame, out=out) is out
        assert np.array_equal(out, expected), f"out {layout}"

    # Three channels: as the four-channel frame with an opaque fourth byte,
    # whatever the strides of the 3-channel array.
    opaque = frame.copy()
    opaque[..., 3] = 0xFF
    expected3 = c_api.scale(opaque, dst, filter=C_FILTERS[filter],
                            geometry=C_GEOMETRIES[geometry])[..., :3]
    for name, frame3 in {"view of 4": frame[..., :3], "tight": frame[..., :3].copy(),
                         "flipped": frame[::-1, :, :3][::-1]}.items():
        result = scaler(frame3)
        assert result.shape == (dst[1], dst[0], 3)
        assert np.array_equal(result, expected3), name
    out3 = np.zeros((dst[1] + 2, dst[0], 4), np.uint8)[1:-1, :, 1:]   # a strided 3-channel view
    assert scaler(frame[..., :3], out=out3) is out3
    assert np.array_equal(out3, expected3)


# Options beyond filter and geometry, each with the ZelmarOptions fields it
# must set.
OPTION_CASES = [
    ({"letterbox": 4 / 3, "fill": 0x123456}, {"letterbox": 1, "pictureAspect": 4 / 3,
                                               "fillColour": 0x123456}),
    ({"letterbox": (40, 30), "fill": 0xFF8000}, {"letterbox": 1, "pictureWidth": 40,
                                                  "pictureHeight": 30, "fillColour": 0xFF8000}),
    ({"letterbox": 2.39, "fill": 0x0000FF, "order": "rgba"},
     {"letterbox": 1, "pictureAspect": 2.39, "fillColour": 0xFF0000}),
    ({"fourth_byte": "opaque"}, {"fourthByte": C_FOURTH_BYTES["opaque"]}),
    ({"fourth_byte": "engine", "geometry": "engine"},
     {"fourthByte": C_FOURTH_BYTES["engine"], "geometry": 1}),
    ({"alpha": "straight"}, {"alpha": C_ALPHAS["straight"]}),
    ({"alpha": "premultiplied", "filter": "linear"},
     {"alpha": C_ALPHAS["premultiplied"], "filter": C_FILTERS["linear"]}),
    ({"threads": 3, "filter": "linear"}, {"filter": C_FILTERS["linear"]}),
    ({"threads": 8}, {}),
]


@pytest.mark.parametrize("options,fields", OPTION_CASES)
def test_options_match_the_c_api(c_api, options, fields):
    src, dst = (61, 47), (96, 64)
    frame = random_frame(*src, seed=5)
    result = zelmar.Scaler(src, dst, **options)(frame)
    assert np.array_equal(result, c_api.scale(frame, dst, **fields))


@pytest.mark.parametrize("order,band_pixel", [("bgra", [0x56, 0x34, 0x12, 0xFF]),
                                              ("rgba", [0x12, 0x34, 0x56, 0xFF])])
def test_fill_is_the_colour_given_in_the_frames_byte_order(order, band_pixel):
    # 4:3 in 64x40: a picture 53 wide, 5 columns of band left and 6 right.
    scaler = zelmar.Scaler((32, 24), (64, 40), letterbox=4 / 3, fill=0x123456, order=order)
    result = scaler(random_frame(32, 24, seed=9))
    for band in (result[:, :5], result[:, -6:]):
        assert (band == band_pixel).all()
    three = zelmar.Scaler((32, 24), (64, 40), letterbox=4 / 3, fill=0x123456,
                          order=order)(random_frame(32, 24, 3))
    assert (three[:, 0] == band_pixel[:3]).all()


def test_pil_images_keep_their_mode_and_scale_as_their_arrays(c_api):
    from PIL import Image

    rgba = random_frame(45, 31, seed=3)
    image = Image.fromarray(rgba, "RGBA")
    result = zelmar.resize(image, (70, 50), filter="linear")
    assert isinstance(result, Image.Image) and result.mode == "RGBA" and result.size == (70, 50)
    # "RGBA" holds straight alpha, "RGBa" premultiplied; an option given wins.
    assert np.array_equal(np.asarray(result),
                          c_api.scale(rgba, (70, 50), filter=C_FILTERS["linear"],
                                      alpha=C_ALPHAS["straight"]))
    as_channel = zelmar.resize(image, (70, 50), filter="linear", alpha="channel")
    assert np.array_equal(np.asarray(as_channel),
                          c_api.scale(rgba, (70, 50), filter=C_FILTERS["linear"]))
    opaque = zelmar.resize(image, (70, 50), fourth_byte="opaque")
    assert np.array_equal(np.asarray(opaque),
                          c_api.scale(rgba, (70, 50), fourthByte=C_FOURTH_BYTES["opaque"]))
    premultiplied = np.asarray(image.convert("RGBa"))
    result = zelmar.resize(Image.fromarray(premultiplied, "RGBa"), (70, 50))
    assert result.mode == "RGBa"
    assert np.array_equal(np.asarray(result),
                          c_api.scale(premultiplied, (70, 50), alpha=C_ALPHAS["premultiplied"]))

    rgb = zelmar.resize(Image.fromarray(rgba[..., :3], "RGB"), (70, 50), filter="linear")
    assert rgb.mode == "RGB"
    assert np.array_equal(np.asarray(rgb), zelmar.resize(rgba[..., :3], (70, 50), filter="linear"))

    grey = Image.fromarray(rgba[..., 0], "L")
    scaled = zelmar.resize(grey, (70, 50))
    assert scaled.mode == "L"
    assert np.array_equal(np.asarray(scaled), zelmar.resize(np.asarray(grey), (70, 50)))

    # A PIL image's bytes are RGBA: the fill comes out as the colour given.
    boxed = zelmar.resize(image, (70, 50), letterbox=1.0, fill=0xFF0000)
    assert boxed.getpixel((0, 0)) == (255, 0, 0, 255)
    with pytest.raises(ValueError, match="'rgba' order"):
        zelmar.resize(image, (70, 50), order="bgra")


def test_a_red_shape_on_transparent_black_keeps_red_edges():
    # Pillow scales RGBA premultiplied: its edge pixel of this shape is
    # (255, 0, 0, 19) where the channel rule gives the dark (17, 0, 0, 17).
    from PIL import Image

    shape = np.zeros((40, 48, 4), np.uint8)
    y, x = np.mgrid[:40, :48]
    shape[(x - 23.5) ** 2 + (y - 19.5) ** 2 < 15 ** 2] = (255, 0, 0, 255)
    for filter in ("bilinear", "linear", "cubic"):
        for size in ((17, 13), (120, 100)):
            result = np.asarray(zelmar.resize(Image.fromarray(shape, "RGBA"), size, filter=filter))
            seen = result[..., 3] > 0
            assert (result[seen, :3] == (255, 0, 0)).all(), (filter, size)
            assert (result[~seen] == 0).all(), (filter, size)
            edges = seen & (result[..., 3] < 255)
            assert edges.any(), (filter, size)
            dark = zelmar.resize(shape, size, filter=filter, order="rgba")
            assert (dark[edges, 0] < 255).all(), (filter, size)


def test_resize_of_an_array_is_a_scaler_for_its_size():
    frame = random_frame(33, 20, seed=4)
    assert np.array_equal(zelmar.resize(frame, (48, 48), geometry="engine"),
                          zelmar.Scaler((33, 20), (48, 48), geometry="engine")(frame))


def test_help_is_a_manual_and_the_stubs_ship():
    import pathlib
    import pydoc

    text = pydoc.render_doc(zelmar.Scaler)
    for word in ("src_size", "dst_size", "filter", "geometry", "letterbox", "fill", "threads",
                 "fourth_byte", "alpha", "straight", "order", "out=None", "GIL"):
        assert word in text
    package = pathlib.Path(zelmar.__file__).parent
    assert (package / "_zelmar.pyi").exists() and (package / "py.typed").exists()
