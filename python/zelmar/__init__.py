# SPDX-License-Identifier: MIT
"""Exact fixed-size frame scaling for numpy arrays and PIL images.

    import zelmar
    scaler = zelmar.Scaler((1280, 720), (1920, 1080))   # sizes are (width, height)
    big = scaler(frame)                                  # (720, 1280, 3) uint8 -> (1080, 1920, 3)
    scaler(frame, out=big)                               # into an existing array
    y, u, v = scaler((y, u, v))                          # planar YUV, plane by plane
    thumb = zelmar.resize(pil_image, (320, 180))         # one-shot, numpy or PIL
    half = zelmar.resize(frame, scale=0.5)

Frames are taken as they are: (h, w, 4), (h, w, 3), grey (h, w) and (h, w, 1)
uint8 arrays, and planar YUV as a tuple of planes. A Scaler does all its
preparation when it is made; every frame after that is integer arithmetic
with the GIL released, and gives the same bytes on every processor and
thread count. See help(zelmar.Scaler) for the options.
zelmar.dask scales folders of pictures on a Dask scheduler or cluster.
"""

from typing import TYPE_CHECKING, Any, Optional, Sequence, SupportsIndex, Tuple, overload

from ._zelmar import FILTERS, GEOMETRIES, MAX_THREADS, SCALER_KEYWORDS, Scaler, __version__
from ._pil import pil_to_array as _pil_to_array
from ._pil import result_image as _result_image

if TYPE_CHECKING:
    import numpy
    import numpy.typing
    import PIL.Image

    Frame = numpy.typing.NDArray[numpy.uint8]

__all__ = ["Scaler", "resize", "FILTERS", "GEOMETRIES", "MAX_THREADS", "__version__"]

# The keywords resize passes on to Scaler: all but the size, its own argument.
_OPTIONS = tuple(name for name in SCALER_KEYWORDS if name != "dst_size")


def _check_options(options):
    for name in options:
        if name not in _OPTIONS:
            hint = ""
            if name in ("interpolation", "resample", "method"):
                hint = " (the filter is filter=: " + ", ".join(repr(f) for f in FILTERS) + ")"
            elif name in ("dsize", "dst_size"):
                hint = " (the size is the second argument, size=(width, height))"
            raise TypeError(f"resize() got an unexpected keyword argument {name!r}{hint}; "
                            f"the accepted keywords are size, {', '.join(_OPTIONS)}")


def _source_size(image):
    """(width, height) of a numpy frame or a tuple of planes."""
    import numpy

    if isinstance(image, (tuple, list)) and image and isinstance(image[0], numpy.ndarray):
        image = image[0]
    if not isinstance(image, numpy.ndarray):
        raise TypeError("image must be a numpy.ndarray, a tuple of plane arrays or a "
                        "PIL.Image.Image, not " + type(image).__name__)
    if image.ndim not in (2, 3):
        raise ValueError(f"image has shape {image.shape}; expected (height, width, 4), "
                         "(height, width, 3), (height, width) or (height, width, 1)")
    return image.shape[1], image.shape[0]


_Size = Optional[Tuple[SupportsIndex, SupportsIndex]]


@overload
def resize(image: "PIL.Image.Image", size: _Size = None, **options: Any) -> "PIL.Image.Image": ...
@overload
def resize(image: "Frame", size: _Size = None, **options: Any) -> "Frame": ...
@overload
def resize(image: Sequence["Frame"], size: _Size = None, **options: Any) -> Tuple["Frame", ...]: ...


def resize(image, size=None, **options):
    """resize(image, size=None, **options) -> numpy.ndarray, tuple or PIL.Image.Image

    Scales one picture to size = (width, height) (integers of any type), or
    by scale= or fx= and fy= when size is not given, with a Scaler made for
    it; `options` are Scaler's keyword options (filter, geometry, letterbox,
    fill, threads, fourth_byte, alpha, order, chroma_siting, matrix). An
    unknown keyword raises TypeError naming it and the accepted ones.

    A numpy array (h, w, 4), (h, w, 3), (h, w) or (h, w, 1) of uint8, or a
    tuple of YUV planes (see help(zelmar.Scaler)), gives a result of the
    same kind; a 2-D array is read as grey (OpenCV's one-array I420 needs a
    Scaler, which knows the frame's size). Arrays take the Scaler's default
    alpha="channel".

    A PIL.Image.Image gives a new image of the same mode:
      L, RGB, RGBX    scaled as grey, RGB and RGBX pixels
      RGBA, LA        with alpha="straight" (as PNG files hold alpha), so the
                      colour of transparent pixels does not darken the edges
                      of visible ones; LA scales as the RGBA pixels (l, l, l, a)
      RGBa            with alpha="premultiplied"
      1               as L, and comes back L
      P, PA           as RGBA when they have transparency, else as RGB, and
                      come back so: a scaled picture has colours its palette
                      lacks
      CMYK, YCbCr,    converted to RGB first, and come back RGB (a CMYK or
      LAB, HSV        LAB colour profile is dropped, as it does not fit RGB)
      I;16, I;16B,    refused (ValueError): their levels have more than 8
      I, F            bits, which the result would lose. zelmar.dask reads
                      files of 16-bit grey as the zelmar command does,
                      mapped to 8 bits from their whole range (30000 becomes
                      117)
    Grey with a transparent level (info["transparency"]) comes back LA and
    RGB with a transparent colour RGBA. Options given win over the mode's
    alpha. The image's info (ICC profile, EXIF, ...) is carried to the result,
    with its DPI scaled so that the print size stays the same; PNG files
    saved from it keep the profile, and zelmar.dask passes it to every
    format's writer. For PIL images the byte order is "rgba", so `fill`
    comes out as given.

    Making a Scaler costs more than one frame: to scale many frames of one
    size, make a Scaler once and call it.
    """
    _check_options(options)
    try:
        from PIL import Image
    except ImportError:  # PIL is optional for numpy input
        Image = None
    if Image is not None and isinstance(image, Image.Image):
        order = options.setdefault("order", "rgba")
        if order not in ("rgba", "rgb"):
            raise ValueError(f"a PIL image's bytes are in 'rgba' order, not {order!r}")
        pixels, mode, alpha = _pil_to_array(image)
        if options.get("fourth_byte", "channel") == "channel":
            options.setdefault("alpha", alpha)
        scaler = Scaler(image.size, size, **options)
        return _result_image(scaler(pixels), mode, image)
    return Scaler(_source_size(image), size, **options)(image)
