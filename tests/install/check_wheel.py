"""Builds the Python package's wheel from a copy of python/ (so the source tree stays clean),
installs it into a fresh virtual environment without network or system packages, and runs the
binding's unittest suite against the installed copy, with neither PYTHONPATH nor ZUZIZI_LIBRARY
set: the library must come from inside the installed package. Then installs the copy directly
with pip install --no-build-isolation into a virtual environment that sees Debian's setuptools
and wheel, and imports it there.

    python3 check_wheel.py SOURCE_DIR WORK_DIR
"""
import glob
import os
import shutil
import subprocess
import sys


def run(command, **options):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **options)


def main(source_dir, work_dir):
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    project = os.path.join(work_dir, "python")
    shutil.copytree(os.path.join(source_dir, "python"), project,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "ZUZIZI_LIBRARY")}
    build_environment = dict(environment, ZUZIZI_SOURCE_DIR=source_dir,
                             ZUZIZI_CMAKE_BUILD_DIR=os.path.join(work_dir, "cmake"))
    dist = os.path.join(work_dir, "dist")
    run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "--no-index",
         "--wheel-dir", dist, project], env=build_environment)
    wheels = glob.glob(os.path.join(dist, "zuzizi-*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one wheel, found %s" % wheels)

    venv = os.path.join(work_dir, "venv")
    run([sys.executable, "-m", "venv", venv])
    python = os.path.join(venv, "bin", "python")
    run([python, "-m", "pip", "install", "--no-index", "--no-deps", wheels[0]], env=environment)
    check_installed(python, venv, environment, work_dir)
    tests = os.path.join(source_dir, "python", "tests")
    # Run from the scratch directory, so that no source copy of the package is on the path.
    run([python, "-m", "unittest", "discover", "-v", "-s", tests, "-t", tests],
        env=dict(environment, PYTHONDONTWRITEBYTECODE="1"), cwd=work_dir)

    direct = os.path.join(work_dir, "venv-direct")
    run([sys.executable, "-m", "venv", "--system-site-packages", direct])
    python = os.path.join(direct, "bin", "python")
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--no-index",
         project], env=dict(build_environment, ZUZIZI_CMAKE_BUILD_DIR=os.path.join(
             work_dir, "cmake-direct")), cwd=work_dir)
    check_installed(python, direct, environment, work_dir)


def check_installed(python, venv, environment, work_dir):
    """Fails unless `python` imports the package from `venv` with the library inside it, whose
    version is the wheel's."""
    code = ("import zuzizi, importlib.metadata; print(zuzizi.__file__); "
            "print(zuzizi.library_path); print(zuzizi.convert_base('FF', 16, 2)); "
            "print(zuzizi.__version__ == importlib.metadata.version('zuzizi'))")
    site = subprocess.run([python, "-c", code], check=True, capture_output=True, text=True,
                          env=environment, cwd=work_dir).stdout.split()
    package = os.path.dirname(site[0])
    if not site[0].startswith(venv) or site[1:] != [os.path.join(package, "libzuzizi.so"),
                                                    "11111111", "True"]:
        sys.exit("the package installed in %s gave %s" % (venv, site))


if __name__ == "__main__":
    for module in ("setuptools", "wheel", "venv", "pip"):
        try:
            __import__(module)
        except ImportError:
            sys.exit("%s lacks the module %s (python3-setuptools, python3-wheel, python3-venv, "
                     "python3-pip)" % (sys.executable, module))
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
