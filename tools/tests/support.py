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


def error(code, fault=None, where=None, column=None):
    """The calculator's report of a status: the error line, then where the fault lies ("in
    statement b, column 5, at 'q'"), the statement at fault and a caret under `column` (1-based)."""
    text = "error %d: %s\n" % (code, status_text(code))
    if where is not None:
        text += where + ":\n"
    if fault is not None:
        text += fault + "\n"
    if column is not None:
        text += " " * (column - 1) + "^\n"
    return text


USAGE_HINT = "Try 'zuzizi --help' for more information.\n"


def usage(message):
    return "zuzizi: " + message + "\n" + USAGE_HINT
