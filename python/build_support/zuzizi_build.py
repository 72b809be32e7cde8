"""The build backend of the zuzizi Python package (PEP 517), with nothing but the standard library:
no setuptools and no wheel module. CMake builds the shared library from the source tree in a
scratch directory, and the wheel holds the binding's files with the library as
zuzizi/libzuzizi.so, where the loader looks first. Nothing is written into the source tree.

Environment: ZUZIZI_SOURCE_DIR the source tree (default: the directory above python/),
ZUZIZI_CMAKE_BUILD_DIR a CMake build directory to use and keep (default: a scratch directory,
removed afterwards), CMAKE_BUILD_PARALLEL_LEVEL the build's parallel jobs (default 4).
"""
import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SUMMARY = "Python binding of the QV-Zuzizi mathematical expression library"
CLASSIFIERS = (
    "License :: OSI Approved :: MIT License",
    "Programming Language :: Python :: 3",
    "Operating System :: POSIX :: Linux",
    "Topic :: Scientific/Engineering :: Mathematics",
    "Typing :: Typed",
)


def _source_dir():
    """The source tree whose CMakeLists.txt builds the library."""
    directory = os.environ.get("ZUZIZI_SOURCE_DIR") or os.path.dirname(PYTHON_DIR)
    if not os.path.isfile(os.path.join(directory, "CMakeLists.txt")):
        raise RuntimeError("no CMakeLists.txt in %s: set ZUZIZI_SOURCE_DIR to the source tree"
                           % directory)
    return directory


def _version():
    """The version of the CMake project, so that the package and the library agree."""
    with open(os.path.join(_source_dir(), "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        found = re.search(r"project\(\s*zuzizi\s+VERSION\s+([0-9.]+)", cmake_lists.read())
    if not found:
        raise RuntimeError("no project version in CMakeLists.txt")
    return found.group(1)


def _metadata(version):
    lines = ["Metadata-Version: 2.1", "Name: zuzizi", "Version: " + version,
             "Summary: " + SUMMARY,
             "Author-email: QV-Zuzizi developers <dev@qv-zuzizi.invalid>",
             "License: MIT", "Requires-Python: >=3.8"]
    lines += ["Classifier: " + classifier for classifier in CLASSIFIERS]
    # zuzizi.dask.sweep on a Dask cluster with NumPy arrays as results (Debian:
    # python3-distributed, python3-numpy); the rest of the package needs neither.
    lines += ["Provides-Extra: dask", 'Requires-Dist: distributed; extra == "dask"',
              'Requires-Dist: numpy; extra == "dask"']
    return "\n".join(lines) + "\n"


def _build_library(build_dir):
    """Configures and builds only the shared library; returns the path of the built file."""
    if shutil.which("cmake") is None:
        raise RuntimeError("building zuzizi needs CMake, a C++20 compiler and GNU Bison "
                           "(Debian: apt-get install cmake g++ bison)")
    subprocess.check_call([
        "cmake", "-S", _source_dir(), "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
        "-DZUZIZI_BUILD_TESTS=OFF", "-DZUZIZI_BUILD_TOOLS=OFF", "-DZUZIZI_BUILD_EXAMPLES=OFF"],
        stdout=sys.stderr)
    environment = dict(os.environ)
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.check_call(["cmake", "--build", build_dir, "--target", "zuzizi"], env=environment,
                          stdout=sys.stderr)
    return os.path.realpath(os.path.join(build_dir, "src", "libzuzizi.so"))


def _platform_tag():
    """The library is loaded through ctypes: any Python 3 on this platform can use it."""
    return "py3-none-" + re.sub(r"[-.]", "_", sysconfig.get_platform())


class _Wheel:
    """A wheel being written: each file's hash and size go to RECORD, written last."""

    def __init__(self, path):
        self.archive = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
        self.record = []

    def add(self, name, data, executable=False):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = (0o755 if executable else 0o644) << 16
        self.archive.writestr(info, data)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        self.record.append("%s,sha256=%s,%d" % (name, digest, len(data)))

    def close(self, record_name):
        self.record.append(record_name + ",,")
        self.add_plain(record_name, "\n".join(self.record) + "\n")
        self.archive.close()

    def add_plain(self, name, text):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        self.archive.writestr(info, text.encode())


def _package_files():
    """The binding's files: its modules, py.typed and the data files, not a library or a cache."""
    directory = os.path.join(PYTHON_DIR, "zuzizi")
    return sorted(name for name in os.listdir(directory)
                  if os.path.isfile(os.path.join(directory, name))
                  and re.search(r"\.(py|pyi|tsv|typed)$", name))


def _read(path):
    with open(path, "rb") as source:
        return source.read()


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    tag = _platform_tag()
    name = "zuzizi-%s-%s.whl" % (version, tag)
    kept = os.environ.get("ZUZIZI_CMAKE_BUILD_DIR")
    scratch = None if kept else tempfile.mkdtemp(prefix="zuzizi-build-")
    try:
        library = _build_library(os.path.abspath(kept) if kept else scratch)
        wheel = _Wheel(os.path.join(wheel_directory, name))
        for file_name in _package_files():
            wheel.add("zuzizi/" + file_name,
                      _read(os.path.join(PYTHON_DIR, "zuzizi", file_name)))
        wheel.add("zuzizi/libzuzizi.so", _read(library), executable=True)
        info = "zuzizi-%s.dist-info/" % version
        wheel.add(info + "METADATA", _metadata(version).encode())
        wheel.add(info + "WHEEL", ("Wheel-Version: 1.0\nGenerator: zuzizi_build\n"
                                   "Root-Is-Purelib: false\nTag: %s\n" % tag).encode())
        wheel.add(info + "LICENSE", _read(os.path.join(_source_dir(), "LICENSE")))
        wheel.add(info + "top_level.txt", b"zuzizi\n")
        wheel.close(info + "RECORD")
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    return name


def build_sdist(sdist_directory, config_settings=None):
    """The python/ directory with PKG-INFO; building a wheel from it needs ZUZIZI_SOURCE_DIR."""
    version = _version()
    base = "zuzizi-%s" % version
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz", format=tarfile.PAX_FORMAT) \
            as archive:
        def add(arcname, data):
            info = tarfile.TarInfo(base + "/" + arcname)
            info.size, info.mode, info.mtime = len(data), 0o644, 1767225600
            archive.addfile(info, io.BytesIO(data))
        add("PKG-INFO", _metadata(version).encode())
        add("pyproject.toml", _read(os.path.join(PYTHON_DIR, "pyproject.toml")))
        add("build_support/zuzizi_build.py", _read(os.path.abspath(__file__)))
        add("LICENSE", _read(os.path.join(_source_dir(), "LICENSE")))
        for file_name in _package_files():
            add("zuzizi/" + file_name, _read(os.path.join(PYTHON_DIR, "zuzizi", file_name)))
    return name
