"""Workspace snapshots: the whole workspace of the library as a text that can be written to a
file, pickled, sent to another process and loaded there; and the series with one status per
item that sweeps on many processes compare against.

    import zuzizi
    zuzizi.save("work.zws")             # the file is replaced whole, never left half written
    zuzizi.load("work.zws")             # all or nothing: on failure the workspace is unchanged
    snapshot = zuzizi.Snapshot.take()   # a value that pickles
    snapshot.restore()
"""
import array
import ctypes
import os
import sys
import tempfile
from typing import Dict, Iterable, List, Optional, SupportsFloat, Tuple, Union

import zuzizi as _zuzizi
from . import _native

_lib = _native.lib
_lib.qvSaveWorkspace.restype = ctypes.c_int32
_lib.qvSaveWorkspace.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_int32)]
_lib.qvLoadWorkspace.restype = ctypes.c_int32
_lib.qvLoadWorkspace.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int32), ctypes.c_char_p]

HEADER = "zuzizi-workspace 1"
"""The first line of the workspace texts this library writes."""


def _saved_text() -> bytes:
    size = ctypes.c_int32(0)
    _zuzizi._check(_lib.qvSaveWorkspace(None, 0, ctypes.byref(size)), "sizing the workspace")
    buffer = ctypes.create_string_buffer(size.value)
    _zuzizi._check(_lib.qvSaveWorkspace(buffer, size.value, ctypes.byref(size)),
                   "saving the workspace")
    return buffer.raw[:size.value - 1]


def _load_text(text: bytes) -> None:
    line = ctypes.c_int32(0)
    name = ctypes.create_string_buffer(_native.SLOT_SIZE)
    code = _lib.qvLoadWorkspace(text, ctypes.byref(line), name)
    if code != _zuzizi.OK:
        at_fault = name.value.decode("utf-8", "replace") or None
        context = "loading the workspace" + (" at line %d" % line.value if line.value else "")
        error = _zuzizi.ZuzError(code, context, name=at_fault)
        error.line = line.value
        raise error


class Snapshot:
    """The whole workspace as the library writes it (zuzizi-workspace(5)): every pack with its
    statements and values, every user function and constant, the settings, and the names and
    parameter counts of the host functions the texts use. Equal workspaces give equal snapshots;
    a snapshot pickles as its text."""

    __slots__ = ("text",)

    def __init__(self, text: Union[bytes, str]) -> None:
        self.text: bytes = text.encode("utf-8") if isinstance(text, str) else bytes(text)

    @classmethod
    def take(cls) -> "Snapshot":
        """The snapshot of the workspace as it is now; ZuzError BUSY while an evaluation runs."""
        return cls(_saved_text())

    @classmethod
    def read(cls, path: Union[str, "os.PathLike[str]"]) -> "Snapshot":
        """The snapshot a file holds, read as it is (load() checks it)."""
        with open(path, "rb") as source:
            return cls(source.read())

    def write(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes the text to `path` through a temporary file in the same directory, renamed over
        it once complete: a crash leaves the old file or the new one, never half of one."""
        directory = os.path.dirname(os.path.abspath(path))
        handle, temporary = tempfile.mkstemp(prefix=".zuzizi-", suffix=".tmp", dir=directory)
        try:
            with os.fdopen(handle, "wb") as out:
                out.write(self.text)
                out.flush()
                os.fsync(out.fileno())
            os.replace(temporary, path)
        except BaseException:
            try:
                os.unlink(temporary)
            except FileNotFoundError:
                pass
            raise

    def restore(self) -> None:
        """Makes the snapshot's workspace the library's. All or nothing: on failure the workspace
        stays as it was and ZuzError carries the status, the `line` at fault (0 for none) and the
        `name` at fault, such as a host function that is not declared (declare them first)."""
        _load_text(self.text)

    @property
    def host_functions(self) -> Dict[str, int]:
        """{name: parameter count} of the host functions the snapshot's texts use."""
        found = {}
        for line in self.text.decode("utf-8", "replace").split("\n"):
            fields = line.split(" ")
            if len(fields) == 3 and fields[0] == "host" and fields[2].isdigit():
                found[fields[1]] = int(fields[2])
        return found

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Snapshot) and other.text == self.text

    def __hash__(self) -> int:
        return hash(self.text)

    def __getstate__(self) -> bytes:
        return self.text

    def __setstate__(self, state: bytes) -> None:
        self.text = state

    def __repr__(self) -> str:
        return "<zuzizi.Snapshot of %d bytes>" % len(self.text)


def save(path: Union[str, "os.PathLike[str]"]) -> Snapshot:
    """Writes the workspace to the file `path` (replaced whole through a temporary file) and
    returns its snapshot."""
    snapshot = Snapshot.take()
    snapshot.write(path)
    return snapshot


def load(path: Union[str, "os.PathLike[str]"]) -> Snapshot:
    """Replaces the workspace with the one the file `path` holds and returns its snapshot; see
    Snapshot.restore for the failures."""
    snapshot = Snapshot.read(path)
    snapshot.restore()
    return snapshot


def _numbers(values: Iterable[SupportsFloat]) -> "array.array":
    """The values as an array of doubles; a NumPy array is copied whole, without NumPy being
    imported for anything else."""
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(values, numpy.ndarray):
        return array.array("d", numpy.ascontiguousarray(values, dtype=numpy.float64).tobytes())
    return array.array("d", (float(value) for value in values))


def _pack_key(pack: Union[str, int, "_zuzizi.Pack"]) -> Tuple[int, Optional[bytes]]:
    if isinstance(pack, _zuzizi.Pack):
        return pack._key()
    if isinstance(pack, int):
        return pack, None
    return 0, _zuzizi._text(pack)


def _series_arrays(pack: Union[str, int, "_zuzizi.Pack"], target: str, variable: str,
                   numbers: "array.array") -> Tuple["array.array", "array.array"]:
    """The series over the doubles of `numbers` (an array of type "d"): one result and one status
    per item, in arrays of types "d" and "i"."""
    count = len(numbers)
    results = array.array("d", bytes(8 * count))
    statuses = array.array("i", bytes(4 * count))
    # Zero-length ctypes views of empty arrays are not allowed: an empty series needs none.
    views = [None, None, None]
    if count:
        views = [(ctypes.c_double * count).from_buffer(numbers),
                 (ctypes.c_double * count).from_buffer(results),
                 (ctypes.c_int32 * count).from_buffer(statuses)]
    _zuzizi._settle_late_report()
    _zuzizi._reports.clear()
    _zuzizi._take_host_exception()
    _zuzizi._check(_lib.qvEvaluateSeries(_zuzizi._callback, *_pack_key(pack), _zuzizi._text(target),
                                         _zuzizi._text(variable), views[0], count, views[1],
                                         views[2]),
                   "starting the series")
    try:
        status = _zuzizi._reports.wait(None)
    except BaseException:  # an interrupted wait leaves no evaluation behind
        _zuzizi._stop_waiting()
        if _zuzizi._busy():
            _zuzizi._stopped_series.append((numbers, results, statuses))
        raise
    _zuzizi._take_host_exception()
    _zuzizi._check(status, "sweeping %s over %s" % (variable, target))
    return results, statuses


def series_shareable(pack: Union[str, int, "_zuzizi.Pack"], target: str, variable: str) -> bool:
    """Whether the items of the series of `pack` over `variable` through `target` are independent
    of one another (qvGetSeriesShareable), so that processes each starting from one snapshot give
    the single-process series bit for bit: False when an item may read a variable an earlier one
    left (as in "n = n + 1") or rand is reached; host functions do not count against it. ZuzError
    for a missing pack or statement, or while an evaluation runs."""
    shareable = ctypes.c_int32(0)
    _zuzizi._check(_lib.qvGetSeriesShareable(*_pack_key(pack), _zuzizi._text(target),
                                             _zuzizi._text(variable), ctypes.byref(shareable)),
                   "analysing the series")
    return shareable.value != 0


def series(pack: Union[str, int, "_zuzizi.Pack"], target: str, variable: str,
           values: Iterable[SupportsFloat],
           threads: Optional[int] = None) -> Tuple[List[float], List[int]]:
    """The series of the library in this process: sets statement `variable` of `pack` (a name, a
    handle or a Pack) to each number of `values` in turn, evaluates through `target`, and returns
    (results, statuses), one of each per value: a failing item gives NaN and its status, as in
    Pack.sweep, whose Series this is as two lists; the values pass to the library as one block,
    so that a NumPy array of 10^7 values costs one copy. `threads` is as Pack.sweep's: by
    default as many as the processors this process may run on, when the items are independent.
    ZuzError only when the series cannot start."""
    _zuzizi._check(_lib.qvSetSeriesThreads(0 if threads is None else int(threads)),
                   "setting the series threads")
    results, statuses = _series_arrays(pack, target, variable, _numbers(values))
    return results.tolist(), statuses.tolist()
