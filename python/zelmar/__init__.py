# SPDX-License-Identifier: MIT
"""Exact fixed-size frame scaling for numpy arrays and PIL images.

    import zelmar
    scaler = zelmar.Scaler((1280, 720), (1920, 1080))   # sizes are (width, height)
    big = scaler(frame)                                  # (720, 1280, 4) uint8 -> (1080, 1920, 4)
    scaler(frame, out=big)                               # into an existing array
    thumb = zelmar.resize(pil_image, (320, 180))         # one-shot, numpy or PIL

A Scaler does all its preparation when it is made; every frame after that is
integer arithmetic with the GIL released, and gives the same bytes on every
processor and thread count. See help(zelmar.Scaler) for the options.
zelmar.dask scales folders of pictures on a Dask scheduler or cluster.
"""

from typing import Any, Tuple

from ._zelmar import FILTERS, GEOMETRIES, MAX_THREADS, Scaler, __version__

__all__ = ["Scaler", "resize", "FILTERS", "GEOMETRIES", "MAX_THREADS", "__version__"]

# PIL modes kept as they are; others are converted to one of these first.
_PIL_MODES = ("RGBA", "RGBa", "RGBX", "RGB")

# The alpha a PIL mode's fourth byte holds: straight in "RGBA" (as PNG
# files have it), premultiplied in "RGBa"; the others have none.
_PIL_ALPHA = {"RGBA": "straight", "RGBa": "premultiplied"}


def _alpha_for_mode(mode, options):
    """Sets options' alpha to that of the PIL mode unless given, and unless
    a fourth_byte other than "channel" says the fourth byte is not alpha."""
    if options.get("fourth_byte", "channel") == "channel":
        options.setdefault("alpha", _PIL_ALPHA.get(mode, "channel"))

# 16-bit levels to 8 bits as libpng scales them for the zelmar command
# (v * 255 / 65535, rounded), made on first use.
_eight_bits = None


def _grey_levels_to_array(image, four_channels):
    """(array, mode) for a PIL image of 16-bit or 32-bit grey levels, their
    whole 16-bit range mapped to 8 bits. PIL's own conversion clips them at
    255 instead, and has no range at all for float levels, so those, and
    integers outside 16 bits, are refused rather than guessed at."""
    import numpy

    global _eight_bits
    mode = image.mode
    if mode == "F":
        raise ValueError(
            "a PIL image of mode 'F' holds floating-point levels of no fixed range; convert it "
            "to 8 bits with the scaling it needs first, such as image.convert('L') for levels "
            "from 0 to 255 or image.point(lambda v: v * 255).convert('L') for 0 to 1")
    levels = numpy.asarray(image)
    if not mode.startswith("I;16") and levels.size:
        low, high = int(levels.min()), int(levels.max())
        if low < 0 or high > 65535:
            raise ValueError(
                f"a PIL image of mode {mode!r} is read as 16-bit levels (as PIL opens 16-bit "
                f"files), but this one has levels from {low} to {high}; bring them into 0 to "
                "65535 first, such as with image.point(lambda v: v * scale + offset)")
    if _eight_bits is None:
        _eight_bits = ((numpy.arange(65536, dtype=numpy.uint32) * 255 + 32767)
                       // 65535).astype(numpy.uint8)
    grey = _eight_bits[levels]
    transparent = image.info.get("transparency")
    alpha = isinstance(transparent, int)
    pixels = numpy.empty(grey.shape + (4 if alpha or four_channels else 3,), numpy.uint8)
    pixels[..., :3] = grey[..., None]
    if alpha:
        pixels[..., 3] = numpy.where(levels == transparent, 0, 255)
        return pixels, "RGBA"
    if four_channels:
        pixels[..., 3] = 255
        return pixels, "RGBX"
    return pixels, "RGB"


def _pil_to_array(image, four_channels=False):
    """Returns (array, mode) for a PIL image: 4 channels for RGBA/RGBa/RGBX, else 3,
    or RGBX rather than RGB with four_channels."""
    import numpy

    mode = image.mode
    if mode in ("I", "F") or mode.startswith("I;"):
        return _grey_levels_to_array(image, four_channels)
    if mode not in _PIL_MODES:
        has_alpha = "A" in mode or "transparency" in image.info
        mode = "RGBA" if has_alpha else "RGB"
        image = image.convert(mode)
    if mode == "RGB" and four_channels:
        mode = "RGBX"
        image = image.convert(mode)
    return numpy.asarray(image), mode


def resize(image: Any, size: Tuple[int, int], **options: Any) -> Any:
    """resize(image, size, **options) -> numpy.ndarray or PIL.Image.Image

    Scales one picture to size = (width, height) with a Scaler made for it;
    `options` are Scaler's keyword options (filter, geometry, letterbox,
    fill, threads, fourth_byte, alpha, order).

    image is a numpy array of shape (height, width, 4 or 3) and dtype uint8
    (the result is a new array of the same kind), or a PIL.Image.Image (the
    result is a new image): RGBA, RGBa, RGBX and RGB images keep their mode;
    other modes are converted to RGBA when they have alpha or transparency,
    else to RGB. An RGBA image scales with alpha="straight" and an RGBa one
    with alpha="premultiplied" unless options say otherwise, so that the
    colour of transparent pixels does not darken the edges of visible ones;
    numpy arrays take the Scaler's default, alpha="channel". Grey levels of 16 bits (modes I;16, I;16B, and I, in which PIL
    opens 16-bit PNG files) are mapped to 8 bits from their whole range
    (30000 becomes 117), as the zelmar command reads 16-bit files; mode F,
    and mode I beyond 0 to 65535, have no range to map from and raise
    ValueError. For PIL images the byte order is "rgba", so `fill` comes out
    as given.

    Making a Scaler costs more than one frame: to scale many frames of one
    size, make a Scaler once and call it.
    """
    try:
        from PIL import Image
    except ImportError:  # PIL is optional for numpy input
        Image = None
    if Image is not None and isinstance(image, Image.Image):
        order = options.setdefault("order", "rgba")
        if order != "rgba":
            raise ValueError(f"a PIL image's bytes are in 'rgba' order, not {order!r}")
        pixels, mode = _pil_to_array(image)
        _alpha_for_mode(mode, options)
        scaler = Scaler(image.size, size, **options)
        return Image.fromarray(scaler(pixels), mode)
    import numpy

    if not isinstance(image, numpy.ndarray):
        raise TypeError("image must be a numpy.ndarray or a PIL.Image.Image, not "
                        + type(image).__name__)
    if image.ndim != 3:
        raise ValueError(f"image has shape {image.shape}; expected (height, width, 4) "
                         "or (height, width, 3)")
    return Scaler((image.shape[1], image.shape[0]), size, **options)(image)
