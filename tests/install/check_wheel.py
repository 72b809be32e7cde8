"""Builds the Python package from a copy of python/ with an interpreter's own pip and nothing
else: in a fresh virtual environment with neither the wheel module nor setuptools, without
network, with pip's default build isolation. Then installs the wheel into that environment and
runs the binding's unittest suite against the installed copy, with neither PYTHONPATH nor
ZUZIZI_LIBRARY set: the library must come from inside the installed package. Then installs the
copy directly with pip install into a second environment and imports it there. The copy of
python/ must be left exactly as it was (no build/ or *.egg-info), and the metadata must name the
MIT licence.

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


def listing(directory):
    """Every path under `directory`, relative to it."""
    return sorted(os.path.relpath(os.path.join(root, name), directory)
                  for root, dirs, files in os.walk(directory) for name in dirs + files)


def fresh_environment(path, environment):
    """A virtual environment with pip and neither wheel nor setuptools; returns its python."""
    run([sys.executable, "-m", "venv", path])
    python = os.path.join(path, "bin", "python")
    for module in ("setuptools", "wheel"):
        present = subprocess.run([python, "-c", "import " + module], capture_output=True,
                                 env=environment).returncode == 0
        if present:
            run([python, "-m", "pip", "uninstall", "--yes", module], env=environment)
    return python


def main(source_dir, work_dir):
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    project = os.path.join(work_dir, "python")
    shutil.copytree(os.path.join(source_dir, "python"), project,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    before = listing(project)
    # The fresh environments have only the wheel: NumPy, which the binding's own test run requires,
    # is not there to require.
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "ZUZIZI_LIBRARY", "ZUZIZI_REQUIRE_NUMPY")}
    environment["PIP_NO_INDEX"] = "1"
    build_environment = dict(environment, ZUZIZI_SOURCE_DIR=source_dir,
                             ZUZIZI_CMAKE_BUILD_DIR=os.path.join(work_dir, "cmake"))

    venv = os.path.join(work_dir, "venv")
    python = fresh_environment(venv, environment)
    dist = os.path.join(work_dir, "dist")
    run([python, "-m", "pip", "wheel", "--no-deps", "--wheel-dir", dist, project],
        env=build_environment, cwd=work_dir)
    wheels = glob.glob(os.path.join(dist, "zuzizi-*-py3-none-linux_*.whl"))
    if len(wheels) != 1:
        sys.exit("expected one wheel, found %s" % os.listdir(dist))
    run([python, "-m", "pip", "install", "--no-deps", wheels[0]], env=environment)
    check_installed(python, venv, environment, work_dir)
    tests = os.path.join(source_dir, "python", "tests")
    # Run from the scratch directory, so that no source copy of the package is on the path.
    run([python, "-m", "unittest", "discover", "-v", "-s", tests, "-t", tests],
        env=dict(environment, PYTHONDONTWRITEBYTECODE="1"), cwd=work_dir)

    # Straight from the directory, the library built in a scratch directory of its own.
    direct = os.path.join(work_dir, "venv-direct")
    python = fresh_environment(direct, environment)
    run([python, "-m", "pip", "install", "--no-deps", project],
        env=dict(environment, ZUZIZI_SOURCE_DIR=source_dir), cwd=work_dir)
    check_installed(python, direct, environment, work_dir)

    after = listing(project)
    if after != before:
        sys.exit("the build left files in the source directory: %s"
                 % sorted(set(after) - set(before)))


def check_installed(python, venv, environment, work_dir):
    """Fails unless `python` imports the package from `venv` with the library inside it, the
    package's metadata names the MIT licence and its version is the binding's."""
    code = ("import zuzizi, importlib.metadata as m; print(zuzizi.__file__); "
            "print(zuzizi.library_path); print(zuzizi.convert_base('FF', 16, 2)); "
            "d = m.metadata('zuzizi'); print(d['License']); "
            "print('License :: OSI Approved :: MIT License' in d.get_all('Classifier')); "
            "print(zuzizi.__version__ == m.version('zuzizi'))")
    site = subprocess.run([python, "-c", code], check=True, capture_output=True, text=True,
                          env=environment, cwd=work_dir).stdout.split("\n")
    package = os.path.dirname(site[0])
    if not site[0].startswith(venv) or site[1:6] != [os.path.join(package, "libzuzizi.so"),
                                                     "11111111", "MIT", "True", "True"]:
        sys.exit("the package installed in %s gave %s" % (venv, site))


if __name__ == "__main__":
    for module in ("venv", "ensurepip"):
        try:
            __import__(module)
        except ImportError:
            sys.exit("%s lacks the module %s (python3-venv)" % (sys.executable, module))
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
