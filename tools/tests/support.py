"""Runs the calculator for the tests: the binary and the status texts come from CTest's environment."""
import os
import subprocess

CALCULATOR = os.environ["ZUZIZI_CALCULATOR"]
STATUS_TEXT = os.environ["ZUZIZI_STATUS_TEXT"]
VERSION = os.environ["ZUZIZI_VERSION"]


def run(args, stdin=""):
    """The calculator's (stdout, stderr, exit status) for `args`, standard input from `stdin`."""
    done = subprocess.run([CALCULATOR, *args], input=stdin.encode(), capture_output=True,
                          timeout=120)
    return done.stdout.decode(), done.stderr.decode(), done.returncode


_texts = {}


def status_text(code):
    """The library's text for a status code, through a small host of qvGetStatusText."""
    if code not in _texts:
        done = subprocess.run([STATUS_TEXT, str(code)], capture_output=True, check=True,
                              timeout=60)
        _texts[code] = done.stdout.decode().rstrip("\n")
    return _texts[code]


def error(code, fault=None):
    """The calculator's report of a status: the error line and the statement at fault."""
    text = "error %d: %s\n" % (code, status_text(code))
    return text if fault is None else text + fault + "\n"


USAGE_HINT = "Try 'zuzizi --help' for more information.\n"


def usage(message):
    return "zuzizi: " + message + "\n" + USAGE_HINT
