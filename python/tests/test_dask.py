# SPDX-License-Identifier: MIT
"""zelmar.dask over a folder of generated pictures gives the files of a plain
serial loop, on the local scheduler, a LocalCluster and a cluster reached by
its address."""

import os
import pathlib
import threading
import weakref

import numpy as np
import pytest
from conftest import random_frame
from PIL import Image

import zelmar
import zelmar.dask

# Tornado, under distributed, warns about its own use of asyncio.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

SIZE = (48, 40)
OPTIONS = {"filter": "linear", "letterbox": 1.0, "fill": 0x2040FF}


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    """Eight pictures of three sizes in four modes, PNG and JPEG."""
    folder = tmp_path_factory.mktemp("pictures")
    paths = []
    for i, (size, mode, extension) in enumerate([
            ((64, 48), "RGB", "png"), ((64, 48), "RGBA", "png"), ((80, 60), "RGB", "jpg"),
            ((80, 60), "RGBA", "png"), ((33, 71), "RGB", "png"), ((64, 48), "L", "png"),
            ((33, 71), "P", "png"), ((64, 48), "RGB", "jpg")]):
        pixels = random_frame(*size, seed=i)
        image = Image.fromarray(pixels, "RGBA").convert(mode)
        path = folder / f"picture{i}.{extension}"
        image.save(path)
        paths.append(str(path))
    return paths


@pytest.fixture(scope="module")
def serial(pictures, tmp_path_factory):
    """The files the plain loop writes, by name."""
    folder = tmp_path_factory.mktemp("serial")
    for path in pictures:
        with Image.open(path) as image:
            zelmar.resize(image, SIZE, **OPTIONS).save(folder / os.path.basename(path))
    return {name: (folder / name).read_bytes() for name in os.listdir(folder)}


@pytest.fixture(scope="module")
def cluster():
    from dask.distributed import LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=2, processes=False, protocol="tcp",
                      dashboard_address=":0", silence_logs=40) as cluster:
        yield cluster


@pytest.fixture(scope="module")
def process_cluster():
    """Two worker processes, as a real cluster has: each imports zelmar itself."""
    from dask.distributed import LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=":0", silence_logs=40) as cluster:
        yield cluster


def written(folder):
    return {name: (folder / name).read_bytes() for name in os.listdir(folder)}


def check_run(pictures, serial, out_dir, given=None, **how):
    zelmar.dask._scalers.clear()
    given = pictures if given is None else given
    paths = zelmar.dask.resize_images(given, out_dir, SIZE, **how, **OPTIONS)
    assert paths == [str(out_dir / os.path.basename(p)) for p in pictures]
    assert written(out_dir) == serial
    # One scaler for each source size and alpha rule (straight for the
    # pictures with alpha, the palette one's included), reused for the rest:
    # grey and RGB pictures share the "channel" one, each kind in its own
    # format. (Every worker of these clusters runs in this process.)
    made = sorted((key[0], dict(key[2])["alpha"]) for key in zelmar.dask._scalers)
    assert made == [(size, alpha) for size in ((33, 71), (64, 48), (80, 60))
                    for alpha in ("channel", "straight")]


def test_the_local_scheduler_writes_the_serial_loops_files(pictures, serial, tmp_path):
    check_run(pictures, serial, tmp_path / "threads")
    # Any iterable of path-like objects.
    check_run(pictures, serial, tmp_path / "sync", (pathlib.Path(p) for p in pictures),
              scheduler="sync")


def test_a_local_cluster_writes_the_serial_loops_files(pictures, serial, cluster, tmp_path):
    check_run(pictures, serial, tmp_path / "cluster", scheduler=cluster)


def test_a_cluster_by_its_address_writes_the_serial_loops_files(pictures, serial,
                                                                process_cluster, tmp_path):
    from dask.distributed import Client

    address = process_cluster.scheduler_address
    assert address.startswith("tcp://")
    out_dir = tmp_path / "address"
    zelmar.dask.resize_images(pictures, out_dir, SIZE, scheduler=address, **OPTIONS)
    assert written(out_dir) == serial
    # Each worker process made at most one scaler per source size and alpha
    # rule.
    with Client(address) as client:
        cached = client.run(
            lambda: [(key[0], dict(key[2])["alpha"]) for key in zelmar.dask._scalers])
    assert sum(len(kinds) for kinds in cached.values()) <= 2 * 3 * 2
    for kinds in cached.values():
        assert len(kinds) == len(set(kinds))


def test_an_active_client_is_used_and_tasks_can_be_built_lazily(pictures, serial, cluster,
                                                                tmp_path):
    import dask
    from dask.distributed import Client

    tasks = zelmar.dask.resize_images(pictures, tmp_path, SIZE, compute=False, **OPTIONS)
    assert not os.listdir(tmp_path)
    with Client(cluster):
        dask.compute(*tasks)
    assert written(tmp_path) == serial


def test_suffix_changes_the_format(pictures, tmp_path):
    paths = zelmar.dask.resize_images(pictures[:2], tmp_path, SIZE, suffix=".bmp")
    assert [os.path.basename(p) for p in paths] == ["picture0.bmp", "picture1.bmp"]
    with Image.open(paths[1]) as image:
        assert image.format == "BMP" and image.size == SIZE


def test_bad_arguments_are_refused_before_any_task_runs(pictures, tmp_path):
    with pytest.raises(ValueError, match="would both be written to picture0.png"):
        zelmar.dask.resize_images([pictures[0], pictures[0]], tmp_path, SIZE)
    with pytest.raises(ValueError, match="no picture format for the extension '.xyz'"):
        zelmar.dask.resize_images(pictures[:1], tmp_path / "out", SIZE, suffix=".xyz")
    with pytest.raises(TypeError, match="unexpected keyword argument 'interpolation'"):
        zelmar.dask.resize_images(pictures[:1], tmp_path / "out", SIZE, interpolation=2)
    with pytest.raises(ValueError, match="unknown fit 'contain'"):
        zelmar.dask.resize_images(pictures[:1], tmp_path / "out", SIZE, fit="contain")
    with pytest.raises(ValueError, match="quality must be an integer from 1 to 100, not 0"):
        zelmar.dask.resize_images(pictures[:1], tmp_path / "out", SIZE, quality=0)
    assert not (tmp_path / "out").exists()


def test_a_forked_worker_scales_with_the_scalers_it_inherits(pictures, tmp_path):
    # The parent's scaler has worker threads, which a forked child lacks:
    # there it makes the frame on the calling thread, with the same bytes.
    options = dict(OPTIONS, threads=2)
    zelmar.dask.resize_file(pictures[0], str(tmp_path / "parent.png"), SIZE, **options)
    pid = os.fork()
    if pid == 0:
        import signal

        signal.alarm(20)
        try:
            zelmar.dask.resize_file(pictures[0], str(tmp_path / "child.png"), SIZE, **options)
        finally:
            os._exit(0 if (tmp_path / "child.png").exists() else 1)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    assert (tmp_path / "child.png").read_bytes() == (tmp_path / "parent.png").read_bytes()


def test_a_link_planted_at_a_temporary_name_is_not_written_through(pictures, serial, tmp_path):
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    victim = tmp_path / "victim.txt"
    victim.write_bytes(b"not a picture")
    # A link at each name .NAME.PID.THREAD.tmp that the tasks, all run on
    # this thread, could guess for a temporary.
    names = [os.path.basename(path) for path in pictures[:3]]
    for name in names:
        (out_dir / f".{name}.{os.getpid()}.{threading.get_ident()}.tmp").symlink_to(victim)
    zelmar.dask.resize_images(pictures[:3], out_dir, SIZE, scheduler="sync", **OPTIONS)
    assert victim.read_bytes() == b"not a picture"
    mask = os.umask(0)
    os.umask(mask)
    for name in names:
        output = out_dir / name
        assert not output.is_symlink() and output.read_bytes() == serial[name]
        # A plain new file's permissions, not the private ones of a temporary.
        assert output.stat().st_mode & 0o777 == 0o666 & ~mask
    assert sorted(os.listdir(out_dir)) == sorted(names + [
        f".{name}.{os.getpid()}.{threading.get_ident()}.tmp" for name in names])


def test_the_scaler_cache_keeps_the_sizes_used_last_and_lets_the_rest_go(tmp_path):
    kept = 8  # as the module's documentation says
    sizes = [(30 + i, 20 + i % 3) for i in range(3 * kept)]
    paths = []
    for i, size in enumerate(sizes):
        paths.append(str(tmp_path / f"size{i}.png"))
        Image.fromarray(random_frame(*size, channels=3, seed=i), "RGB").save(paths[-1])
    zelmar.dask._scalers.clear()
    made = []
    for i, path in enumerate(paths):
        zelmar.dask.resize_file(path, str(tmp_path / "out.png"), SIZE)
        made += [weakref.ref(scaler) for scaler in zelmar.dask._scalers.values()]
        assert len(zelmar.dask._scalers) <= kept
        if i == kept - 1:
            # The cache is full: the first size, used again, becomes the
            # newest, so that the next size makes the second one go.
            zelmar.dask.resize_file(paths[0], str(tmp_path / "out.png"), SIZE)
        if i == kept:
            assert sizes[0] in [key[0] for key in zelmar.dask._scalers]
            assert sizes[1] not in [key[0] for key in zelmar.dask._scalers]
    cached = [key[0] for key in zelmar.dask._scalers]
    assert sorted(cached) == sorted(sizes[-kept:])
    # Nothing else holds the scalers let go: they, and their memory, are gone.
    alive = {id(ref()) for ref in made if ref() is not None}
    assert len(alive) == len(cached)
