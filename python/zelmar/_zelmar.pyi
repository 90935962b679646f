# SPDX-License-Identifier: MIT
# Types of the compiled part of zelmar (python/src/module.cpp).
from typing import Literal, Optional, Sequence, SupportsIndex, Tuple, TypeVar, Union, overload

import numpy
import numpy.typing

Size = Tuple[SupportsIndex, SupportsIndex]
Filter = Literal["nearest", "bilinear", "fixed-cubic", "linear", "cubic"]
Geometry = Literal["centred", "engine"]
FourthByte = Literal["channel", "opaque", "engine"]
Alpha = Literal["channel", "straight", "premultiplied"]
ByteOrder = Literal["bgra", "rgba", "bgr", "rgb"]
ChromaSiting = Literal["left", "centre", "top-left"]
Matrix = Literal["bt709", "bt601", "bt2020", "bt709-full", "bt601-full", "bt2020-full"]
# One array: (h, w, 4), (h, w, 3), (h, w), (h, w, 1) or OpenCV's one-array I420.
Frame = numpy.typing.NDArray[numpy.uint8]
# Planar YUV: (y, u, v) or (y, uv).
Planes = Tuple[Frame, ...]
AnyFrame = TypeVar("AnyFrame", Frame, Planes)

MAX_THREADS: int
FILTERS: Tuple[str, ...]
GEOMETRIES: Tuple[str, ...]
SCALER_KEYWORDS: Tuple[str, ...]
__version__: str

class Scaler:
    """Scales uint8 frames of src_size to dst_size, each kind in its own format."""

    def __init__(
        self,
        src_size: Size,
        dst_size: Optional[Size] = None,
        *,
        scale: Optional[float] = None,
        fx: Optional[float] = None,
        fy: Optional[float] = None,
        filter: Filter = "cubic",
        geometry: Geometry = "centred",
        letterbox: Union[None, float, Size] = None,
        fill: SupportsIndex = 0x000000,
        threads: SupportsIndex = 0,
        fourth_byte: FourthByte = "channel",
        alpha: Alpha = "channel",
        order: ByteOrder = "bgra",
        chroma_siting: ChromaSiting = "left",
        matrix: Matrix = "bt709",
    ) -> None: ...
    @overload
    def __call__(self, frame: Frame, out: Optional[Frame] = None) -> Frame: ...
    @overload
    def __call__(self, frame: Sequence[Frame], out: Optional[Sequence[Frame]] = None) -> Planes: ...
    def _scale_repeatedly(self, frame: Union[Frame, Sequence[Frame]],
                          out: Union[Frame, Sequence[Frame]], count: int) -> None: ...
    @property
    def src_size(self) -> Tuple[int, int]: ...
    @property
    def dst_size(self) -> Tuple[int, int]: ...
    @property
    def filter(self) -> str: ...
    @property
    def geometry(self) -> str: ...
    @property
    def letterbox(self) -> Union[None, float, Size]: ...
    @property
    def fill(self) -> int: ...
    @property
    def threads(self) -> int: ...
    @property
    def fourth_byte(self) -> str: ...
    @property
    def alpha(self) -> str: ...
    @property
    def order(self) -> str: ...
    @property
    def chroma_siting(self) -> str: ...
    @property
    def matrix(self) -> str: ...
