# SPDX-License-Identifier: MIT
"""zelmar.dask on a folder of the pictures a camera roll holds (a rotated
photo with a profile, EXIF and density, grey, CMYK, transparent, and one
damaged file), on a LocalCluster: each written as the options say with
its metadata, and the damaged one reported while the rest are written."""

import io
import os

import numpy as np
import pytest
from conftest import random_frame
from PIL import Image, ImageCms, ImageOps

import zelmar
import zelmar.dask
from zelmar.dask import BatchFailed, PictureFailed, picture_size

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

BOX = (40, 40)
SRGB = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()


def smooth(width, height, channels, seed):
    """A picture with large features, so that JPEG keeps them recognisable."""
    small = random_frame(max(1, width // 8), max(1, height // 8), channels, seed)
    return np.asarray(Image.fromarray(small.squeeze()).resize((width, height), Image.BILINEAR))


def exif_with(orientation):
    exif = Image.Exif()
    exif[0x010F] = "Zelmar"        # Make
    exif[0x0112] = orientation     # Orientation
    return exif.tobytes()


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    root = tmp_path_factory.mktemp("roll")
    # 64 wide and 48 high as stored; orientation 6 turns it to 48 x 64.
    Image.fromarray(smooth(64, 48, 3, 1), "RGB").save(
        root / "rotated.jpg", quality=95, exif=exif_with(6), icc_profile=SRGB, dpi=(300, 300))
    Image.fromarray(smooth(80, 40, 1, 2), "L").save(root / "grey.jpg", quality=95)
    Image.fromarray(smooth(60, 60, 1, 3), "L").save(root / "grey.png")
    Image.fromarray(random_frame(50, 30, 4, seed=4), "CMYK").save(root / "cmyk.jpg", quality=95)
    shape = np.zeros((48, 64, 4), np.uint8)
    y, x = np.mgrid[:48, :64]
    shape[(x - 32) ** 2 + (y - 24) ** 2 < 18 ** 2] = (255, 0, 0, 255)
    Image.fromarray(shape, "RGBA").save(root / "transparent.png", icc_profile=SRGB)
    good = io.BytesIO()
    Image.fromarray(smooth(64, 48, 3, 5), "RGB").save(good, "JPEG")
    (root / "damaged.jpg").write_bytes(good.getvalue()[:200])
    return root


NAMES = ["rotated.jpg", "grey.jpg", "grey.png", "cmyk.jpg", "transparent.png", "damaged.jpg"]


@pytest.fixture(scope="module")
def cluster():
    from dask.distributed import LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=2, processes=False, protocol="tcp",
                      dashboard_address=":0", silence_logs=40) as cluster:
        yield cluster


def expected_pixels(path, fit, box):
    """What the task should make of a picture, by zelmar.resize on the
    upright picture and a centred crop."""
    with Image.open(path) as image:
        upright = ImageOps.exif_transpose(image)
        scaled, written = picture_size(upright.size, box, fit)
        result = np.asarray(zelmar.resize(upright, scaled, filter="linear"))
    left, top = (scaled[0] - written[0]) // 2, (scaled[1] - written[1]) // 2
    return result[top:top + written[1], left:left + written[0]]


def test_a_folder_is_written_as_the_options_say_and_the_damaged_file_reported(folder, cluster,
                                                                             tmp_path):
    paths = [str(folder / name) for name in NAMES]
    results = zelmar.dask.resize_images(paths, tmp_path, BOX, fit="inside", quality=90,
                                        filter="linear", scheduler=cluster)
    assert results[:-1] == [str(tmp_path / name) for name in NAMES[:-1]]
    failure = results[-1]
    assert isinstance(failure, PictureFailed) and failure.path == paths[-1]
    assert "OSError" in failure.reason and not (tmp_path / "damaged.jpg").exists()
    assert sorted(os.listdir(tmp_path)) == sorted(NAMES[:-1])

    def written(name):
        image = Image.open(tmp_path / name)
        image.load()
        return image

    rotated = written("rotated.jpg")
    assert rotated.size == (30, 40)                      # upright: 48 x 64 into 40 x 40
    assert rotated.info["icc_profile"] == SRGB
    exif = rotated.getexif()
    assert exif[0x010F] == "Zelmar" and exif.get(0x0112, 1) == 1
    assert rotated.info["dpi"] == (188, 188)             # 300 x 30 / 48, rounded
    got = np.asarray(rotated).astype(int)
    assert np.abs(got - expected_pixels(paths[0], "inside", BOX)).mean() < 8   # JPEG's loss

    for name in ("grey.jpg", "grey.png"):
        grey = written(name)
        assert grey.mode == "L"
    assert written("grey.jpg").size == (40, 20) and written("grey.png").size == (40, 40)
    assert np.array_equal(np.asarray(written("grey.png")),
                          expected_pixels(str(folder / "grey.png"), "inside", BOX))

    cmyk = written("cmyk.jpg")
    assert cmyk.mode == "RGB" and cmyk.size == (40, 24)

    transparent = written("transparent.png")
    assert transparent.mode == "RGBA" and transparent.info["icc_profile"] == SRGB
    assert np.array_equal(np.asarray(transparent),
                          expected_pixels(str(folder / "transparent.png"), "inside", BOX))
    seen = np.asarray(transparent)[..., 3] > 0
    assert (np.asarray(transparent)[seen, :3] == (255, 0, 0)).all()


def test_errors_raise_raises_after_writing_the_rest(folder, tmp_path):
    paths = [str(folder / name) for name in ("damaged.jpg", "grey.png")]
    with pytest.raises(BatchFailed) as raised:
        zelmar.dask.resize_images(paths, tmp_path, BOX, errors="raise", scheduler="sync")
    assert str(raised.value).startswith("1 of 2 pictures failed: " + paths[0] + ": OSError")
    assert raised.value.results[1] == str(tmp_path / "grey.png")
    assert (tmp_path / "grey.png").exists()


def test_cover_crops_centred_and_quality_is_given_to_the_writer(folder, tmp_path):
    path = str(folder / "rotated.jpg")
    covered = zelmar.dask.resize_images([path], tmp_path / "cover", (40, 20), fit="cover",
                                        suffix=".png", filter="linear", scheduler="sync")
    with Image.open(covered[0]) as image:
        assert image.size == (40, 20)
        assert np.array_equal(np.asarray(image), expected_pixels(path, "cover", (40, 20)))
    sizes = {}
    for quality in (30, 95):
        out = tmp_path / f"q{quality}"
        zelmar.dask.resize_images([path], out, BOX, quality=quality, scheduler="sync")
        sizes[quality] = (out / "rotated.jpg").stat().st_size
    assert sizes[30] < sizes[95]


def test_transparency_is_composited_over_black_where_the_format_has_none(folder, tmp_path):
    result = zelmar.dask.resize_images([str(folder / "transparent.png")], tmp_path, BOX,
                                       fit="inside", suffix=".jpg", scheduler="sync")
    with Image.open(result[0]) as image:
        assert image.mode == "RGB"
        corner = np.asarray(image)[0, 0]
        assert (corner < 8).all()          # transparent black, not white or red


def test_rotate_false_keeps_the_stored_orientation(folder, tmp_path):
    result = zelmar.dask.resize_images([str(folder / "rotated.jpg")], tmp_path, BOX,
                                       fit="inside", rotate=False, scheduler="sync")
    with Image.open(result[0]) as image:
        assert image.size == (40, 30) and image.getexif()[0x0112] == 6


PICTURE_SIZES = [
    # source, box, fit, shrink_only: scaled, written
    ((64, 48), (40, 40), "stretch", False, (40, 40), (40, 40)),
    ((64, 48), (40, 40), "inside", False, (40, 30), (40, 30)),
    ((48, 64), (40, 40), "inside", False, (30, 40), (30, 40)),
    ((64, 48), (40, 40), "cover", False, (53, 40), (40, 40)),
    ((30, 20), (40, 40), "inside", False, (40, 27), (40, 27)),
    ((30, 20), (40, 40), "inside", True, (30, 20), (30, 20)),
    ((30, 20), (40, 40), "cover", True, (30, 20), (30, 20)),
    ((60, 20), (40, 40), "cover", True, (60, 20), (40, 20)),
    ((30, 60), (40, 40), "stretch", True, (30, 40), (30, 40)),
    ((1000, 1), (10, 10), "inside", False, (10, 1), (10, 1)),
    ((1, 1000), (10, 10), "cover", False, (10, 10000), (10, 10)),
]


@pytest.mark.parametrize("source,box,fit,shrink_only,scaled,written", PICTURE_SIZES)
def test_picture_sizes(source, box, fit, shrink_only, scaled, written):
    assert picture_size(source, box, fit, shrink_only) == (scaled, written)
