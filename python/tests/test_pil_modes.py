# SPDX-License-Identifier: MIT
"""PIL images keep their mode and info: each mode scaled as the C API scales
the planes it stands for, those that cannot be refused with a message that
says what to do, alpha straight, and the info (profile, EXIF, DPI) carried."""

import io

import numpy as np
import pytest
from conftest import C_ALPHAS, C_FORMATS, random_frame
from PIL import Image

import zelmar

SRC, DST = (45, 31), (70, 50)


def rgba(seed=3):
    return random_frame(*SRC, seed=seed)


def with_transparency(image, value):
    image.info["transparency"] = value
    return image


def scale4(c_api, pixels, **fields):
    return c_api.scale(np.ascontiguousarray(pixels), DST, **fields)


def scale_plane(c_api, plane, c_format):
    shape = (DST[1], DST[0]) + plane.shape[2:]
    return c_api.scale_planes([np.ascontiguousarray(plane)], SRC, DST, [shape],
                              format=C_FORMATS[c_format])[0]


def grey_alpha(grey, alpha):
    return np.dstack([grey, grey, grey, alpha]).astype(np.uint8)


# mode: (the image, the result's mode, the result's pixels from the C API)
MODES = {
    "L": (lambda: Image.fromarray(rgba()[..., 0], "L"), "L",
          lambda c, im: scale_plane(c, np.asarray(im), "GRAY8")),
    "L with a transparent level": (
        lambda: with_transparency(Image.fromarray(rgba()[..., 0] // 16 * 16, "L"), 64), "LA",
        lambda c, im: scale4(c, grey_alpha(np.asarray(im), np.where(np.asarray(im) == 64, 0, 255)),
                             alpha=C_ALPHAS["straight"])[..., ::3]),
    "LA": (lambda: Image.fromarray(rgba()[..., :2].copy(), "LA"), "LA",
           lambda c, im: scale4(c, grey_alpha(*np.moveaxis(np.asarray(im), 2, 0)),
                                alpha=C_ALPHAS["straight"])[..., ::3]),
    "1": (lambda: Image.fromarray(rgba()[..., 0] > 128), "L",
          lambda c, im: scale_plane(c, np.asarray(im.convert("L")), "GRAY8")),
    "RGB": (lambda: Image.fromarray(rgba()[..., :3].copy(), "RGB"), "RGB",
            lambda c, im: scale_plane(c, np.asarray(im), "RGB24")),
    "RGB with a transparent colour": (
        lambda: with_transparency(Image.fromarray(rgba()[..., :3] // 128 * 128, "RGB"),
                                  (128, 0, 128)), "RGBA",
        lambda c, im: scale4(c, np.asarray(im.convert("RGBA")), alpha=C_ALPHAS["straight"])),
    "RGBA": (lambda: Image.fromarray(rgba(), "RGBA"), "RGBA",
             lambda c, im: scale4(c, np.asarray(im), alpha=C_ALPHAS["straight"])),
    "RGBX": (lambda: Image.fromarray(rgba(), "RGBX"), "RGBX",
             lambda c, im: scale4(c, np.asarray(im))),
    "RGBa": (lambda: Image.fromarray(rgba(), "RGBA").convert("RGBa"), "RGBa",
             lambda c, im: scale4(c, np.asarray(im), alpha=C_ALPHAS["premultiplied"])),
    "P": (lambda: Image.fromarray(rgba()[..., :3].copy(), "RGB").convert("P"), "RGB",
          lambda c, im: scale_plane(c, np.asarray(im.convert("RGB")), "RGB24")),
    "P with transparency": (
        lambda: with_transparency(Image.fromarray(rgba()[..., :3].copy(), "RGB").convert("P"), 3),
        "RGBA", lambda c, im: scale4(c, np.asarray(im.convert("RGBA")),
                                     alpha=C_ALPHAS["straight"])),
    "CMYK": (lambda: Image.fromarray(rgba(), "CMYK"), "RGB",
             lambda c, im: scale_plane(c, np.asarray(im.convert("RGB")), "RGB24")),
    "YCbCr": (lambda: Image.fromarray(rgba()[..., :3].copy(), "YCbCr"), "RGB",
              lambda c, im: scale_plane(c, np.asarray(im.convert("RGB")), "RGB24")),
}


@pytest.mark.parametrize("case", MODES)
def test_each_mode_is_scaled_as_the_planes_it_stands_for(c_api, case):
    make, mode, expected = MODES[case]
    image = make()
    result = zelmar.resize(image, DST)
    assert isinstance(result, Image.Image) and result.size == DST
    assert result.mode == mode
    assert np.array_equal(np.asarray(result), expected(c_api, image))
    assert "transparency" not in result.info


@pytest.mark.parametrize("mode,levels,message", [
    ("F", np.full((31, 45), 0.5, np.float32), "mode 'F' holds floating-point levels of no fixed "
     "range (this one 45x31, to 8-bit levels 0 to 255); convert it to 8 bits"),
    ("I", np.full((31, 45), 70000, np.int32), "mode 'I' (45x31) holds levels of more than 8 "
     "bits"),
    ("I;16", np.full((31, 45), 700, np.uint16), "mode 'I;16' (45x31) holds levels of more than 8 "
     "bits"),
])
def test_modes_of_no_known_range_are_refused_with_what_to_do(mode, levels, message):
    with pytest.raises(ValueError) as raised:
        zelmar.resize(Image.fromarray(levels), DST)
    assert message in str(raised.value)


def test_info_is_carried_with_the_density_scaled(tmp_path):
    image = Image.fromarray(rgba()[..., :3].copy(), "RGB")
    profile = Image.open(io.BytesIO(_png_with_srgb_profile())).info["icc_profile"]
    exif = Image.Exif()
    exif[0x010F] = "Zelmar test camera"
    image.info.update(icc_profile=profile, exif=exif.tobytes(), dpi=(72, 300), comment="kept")
    result = zelmar.resize(image, (90, 31))
    assert result.info["icc_profile"] == profile and result.info["exif"] == exif.tobytes()
    assert result.info["comment"] == "kept"
    assert result.info["dpi"] == pytest.approx((144, 300))
    # PNG's writer takes the profile from the info.
    result.save(tmp_path / "out.png")
    with Image.open(tmp_path / "out.png") as saved:
        assert saved.info["icc_profile"] == profile
    # A CMYK profile does not describe the RGB result.
    cmyk = Image.fromarray(rgba(), "CMYK")
    cmyk.info.update(icc_profile=b"a CMYK profile", dpi=(100, 100))
    converted = zelmar.resize(cmyk, (90, 62))
    assert "icc_profile" not in converted.info and converted.info["dpi"] == (200, 200)


def _png_with_srgb_profile():
    from PIL import ImageCms

    profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    out = io.BytesIO()
    Image.new("RGB", (2, 2)).save(out, "PNG", icc_profile=profile)
    return out.getvalue()


def red_shape():
    shape = np.zeros((40, 48, 4), np.uint8)
    y, x = np.mgrid[:40, :48]
    shape[(x - 23.5) ** 2 + (y - 19.5) ** 2 < 15 ** 2] = (255, 0, 0, 255)
    return Image.fromarray(shape, "RGBA")


# Sizes where Pillow's bilinear (a tent, widened when shrinking) and
# zelmar's filter weigh the same pixels alike within a level; Pillow
# premultiplies RGBA around the scale.
PILLOW_ALIKE = [((17, 13), "linear"), ((12, 10), "linear"), ((24, 20), "linear"),
                ((61, 47), "bilinear"), ((120, 100), "bilinear")]


@pytest.mark.parametrize("size,filter", PILLOW_ALIKE)
def test_straight_alpha_matches_pillows_resize_within_one_level(size, filter):
    image = red_shape()
    ours = np.asarray(zelmar.resize(image, size, filter=filter)).astype(int)
    pillow = np.asarray(image.resize(size, Image.BILINEAR)).astype(int)
    assert np.abs(ours[..., 3] - pillow[..., 3]).max() <= 1
    seen = (ours[..., 3] > 0) & (pillow[..., 3] > 0)
    assert np.abs(ours[seen, :3] - pillow[seen, :3]).max() <= 1
    assert (ours[seen, :3] == (255, 0, 0)).all()   # no dark fringe
    assert (seen & (ours[..., 3] < 255)).any()
    # The fourth byte as a channel darkens those edges.
    dark = zelmar.resize(image, size, filter=filter, alpha="channel")
    assert (np.asarray(dark)[seen & (ours[..., 3] < 255), 0] < 255).all()
