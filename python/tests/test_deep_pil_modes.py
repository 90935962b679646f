# SPDX-License-Identifier: MIT
"""PIL images of 16-bit and 32-bit grey levels are scaled from their whole
range, as the zelmar command reads 16-bit files, into 8-bit grey; float
levels, and integers outside 16 bits, are refused rather than clipped."""

import numpy as np
import pytest
from PIL import Image

import zelmar
import zelmar.dask


def image_of(levels, mode):
    """A PIL image of mode holding the 2-D array levels."""
    if mode == "I;16B":
        return Image.frombytes(mode, levels.shape[::-1], levels.astype(">u2").tobytes())
    dtype = {"I;16": np.uint16, "I": np.int32, "F": np.float32}[mode]
    image = Image.fromarray(levels.astype(dtype))
    assert image.mode == mode
    return image


def eight_bits(levels):
    """A 16-bit level to 8 bits as libpng's scaling gives it: v * 255 / 65535,
    rounded (never halfway)."""
    return ((levels.astype(np.int64) * 255 + 32767) // 65535).astype(np.uint8)


def grey_of(result):
    assert result.mode == "L"
    return np.asarray(result)


@pytest.mark.parametrize("mode", ["I;16", "I;16B", "I"])
def test_a_uniform_picture_keeps_its_level(mode):
    result = zelmar.resize(image_of(np.full((60, 80), 30000), mode), (40, 30))
    assert result.size == (40, 30)
    assert (grey_of(result) == 117).all()


@pytest.mark.parametrize("mode", ["I;16", "I;16B", "I"])
def test_every_level_of_a_ramp_maps_to_eight_bits(mode):
    # Every 16-bit level once; the same size gives the picture back.
    levels = np.arange(65536).reshape(256, 256)
    result = zelmar.resize(image_of(levels, mode), (256, 256))
    np.testing.assert_array_equal(grey_of(result), eight_bits(levels))
    # A shrink scales those 8-bit levels, as it would an 8-bit picture of them.
    small = zelmar.resize(image_of(levels.T, mode), (16, 16), filter="linear")
    small8 = zelmar.resize(Image.fromarray(eight_bits(levels.T), "L"), (16, 16), filter="linear")
    np.testing.assert_array_equal(np.asarray(small), np.asarray(small8))


def test_a_16_bit_png_file_is_read_as_the_command_reads_it(tmp_path):
    # PIL opens 16-bit grey PNG files in mode I.
    image_of(np.full((48, 64), 30000), "I;16").save(tmp_path / "grey16.png")
    zelmar.dask.resize_file(str(tmp_path / "grey16.png"), str(tmp_path / "out.png"), (32, 24))
    with Image.open(tmp_path / "out.png") as result:
        assert (grey_of(result) == 117).all()


@pytest.mark.parametrize("mode,levels,message", [
    ("F", np.full((24, 32), 0.5), "mode 'F' holds floating-point levels"),
    ("F", np.full((24, 32), 200.0), "mode 'F' holds floating-point levels"),
    ("I", np.arange(24 * 32).reshape(24, 32) * 100, "levels from 0 to 76700"),
    ("I", np.linspace(-5, 100, 24 * 32).reshape(24, 32), "levels from -5 to 100"),
])
def test_levels_of_no_known_range_are_refused(mode, levels, message):
    with pytest.raises(ValueError, match=message):
        zelmar.resize(image_of(levels, mode), (16, 16))
