# SPDX-License-Identifier: MIT
# Types of the compiled part of zelmar (python/src/module.cpp).
from typing import Literal, Optional, Tuple, Union

import numpy
import numpy.typing

Size = Tuple[int, int]
Filter = Literal["nearest", "bilinear", "fixed-cubic", "linear", "cubic"]
Geometry = Literal["centred", "engine"]
FourthByte = Literal["channel", "opaque", "engine"]
Alpha = Literal["channel", "straight", "premultiplied"]
ByteOrder = Literal["bgra", "rgba"]
Frame = numpy.typing.NDArray[numpy.uint8]

MAX_THREADS: int
FILTERS: Tuple[str, ...]
GEOMETRIES: Tuple[str, ...]
__version__: str

class Scaler:
    """Scales (height, width, 4 or 3) uint8 frames of src_size to dst_size."""

    def __init__(
        self,
        src_size: Size,
        dst_size: Size,
        *,
        filter: Filter = "cubic",
        geometry: Geometry = "centred",
        letterbox: Union[None, float, Size] = None,
        fill: int = 0x000000,
        threads: int = 0,
        fourth_byte: FourthByte = "channel",
        alpha: Alpha = "channel",
        order: ByteOrder = "bgra",
    ) -> None: ...
    def __call__(self, frame: Frame, out: Optional[Frame] = None) -> Frame: ...
    def _scale_repeatedly(self, frame: Frame, out: Frame, count: int) -> None: ...
    @property
    def src_size(self) -> Size: ...
    @property
    def dst_size(self) -> Size: ...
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
