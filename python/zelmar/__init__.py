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
_PIL_MODES = ("RGBA", "RGBX", "RGB")


def _pil_to_array(image):
    """Returns (array, mode) for a PIL image: 4 channels for RGBA/RGBX, else 3."""
    import numpy

    mode = image.mode
    if mode not in _PIL_MODES:
        has_alpha = "A" in mode or "transparency" in image.info
        mode = "RGBA" if has_alpha else "RGB"
        image = image.convert(mode)
    return numpy.asarray(image), mode


def resize(image: Any, size: Tuple[int, int], **options: Any) -> Any:
    """resize(image, size, **options) -> numpy.ndarray or PIL.Image.Image

    Scales one picture to size = (width, height) with a Scaler made for it;
    `options` are Scaler's keyword options (filter, geometry, letterbox,
    fill, threads, fourth_byte, order).

    image is a numpy array of shape (height, width, 4 or 3) and dtype uint8
    (the result is a new array of the same kind), or a PIL.Image.Image (the
    result is a new image): RGBA, RGBX and RGB images keep their mode; other
    modes are converted to RGBA when they have alpha or transparency, else
    to RGB. For PIL images the byte order is "rgba", so `fill` comes out as
    given.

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
