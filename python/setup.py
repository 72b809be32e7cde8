"""Builds the zuzizi package: CMake builds the shared library from the source tree, and the
library goes inside the package as zuzizi/libzuzizi.so, where the loader looks first.

Environment: ZUZIZI_SOURCE_DIR the source tree (default: the directory above this one),
ZUZIZI_CMAKE_BUILD_DIR the CMake build directory (default: inside setuptools' build directory),
CMAKE_BUILD_PARALLEL_LEVEL the build's parallel jobs (default 4).
"""
import os
import re
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))


def source_dir():
    """The source tree whose CMakeLists.txt builds the library."""
    directory = os.environ.get("ZUZIZI_SOURCE_DIR") or os.path.dirname(HERE)
    if not os.path.isfile(os.path.join(directory, "CMakeLists.txt")):
        raise RuntimeError("no CMakeLists.txt in %s: set ZUZIZI_SOURCE_DIR to the source tree"
                           % directory)
    return directory


def project_version():
    """The version of the CMake project, so that the package and the library agree."""
    with open(os.path.join(source_dir(), "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        found = re.search(r"project\(\s*zuzizi\s+VERSION\s+([0-9.]+)", cmake_lists.read())
    if not found:
        raise RuntimeError("no project version in CMakeLists.txt")
    return found.group(1)


def build_library(build_dir):
    """Configures and builds only the shared library; returns the path of the built file."""
    subprocess.check_call([
        "cmake", "-S", source_dir(), "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
        "-DZUZIZI_BUILD_TESTS=OFF", "-DZUZIZI_BUILD_TOOLS=OFF", "-DZUZIZI_BUILD_EXAMPLES=OFF"])
    environment = dict(os.environ)
    environment.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    subprocess.check_call(["cmake", "--build", build_dir, "--target", "zuzizi"], env=environment)
    return os.path.realpath(os.path.join(build_dir, "src", "libzuzizi.so"))


class BuildWithLibrary(build_py):
    """build_py that also builds the shared library and puts it into the package."""

    def run(self):
        super().run()
        build_temp = self.get_finalized_command("build").build_temp
        build_dir = os.environ.get("ZUZIZI_CMAKE_BUILD_DIR") or os.path.join(build_temp, "cmake")
        library = build_library(os.path.abspath(build_dir))
        target = os.path.join(self.build_lib, "zuzizi", "libzuzizi.so")
        shutil.copyfile(library, target)
        os.chmod(target, 0o755)


class BinaryDistribution(Distribution):
    """The package holds a native library, so its wheel is tied to the platform."""

    def has_ext_modules(self):
        return True


commands = {"build_py": BuildWithLibrary}
try:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        """The library is loaded through ctypes: any Python 3 on this platform can use it."""

        def get_tag(self):
            return ("py3", "none", super().get_tag()[2])

    commands["bdist_wheel"] = PlatformWheel
except ImportError:  # without wheel, pip falls back to a plain install
    pass

setup(version=project_version(), cmdclass=commands, distclass=BinaryDistribution)
