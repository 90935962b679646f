# SPDX-License-Identifier: MIT
"""Scale many pictures with Dask: its local scheduler, a LocalCluster, or a cluster.

    import zelmar.dask
    results = zelmar.dask.resize_images(paths, "thumbs/", (320, 180), fit="inside")
    failed = [r for r in results if isinstance(r, zelmar.dask.PictureFailed)]
    zelmar.dask.resize_images(paths, "thumbs/", (320, 180), fit="cover", quality=90,
                              scheduler="tcp://scheduler:8786", errors="raise")

Each picture is one task: it is read with PIL, turned upright by its EXIF
orientation, scaled with zelmar and written under the same name in out_dir,
as the format of its extension, with its colour profile, EXIF (orientation
reset) and pixel density kept; grey stays grey and transparency stays where
the format keeps it. A picture that cannot be read or written is reported
in the results, and the others are written. Every worker
process keeps the Scalers of the last 8 (source size, destination size,
options) it used and reuses them for every picture of those sizes; the
workers must be able to import zelmar and to read and write the paths given
(a shared file system).
"""

import collections
import os
import tempfile
import threading
from typing import Any, Iterable, List, Literal, Optional, Tuple, Union

import dask

import zelmar
from zelmar import _pil

__all__ = ["resize_images", "resize_file", "output_paths", "picture_size", "PictureFailed",
           "BatchFailed", "FITS"]

FITS = ("stretch", "inside", "cover")
Fit = Literal["stretch", "inside", "cover"]

# Formats that cannot hold alpha: transparent pictures are composited over
# black for them, as the zelmar command does.
_WITHOUT_ALPHA = {"JPEG", "MPO", "PPM", "PCX", "EPS"}
# Formats whose writers take quality=.
_WITH_QUALITY = {"JPEG", "MPO", "WEBP"}


class PictureFailed(Exception):
    """One picture that was not written: its path, and why (the error's type
    and message, as text, so that it crosses from any worker)."""

    def __init__(self, path: str, reason: str):
        super().__init__(path, reason)
        self.path, self.reason = path, reason

    def __str__(self):
        return f"{self.path}: {self.reason}"


class BatchFailed(Exception):
    """Raised by resize_images(..., errors="raise") after every picture was
    tried: `results` holds a result per picture, as it returns them."""

    def __init__(self, results):
        failed = [r for r in results if isinstance(r, PictureFailed)]
        listed = "; ".join(str(f) for f in failed[:5]) + ("; ..." if len(failed) > 5 else "")
        super().__init__(f"{len(failed)} of {len(results)} pictures failed: {listed}")
        self.results = results

# This process's scalers of the sizes used last, the newest at the end: one
# per (source size, destination size, options). A batch of many sizes makes
# each scaler once per run of its size rather than keeping all of them, and
# those let go are freed. A Scaler runs one frame at a time, so the threads
# of one worker that need the same scaler take turns on it.
_SCALERS_KEPT = 8
_scalers = collections.OrderedDict()
_scalers_lock = threading.Lock()


def _new_lock_in_child():
    # The lock may have been held by a thread of the parent, which the child
    # lacks; the scalers themselves work in the child.
    global _scalers_lock
    _scalers_lock = threading.Lock()


os.register_at_fork(after_in_child=_new_lock_in_child)


def _options_key(options):
    def hashable(value):
        return tuple(value) if isinstance(value, list) else value

    return tuple(sorted((name, hashable(value)) for name, value in options.items()))


def _scaler_for(src_size, dst_size, options):
    key = (tuple(src_size), tuple(dst_size), _options_key(options))
    with _scalers_lock:
        scaler = _scalers.get(key)
        if scaler is None:
            scaler = _scalers[key] = zelmar.Scaler(src_size, dst_size, **options)
            while len(_scalers) > _SCALERS_KEPT:
                _scalers.popitem(last=False)
        else:
            _scalers.move_to_end(key)
        return scaler


def _new_file_mode():
    """The permission bits of a plain new file: 0o666 less the umask, read
    without changing it (changing it would race with other threads)."""
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return 0o666 & ~int(line.split()[1], 8)
    except OSError:
        pass
    mask = os.umask(0o022)
    os.umask(mask)
    return 0o666 & ~mask


def _format_of(out_path):
    from PIL import Image

    extension = os.path.splitext(out_path)[1].lower()
    file_format = Image.registered_extensions().get(extension)
    if file_format is None:
        raise ValueError(f"{out_path}: no picture format for the extension {extension!r}")
    return file_format


def _save_atomically(image, out_path, **save_options):
    """Writes the image to a new temporary file in its folder, then renames it
    over out_path, so that a failed write leaves no partial file. The
    temporary's name is random and it is made with O_EXCL, so a name planted
    in the folder beforehand (a link, say) is never written through."""
    file_format = _format_of(out_path)
    folder, name = os.path.split(out_path)
    descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp",
                                             dir=folder or ".")
    try:
        # mkstemp makes the file private; the output gets a plain file's bits.
        os.fchmod(descriptor, _new_file_mode())
        with os.fdopen(descriptor, "wb") as file:
            descriptor = None
            image.save(file, format=file_format, **save_options)
        os.replace(temporary, out_path)
    except BaseException:
        if descriptor is not None:
            os.close(descriptor)
        try:
            os.remove(temporary)
        except FileNotFoundError:
            pass
        raise


def _rounded(a, b, c):
    """a x b / c rounded to the nearest integer, halves up, at least 1."""
    return max(1, (2 * a * b + c) // (2 * c))


def picture_size(source: Tuple[int, int], size: Tuple[int, int], fit: Fit = "stretch",
                 shrink_only: bool = False) -> Tuple[Tuple[int, int], Tuple[int, int]]:
    """(scaled size, written size) of a picture of source size for the box
    size = (width, height):
      "stretch"  the box itself, the aspect not kept
      "inside"   the largest size of the picture's aspect inside the box
      "cover"    the smallest size of its aspect that covers the box, then
                 cropped to the box, centred
    With shrink_only no side is enlarged: a picture that already fits keeps
    its size ("inside", "cover"), or a side smaller than the box's keeps its
    own ("stretch"), and the crop of "cover" is at most the scaled picture.
    Sides are rounded to the nearest pixel, halves up, and are at least 1."""
    sw, sh = (int(v) for v in source)
    w, h = (int(v) for v in size)
    if fit not in FITS:
        raise ValueError(f"unknown fit {fit!r}; expected one of {', '.join(map(repr, FITS))}")
    if w < 1 or h < 1:
        raise ValueError(f"the box {w}x{h} has no pixels; its sides must be 1 to 32767")
    if fit == "stretch":
        scaled = (min(w, sw), min(h, sh)) if shrink_only else (w, h)
        return scaled, scaled
    # Full width when the box is relatively taller than the picture
    # (w / sw <= h / sh) for "inside", relatively wider for "cover".
    width_leads = (w * sh <= h * sw) == (fit == "inside")
    if width_leads:
        scaled = (w, _rounded(sh, w, sw))
    else:
        scaled = (_rounded(sw, h, sh), h)
    if fit == "inside":
        scaled = (min(scaled[0], w), min(scaled[1], h))
    else:
        scaled = (max(scaled[0], w), max(scaled[1], h))
    if shrink_only and (scaled[0] > sw or scaled[1] > sh):
        scaled = (sw, sh)
    if fit == "inside":
        return scaled, scaled
    return scaled, (min(w, scaled[0]), min(h, scaled[1]))


def _without_alpha(image):
    """A picture for a format that holds no alpha: composited over black."""
    from PIL import Image

    grey = image.mode == "LA"
    rgba = image.convert("RGBA")
    flat = Image.alpha_composite(Image.new("RGBA", rgba.size, (0, 0, 0, 255)), rgba)
    flat = flat.convert("L" if grey else "RGB")
    flat.info = image.info
    return flat


def _save_options(image, file_format, quality):
    """What the writer is asked to keep: PNG's writer falls back on the
    image's info for the colour profile, the others take it only this way."""
    options = {}
    for key in ("icc_profile", "exif"):
        if image.info.get(key):
            options[key] = image.info[key]
    dpi = image.info.get("dpi")
    if isinstance(dpi, tuple) and len(dpi) == 2:
        options["dpi"] = tuple(max(1, round(v)) for v in dpi)
    if quality is not None and file_format in _WITH_QUALITY:
        options["quality"] = quality
    return options


def resize_file(path: str, out_path: str, size: Tuple[int, int], *, fit: Fit = "stretch",
                shrink_only: bool = False, quality: Optional[int] = None, rotate: bool = True,
                **options: Any) -> str:
    """Reads the picture at path, turns it upright by its EXIF orientation
    (unless rotate=False), scales it into size = (width, height) as `fit` and
    shrink_only say (see picture_size) with this process's Scaler for its
    sizes and options, and writes it to out_path in the format of its
    extension, keeping its mode as zelmar.resize does, and its colour
    profile, EXIF (its orientation reset once applied) and pixel density
    (scaled). A transparent picture is composited over black for a format
    without alpha (JPEG). quality (1 to 100) is given to the JPEG and WebP
    writers; their default otherwise. Returns out_path; raises what reading,
    scaling or writing raises. This is the task that resize_images runs."""
    from PIL import Image, ImageOps

    options = dict(options)
    zelmar._check_options(options)
    if options.setdefault("order", "rgba") not in ("rgba", "rgb"):
        raise ValueError("pictures read with PIL are in 'rgba' order")
    _check_quality(quality)
    file_format = _format_of(out_path)
    with Image.open(path) as image:
        image.load()
        if rotate:
            image = ImageOps.exif_transpose(image)
        pixels, mode, alpha = _pil.pil_to_array(image, deep_levels="map")
        scaled_size, written_size = picture_size(image.size, size, fit, shrink_only)
        if options.get("fourth_byte", "channel") == "channel":
            options.setdefault("alpha", alpha)
        scaled = _scaler_for(image.size, scaled_size, options)(pixels)
        if written_size != scaled_size:
            left = (scaled_size[0] - written_size[0]) // 2
            top = (scaled_size[1] - written_size[1]) // 2
            scaled = scaled[top:top + written_size[1], left:left + written_size[0]]
        import numpy

        result = _pil.result_image(numpy.ascontiguousarray(scaled), mode, image)
        result.info = _pil.scaled_info(image.info, image.mode, image.size, scaled_size)
    if mode == "RGBX":
        result = result.convert("RGB")
    elif mode == "RGBa":  # files hold straight alpha
        result = result.convert("RGBA")
    if file_format in _WITHOUT_ALPHA and result.mode in ("RGBA", "LA"):
        result = _without_alpha(result)
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    _save_atomically(result, out_path, **_save_options(result, file_format, quality))
    return out_path


def _check_quality(quality):
    if quality is not None and (isinstance(quality, bool) or not isinstance(quality, int)
                                or not 1 <= quality <= 100):
        raise ValueError(f"quality must be an integer from 1 to 100, not {quality!r}")


def _resize_task(path, out_path, size, settings, options):
    """resize_file, with a failure returned as a PictureFailed."""
    try:
        return resize_file(path, out_path, size, **settings, **options)
    except Exception as error:  # one picture's failure is reported, not raised
        return PictureFailed(path, f"{type(error).__name__}: {error}")


def output_paths(paths: Iterable[Any], out_dir: Any, suffix: Optional[str] = None) -> List[str]:
    """The file each picture is written to: out_dir/its name, with its
    extension replaced by suffix (".png", ".jpg" ...) when given. Two
    pictures of the same name are refused (ValueError)."""
    outputs = []
    seen = {}
    for path in paths:
        name = os.path.basename(os.fspath(path))
        if suffix is not None:
            name = os.path.splitext(name)[0] + suffix
        if name in seen:
            raise ValueError(f"{seen[name]} and {path} would both be written to {name}")
        seen[name] = path
        outputs.append(os.path.join(os.fspath(out_dir), name))
    return outputs


def resize_images(paths: Iterable[Any], out_dir: Any, size: Tuple[int, int], *,
                  fit: Fit = "stretch", shrink_only: bool = False,
                  quality: Optional[int] = None, rotate: bool = True,
                  errors: Literal["return", "raise"] = "return", scheduler: Any = None,
                  compute: bool = True, suffix: Optional[str] = None,
                  **options: Any) -> List[Union[str, PictureFailed]]:
    """Scales every picture in paths into size = (width, height) and writes
    it to out_dir under its own name (its extension replaced by suffix when
    given), one Dask task per picture, as resize_file does:
      fit          "stretch" (default: exactly size), "inside" (the
                   largest size of the picture's aspect in the box) or
                   "cover" (the box covered, then cropped centred)
      shrink_only  never enlarge a picture (see picture_size)
      quality      1 to 100 for JPEG and WebP; their default otherwise
      rotate       apply the EXIF orientation (default True)
      options      zelmar.Scaler's (filter, geometry, letterbox, fill,
                   threads, fourth_byte, alpha; by default the alpha of each
                   picture's mode, as zelmar.resize takes it)

    scheduler says where the tasks run:
      None                  Dask's default: the active dask.distributed
                            Client if there is one, else local threads
      "threads", "sync",    one of Dask's local schedulers
      "processes"
      "tcp://host:port"     the scheduler of a running cluster, connected
                            to for this call
      a Client or a cluster (dask.distributed.LocalCluster, ...)

    Returns a result per picture, in the order of paths: the file written,
    or a PictureFailed (an Exception) naming the picture and why, for one
    that could not be read or written; the others are written all the same.
    errors="raise" raises BatchFailed, holding those results, after all were
    tried when any failed. With compute=False, the list of dask.delayed
    tasks that give those results, for dask.compute or a Client. Output
    folders are made when missing. The arguments themselves (a suffix with
    no format, two pictures of one name, unknown keywords, a fit) are
    checked first and raise before any task runs.
    """
    if errors not in ("return", "raise"):
        raise ValueError(f"errors must be 'return' or 'raise', not {errors!r}")
    zelmar._check_options(options)
    paths = [os.fspath(path) for path in paths]
    outputs = output_paths(paths, out_dir, suffix)
    for out in outputs:
        _format_of(out)
    picture_size((16, 16), size, fit, shrink_only)  # the box and fit, checked once
    _check_quality(quality)
    settings = {"fit": fit, "shrink_only": shrink_only, "quality": quality, "rotate": rotate}
    task = dask.delayed(_resize_task, pure=False)
    tasks = [task(path, out, tuple(size), settings, options)
             for path, out in zip(paths, outputs)]
    if not compute:
        return tasks
    if scheduler is None or isinstance(scheduler, str) and "://" not in scheduler:
        results = list(dask.compute(*tasks, scheduler=scheduler))
    else:
        from dask.distributed import Client

        if isinstance(scheduler, Client):
            results = list(dask.compute(*tasks, scheduler=scheduler))
        else:
            with Client(scheduler, set_as_default=False) as client:
                results = list(dask.compute(*tasks, scheduler=client))
    if errors == "raise" and any(isinstance(r, PictureFailed) for r in results):
        raise BatchFailed(results)
    return results
