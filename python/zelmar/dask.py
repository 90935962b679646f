# SPDX-License-Identifier: MIT
"""Scale many pictures with Dask: its local scheduler, a LocalCluster, or a cluster.

    import zelmar.dask
    written = zelmar.dask.resize_images(paths, "thumbs/", (320, 180))
    written = zelmar.dask.resize_images(paths, "thumbs/", (320, 180),
                                        scheduler="tcp://scheduler:8786")

Each picture is one task: it is read with PIL, scaled with zelmar and written
under the same name in out_dir, as the format of its extension. Every worker
process keeps the Scalers of the last 8 (source size, destination size,
options) it used and reuses them for every picture of those sizes; the
workers must be able to import zelmar and to read and write the paths given
(a shared file system).
"""

import collections
import os
import tempfile
import threading
from typing import Any, Iterable, List, Optional, Tuple

import dask

import zelmar

__all__ = ["resize_images", "resize_file", "output_paths"]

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


def _save_atomically(image, out_path):
    """Writes the image to a new temporary file in its folder, then renames it
    over out_path, so that a failed write leaves no partial file. The
    temporary's name is random and it is made with O_EXCL, so a name planted
    in the folder beforehand (a link, say) is never written through."""
    from PIL import Image

    extension = os.path.splitext(out_path)[1].lower()
    file_format = Image.registered_extensions().get(extension)
    if file_format is None:
        raise ValueError(f"{out_path}: no picture format for the extension {extension!r}")
    folder, name = os.path.split(out_path)
    descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp",
                                             dir=folder or ".")
    try:
        # mkstemp makes the file private; the output gets a plain file's bits.
        os.fchmod(descriptor, _new_file_mode())
        with os.fdopen(descriptor, "wb") as file:
            descriptor = None
            image.save(file, format=file_format)
        os.replace(temporary, out_path)
    except BaseException:
        if descriptor is not None:
            os.close(descriptor)
        try:
            os.remove(temporary)
        except FileNotFoundError:
            pass
        raise


def resize_file(path: str, out_path: str, size: Tuple[int, int], **options: Any) -> str:
    """Reads the picture at path, scales it to size = (width, height) with this
    process's Scaler for its size and options, and writes it to out_path in
    the format of its extension. Returns out_path.

    Modes are handled as zelmar.resize handles PIL images; the result is
    written as RGBA or RGB. This is the task that resize_images runs."""
    from PIL import Image

    options = dict(options)
    if options.setdefault("order", "rgba") != "rgba":
        raise ValueError("pictures read with PIL are in 'rgba' order")
    with Image.open(path) as image:
        image.load()
        # Four channels, so that the cached scaler keeps no copies of
        # three-channel frames: the task's own arrays go with the task.
        pixels, mode = zelmar._pil_to_array(image, four_channels=True)
        source_size = image.size
    zelmar._alpha_for_mode(mode, options)
    scaled = _scaler_for(source_size, size, options)(pixels)
    result = Image.fromarray(scaled, mode)
    if mode == "RGBX":
        result = result.convert("RGB")
    elif mode == "RGBa":  # files hold straight alpha
        result = result.convert("RGBA")
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    _save_atomically(result, out_path)
    return out_path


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
                  scheduler: Any = None, compute: bool = True, suffix: Optional[str] = None,
                  **options: Any) -> List[Any]:
    """Scales every picture in paths to size = (width, height) and writes it
    to out_dir under its own name (its extension replaced by suffix when
    given), one Dask task per picture. options are zelmar.Scaler's (filter,
    geometry, letterbox, fill, threads, fourth_byte, alpha; by default the
    alpha of each picture's mode, as zelmar.resize takes it).

    scheduler says where the tasks run:
      None                  Dask's default: the active dask.distributed
                            Client if there is one, else local threads
      "threads", "sync",    one of Dask's local schedulers
      "processes"
      "tcp://host:port"     the scheduler of a running cluster, connected
                            to for this call
      a Client or a cluster (dask.distributed.LocalCluster, ...)

    Returns the list of files written, in the order of paths; with
    compute=False, the list of dask.delayed tasks that write them, for
    dask.compute or a Client. Output folders are made when missing.
    """
    paths = [os.fspath(path) for path in paths]
    outputs = output_paths(paths, out_dir, suffix)
    task = dask.delayed(resize_file, pure=False)
    tasks = [task(path, out, tuple(size), **options)
             for path, out in zip(paths, outputs)]
    if not compute:
        return tasks
    if scheduler is None or isinstance(scheduler, str) and "://" not in scheduler:
        return list(dask.compute(*tasks, scheduler=scheduler))
    from dask.distributed import Client

    if isinstance(scheduler, Client):
        return list(dask.compute(*tasks, scheduler=scheduler))
    with Client(scheduler, set_as_default=False) as client:
        return list(dask.compute(*tasks, scheduler=client))
