# SPDX-License-Identifier: MIT
"""PIL images to the frames zelmar.Scaler takes, and scaled frames back to
images of the source's mode with its info."""

import numbers

# PIL modes kept as they are, with the alpha rule their fourth byte needs:
# straight in "RGBA" (as PNG files have it), premultiplied in "RGBa".
_KEPT = {"RGB": "channel", "RGBX": "channel", "RGBA": "straight", "RGBa": "premultiplied"}

# Modes converted to RGB first; the colour profiles of those marked True
# describe other colours than RGB and are dropped with the conversion.
_TO_RGB = {"CMYK": True, "LAB": True, "YCbCr": False, "HSV": False}

# The info entries that are a pair of pixel densities, scaled with the picture.
_DENSITIES = ("dpi", "resolution", "jfif_density")

# 16-bit levels to 8 bits as libpng scales them for the zelmar command
# (v * 255 / 65535, rounded), made on first use.
_eight_bits = None


def _grey_levels(image):
    """8-bit grey levels of a PIL image of 16-bit or 32-bit integer levels,
    their whole 16-bit range mapped to 8 bits. PIL's own conversion clips
    them at 255 instead, and has no range at all for float levels, so those,
    and integers outside 16 bits, are refused rather than guessed at."""
    import numpy

    global _eight_bits
    mode = image.mode
    if mode == "F":
        raise ValueError(
            "a PIL image of mode 'F' holds floating-point levels of no fixed range (this one "
            f"{image.size[0]}x{image.size[1]}, to 8-bit levels 0 to 255); convert it to 8 bits "
            "with the scaling it needs first, "
            "such as image.convert('L') for levels from 0 to 255 or "
            "image.point(lambda v: v * 255).convert('L') for 0 to 1")
    levels = numpy.asarray(image)
    if not mode.startswith("I;16") and levels.size:
        low, high = int(levels.min()), int(levels.max())
        if low < 0 or high > 65535:
            raise ValueError(
                f"a PIL image of mode {mode!r} is read as 16-bit levels (as PIL opens 16-bit "
                f"files), but this one has levels from {low} to {high}, outside 0 to 65535; "
                "bring them into that range first, such as with "
                "image.point(lambda v: v * scale + offset)")
    if _eight_bits is None:
        _eight_bits = ((numpy.arange(65536, dtype=numpy.uint32) * 255 + 32767)
                       // 65535).astype(numpy.uint8)
    return _eight_bits[levels], levels


def _grey_with_alpha(grey, alpha):
    """(h, w, 4) pixels (l, l, l, a): LA scaled as RGBA, whose colour bytes
    are filtered alike."""
    import numpy

    pixels = numpy.empty(grey.shape + (4,), numpy.uint8)
    pixels[..., :3] = grey[..., None]
    pixels[..., 3] = alpha
    return pixels


def _refuse_deep_levels(image):
    """The error for an image of more than 8 bits a level given in memory:
    scaled, it would come back in 8 bits, a loss its caller did not ask for."""
    mode = image.mode
    size = f"{image.size[0]}x{image.size[1]}"
    if mode == "F":
        _grey_levels(image)  # raises with what to do for float levels
    raise ValueError(
        f"a PIL image of mode {mode!r} ({size}) holds levels of more than 8 bits, and zelmar "
        "scales 8-bit ones, so the result would lose its depth; map the levels to 8 bits first, "
        "such as with Image.fromarray((numpy.asarray(image) // 257).astype('uint8')) for "
        "16-bit levels, or scale the file with zelmar.dask.resize_file or the zelmar command, "
        "which read 16-bit files as 8-bit grey")


def pil_to_array(image, deep_levels="refuse"):
    """(frame, mode of the result, alpha rule) for a PIL image: the frame is
    what zelmar.Scaler scales, the mode what the result is made in. Levels of
    more than 8 bits (modes I;16, I and F) are refused, or with deep_levels
    "map", as a file of them is read, mapped to 8-bit grey."""
    import numpy

    mode = image.mode
    transparency = image.info.get("transparency")
    if mode in ("I", "F") or mode.startswith("I;"):
        if deep_levels != "map":
            _refuse_deep_levels(image)
        grey, levels = _grey_levels(image)
        if isinstance(transparency, int):
            return _grey_with_alpha(grey, numpy.where(levels == transparency, 0, 255)), "LA", \
                "straight"
        return grey, "L", "channel"
    if mode == "1":
        image, mode = image.convert("L"), "L"
    if mode == "L":
        grey = numpy.asarray(image)
        if isinstance(transparency, int):
            return _grey_with_alpha(grey, numpy.where(grey == transparency, 0, 255)), "LA", \
                "straight"
        return grey, "L", "channel"
    if mode in ("LA", "La"):
        la = numpy.asarray(image.convert("LA"))
        return _grey_with_alpha(la[..., 0], la[..., 1]), "LA", "straight"
    if mode == "RGB" and isinstance(transparency, tuple):
        image, mode = image.convert("RGBA"), "RGBA"
    if mode in _KEPT:
        return numpy.asarray(image), mode, _KEPT[mode]
    if mode in _TO_RGB:
        return numpy.asarray(image.convert("RGB")), "RGB", "channel"
    # P, PA and the rest: RGBA where there is transparency, else RGB.
    has_alpha = "A" in mode or "transparency" in image.info or (
        mode == "P" and image.palette is not None and image.palette.mode == "RGBA")
    mode = "RGBA" if has_alpha else "RGB"
    return numpy.asarray(image.convert(mode)), mode, _KEPT[mode]


def scaled_info(info, source_mode, source_size, size):
    """The info of a picture of source_size scaled to size: the same entries,
    pixel densities scaled (so the print size stays), and what described
    pixels that are gone (a transparent level or colour, now alpha; a CMYK
    or LAB profile) left out."""
    result = {}
    for key, value in info.items():
        if key == "transparency":
            continue
        if key == "icc_profile" and _TO_RGB.get(source_mode):
            continue
        if key in _DENSITIES and isinstance(value, tuple) and len(value) == 2 and all(
                isinstance(v, numbers.Real) for v in value):
            value = (value[0] * size[0] / source_size[0], value[1] * size[1] / source_size[1])
        result[key] = value
    return result


def result_image(scaled, mode, source):
    """A PIL image of mode from the scaled frame, with source's info."""
    import numpy
    from PIL import Image

    if mode == "LA":
        scaled = numpy.ascontiguousarray(scaled[..., ::3])
    result = Image.fromarray(scaled, mode)
    result.info = scaled_info(source.info, source.mode, source.size, result.size)
    return result
