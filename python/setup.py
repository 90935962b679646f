# SPDX-License-Identifier: MIT
"""Builds the zelmar package for pip from this repository.

The extension and the shared library it is built against come from the
repository's own CMake build (the folder above this one), with Python's
headers and pybind11 from the interpreter running pip; the wheel carries
libzelmar.so.0 beside the extension, which finds it there. Needs CMake, a
C++20 compiler and pybind11 (tools/install-deps.sh installs them on Debian),
and nothing from the network with --no-build-isolation.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
REPOSITORY = HERE.parent


def project_version():
    # The release is written once, in the header's ZELMAR_VERSION_ lines.
    text = (REPOSITORY / "include" / "zelmar" / "zelmar.h").read_text()
    parts = [re.search(rf"^#define ZELMAR_VERSION_{part} ([0-9]+)$", text, re.M).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        if not (REPOSITORY / "include" / "zelmar" / "zelmar.h").exists():
            sys.exit(f"zelmar's sources are not in {REPOSITORY}: install from a clone")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(REPOSITORY), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DZELMAR_TESTS=OFF", "-DZELMAR_BENCH=OFF",
                     "-DZELMAR_TOOLS=OFF", "-DZELMAR_GST=OFF", "-DZELMAR_PYTHON=ON",
                     "-DZELMAR_PYTHON_BUNDLE=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        # As many jobs as this process may use CPUs (its affinity mask), or
        # CMAKE_BUILD_PARALLEL_LEVEL when the caller sets it.
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(len(os.sched_getaffinity(0)))
        subprocess.run(["cmake", "--build", str(build), "--target", "zelmar_python",
                        "-j", jobs], check=True)

        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        built = list((build / "python" / "zelmar").glob("_zelmar*.so"))
        if len(built) != 1:
            sys.exit(f"expected one built extension in {build / 'python' / 'zelmar'}: {built}")
        shutil.copyfile(built[0], target)
        shutil.copyfile(build / "libzelmar.so.0", target.parent / "libzelmar.so.0")


setup(
    name="zelmar",
    version=project_version(),
    description="Exact fixed-size frame scaling for numpy arrays, PIL images and Dask",
    license="MIT",
    classifiers=["License :: OSI Approved :: MIT License"],
    packages=["zelmar"],
    package_data={"zelmar": ["_zelmar.pyi", "py.typed"]},
    ext_modules=[Extension("zelmar._zelmar", sources=[])],
    cmdclass={"build_ext": BuildWithCMake},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"pil": ["Pillow"], "dask": ["dask", "distributed", "Pillow"]},
    zip_safe=False,
)
