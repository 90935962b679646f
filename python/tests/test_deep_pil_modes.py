# SPDX-License-Identifier: MIT
"""PIL images of 16-bit, 32-bit and float grey levels are refused, with what
to do, rather than scaled into 8 bits; files of them are read as the zelmar
command reads 16-bit files, their whole range mapped to 8-bit grey, and
float levels, and integers outside 16 bits, refused rather than clipped."""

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
def test_images_of_deep_levels_are_refused_with_what_to_do(mode):
    with pytest.raises(ValueError) as raised:
        zelmar.resize(image_of(np.full((60, 80), 30000), mode), (40, 30))
    message = str(raised.value)
    assert f"mode {mode!r} (80x60) holds levels of more than 8 bits" in message
    assert "zelmar.dask.resize_file" in message


def test_the_suggested_mapping_scales_like_an_eight_bit_picture():
    levels = np.arange(65536).reshape(256, 256)
    mapped = Image.fromarray((np.asarray(image_of(levels, "I;16")) // 257).astype("uint8"))
    assert mapped.mode == "L"
    assert zelmar.resize(mapped, (16, 16)).size == (16, 16)


def test_a_16_bit_png_file_is_read_as_the_command_reads_it(tmp_path):
    # PIL opens 16-bit grey PNG files in mode I; every 16-bit level once.
    levels = np.arange(65536).reshape(256, 256)
    image_of(levels, "I;16").save(tmp_path / "ramp16.png")
    zelmar.dask.resize_file(str(tmp_path / "ramp16.png"), str(tmp_path / "same.png"), (256, 256))
    with Image.open(tmp_path / "same.png") as result:
        np.testing.assert_array_equal(grey_of(result), eight_bits(levels))
    # A shrink scales those 8-bit levels, as it would an 8-bit picture of them.
    zelmar.dask.resize_file(str(tmp_path / "ramp16.png"), str(tmp_path / "small.png"), (16, 16),
                            filter="linear")
    small8 = zelmar.resize(Image.fromarray(eight_bits(levels), "L"), (16, 16), filter="linear")
    with Image.open(tmp_path / "small.png") as result:
        np.testing.assert_array_equal(grey_of(result), np.asarray(small8))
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
def test_files_of_levels_of_no_known_range_are_refused(tmp_path, mode, levels, message):
    image_of(levels, mode).save(tmp_path / "deep.tif")
    with pytest.raises(ValueError, match=message):
        zelmar.dask.resize_file(str(tmp_path / "deep.tif"), str(tmp_path / "out.png"), (16, 16))
