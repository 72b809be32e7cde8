"""QV-Zuzizi from Python: packs of statements, user functions and constants, the built-in
catalogue and numeral conversions, each a thin call of the library's C exports through ctypes.

The library keeps one workspace per process, so every Pack, function and constant lives in that
workspace. Calls are made from one thread at a time; an evaluation runs on the library's worker
thread and Pack.evaluate waits for its callback.

    import zuzizi
    zuzizi.declare_function("f(x,y) = x^2 + y")
    with zuzizi.Pack("P") as pack:
        pack.add("a = 2; b = a^2 + sin(30); r = f(a, 1)")
        print(pack.evaluate())          # {'a': 2.0, 'b': 4.5, 'r': 5.0}
        print(pack.sweep("b", "a", [1, 2, 3]))   # [1.5, 4.5, 9.5]
"""
import atexit
import collections
import ctypes
import inspect
import os
import threading
from typing import (Callable, Dict, Iterable, List, NamedTuple, Optional, SupportsFloat,
                    Tuple)

from . import _native

__all__ = [
    "ZuzError", "Pack", "status_text", "library_path", "stop",
    "declare_function", "set_function", "delete_function", "delete_all_functions", "functions",
    "declare_constant", "set_constant", "set_constant_expression", "delete_constant",
    "delete_all_constants", "constants", "delete_all_packs", "pack_count",
    "declare_host_function", "delete_host_function", "HOST_EXCEPTION",
    "BuiltInFunction", "BuiltInConstant", "builtin_functions", "builtin_constants",
    "convert_base", "gray", "set_degrees", "set_derivative_method", "set_integration_method",
    "OK", "OUT_OF_MEMORY", "BUSY", "STOPPED", "PACK_NOT_FOUND", "STATEMENT_NOT_FOUND",
    "function", "UserFunction", "check_function", "Series", "parameter_count", "check_warning",
    "LibraryVersion", "library_version",
]

OK = 0
"""Status of success."""
OUT_OF_MEMORY = 1
"""Status of exhausted memory."""
BUSY = 2
"""Status of a call refused because an evaluation runs."""
STOPPED = 3
"""Status of an evaluation ended by stop() or by a timeout."""
PACK_NOT_FOUND = 257
"""Status of a pack or function that does not exist."""
STATEMENT_NOT_FOUND = 773
"""Status of a statement that the pack does not have."""
HOST_EXCEPTION = 65536
"""Status of an evaluation ended by an exception raised in a host function's callable; statuses
from 65536 up belong to the host, and the library never uses them."""

_lib = _native.lib
# A series in this process may share its items over every processor it may run on (see
# Pack.sweep's threads); a Dask or process-pool worker sets its own count.
_lib.qvSetSeriesThreads(0)
library_path: str = _native.path
"""The file of the shared library this module loaded."""


class LibraryVersion(NamedTuple):
    """The version of the loaded library; `number` is major * 10000 + minor * 100 + patch and
    `text` reads "major.minor.patch"."""
    major: int
    minor: int
    patch: int
    number: int
    text: str


def library_version() -> LibraryVersion:
    """The version the loaded library reports of itself."""
    number = ctypes.c_int32(-1)
    text = ctypes.c_char_p()
    _lib.qvGetVersion(ctypes.byref(number), ctypes.byref(text))
    value = number.value
    return LibraryVersion(value // 10000, value // 100 % 100, value % 100, value,
                          (text.value or b"").decode("ascii"))


__version__: str = library_version().text
"""The release of the loaded library; the binding and the library are released together."""


def status_text(code: int) -> str:
    """The library's English sentence for a status code."""
    text = _lib.qvGetStatusText(code)
    return text.decode("ascii", "replace") if text is not None else "unknown status"


class ZuzError(Exception):
    """A nonzero status of the library: `code` is the status, `text` its sentence ("host function
    status N" for a status of a host function, from 65536 up). A failed evaluation also tells
    where: `statement` is the statement at fault, `offset` the index in its text (blanks removed)
    where the parser stood, `name` the name at fault, such as the unknown name or the function
    whose call failed (None, -1 and None when not known); `detail` says more when there is more
    to say, such as "g takes 1 argument" for a call with a wrong number of arguments."""

    def __init__(self, code: int, context: str = "", statement: Optional[str] = None,
                 offset: int = -1, name: Optional[str] = None, detail: str = "") -> None:
        self.code: int = code
        host = code >= HOST_EXCEPTION
        self.text: str = "host function status %d" % code if host else status_text(code)
        self.statement: Optional[str] = statement
        self.offset: int = offset
        self.name: Optional[str] = name
        self.detail: str = detail
        message = self.text if host else "error %d: %s" % (code, self.text)
        if detail:
            message += ": " + detail
        place = []
        if statement is not None:
            place.append("statement %s" % statement)
        if offset >= 0:
            place.append("offset %d" % offset)
        if name is not None:
            place.append("name %r" % name)
        if place:
            message += " (" + ", ".join(place) + ")"
        super().__init__(context + ": " + message if context else message)


def _check(code: int, context: str = "") -> None:
    if code != OK:
        raise ZuzError(code, context)


def _take_host_exception() -> Optional[BaseException]:
    """The exception a host function's callable raised in the latest evaluation, forgotten."""
    global _host_exception
    cause, _host_exception = _host_exception, None
    return cause


# The syntax errors a call with a wrong number of arguments meets: at "," and at ")".
_ARGUMENT_COUNT_CODES = (1321, 1038)


def _argument_count_text(name: str) -> str:
    """ "g takes 1 argument", or "" when no function has the name."""
    count = ctypes.c_int32(-1)
    if _lib.qvGetFunctionParameterCount(_text(name), ctypes.byref(count)) != OK:
        return ""
    if count.value == 0:
        return "%s takes no arguments" % name
    return "%s takes %d argument%s" % (name, count.value, "" if count.value == 1 else "s")


def _failure_error(code: int, context: str, cause: Optional[BaseException] = None) -> "ZuzError":
    """The ZuzError of a failed evaluation, with the place the library recorded and, for a host
    function's exception, the exception's own text."""
    detail = "%s: %s" % (type(cause).__name__, cause) if cause is not None else ""
    statement = ctypes.create_string_buffer(_native.SLOT_SIZE)
    name = ctypes.create_string_buffer(_native.SLOT_SIZE)
    offset = ctypes.c_int32(-1)
    if _lib.qvGetFailure(statement, ctypes.byref(offset), name) != code:
        return ZuzError(code, context, detail=detail)
    at_fault = name.value.decode("utf-8") or None
    if code in _ARGUMENT_COUNT_CODES and at_fault is not None:
        detail = _argument_count_text(at_fault)
    return ZuzError(code, context, statement.value.decode("utf-8") or None, offset.value,
                    at_fault, detail)


def _text(value: Optional[object]) -> Optional[bytes]:
    """Host strings go to the library as UTF-8 bytes; None stays a null string (read as "")."""
    return None if value is None else str(value).encode("utf-8")


def _count(value: int) -> int:
    """A count that is -1 while an evaluation runs."""
    if value < 0:
        raise ZuzError(BUSY)
    return value


# Evaluation reports. One callback object serves every evaluation and lives as long as the
# module: the library may call it after a stop (a worker outlasting the stop's wait reports its
# own status later), so it must never be freed while a worker could still run.
class _Reports:
    def __init__(self):
        self._condition = threading.Condition()
        self._statuses = collections.deque()

    def clear(self):
        with self._condition:
            self._statuses.clear()

    def record(self, status):
        with self._condition:
            self._statuses.append(status)
            self._condition.notify_all()

    def wait(self, timeout):
        """The first status reported since clear(), or None when `timeout` seconds pass."""
        with self._condition:
            if not self._condition.wait_for(lambda: self._statuses, timeout):
                return None
            return self._statuses.popleft()


_reports = _Reports()


def _on_evaluated(status):
    _reports.record(status)


_callback = _native.CALLBACK(_on_evaluated)


def _busy():
    return _lib.qvGetNumPacks() < 0


# A worker that outlasts the stop's wait keeps running and may report its own status later, just
# after it lowers the busy flag. The next evaluation first lets that report arrive, so that it is
# not taken for its own.
_late_report_possible = False

# The pack key of the latest evaluation or series started here.
_last_started: Optional[Tuple[int, Optional[bytes]]] = None

# Set on the library's evaluation thread while a host function's callable runs there.
_host_thread = threading.local()


def _inside_host_function() -> bool:
    return getattr(_host_thread, "inside", False)


def _wait_until_idle() -> None:
    while _busy():
        threading.Event().wait(0.001)


def _settle_late_report():
    global _late_report_possible
    if _late_report_possible and not _busy():
        _reports.wait(0.5)  # nothing comes when the worker ended inside a numerical loop
        _late_report_possible = False


def _stop_waiting():
    """Stops the evaluation a wait gave up on; returns the first status reported, which is
    STOPPED unless the evaluation finished just before the stop."""
    global _late_report_possible
    stop()  # reports STOPPED through the callback, on this thread
    status = _reports.wait(0)
    _late_report_possible = _busy()
    return STOPPED if status is None else status


def _stop_running():
    """Stops the running evaluation for its owner's sake: a wait still pending in evaluate()
    receives the STOPPED report."""
    global _late_report_possible
    stop()
    _late_report_possible = _busy()


def stop() -> None:
    """Asks the running evaluation to end; waits at most 3.5 s for it."""
    _lib.qvStopEvaluation()


@atexit.register
def _stop_at_exit():
    # A worker must not call back into an interpreter that is shutting down.
    global _late_report_possible
    if _busy():
        stop()
        _late_report_possible = True
    while _busy():
        threading.Event().wait(0.01)
    _settle_late_report()


def _split_names(text):
    """The statement names of "name=expression;..." with blanks removed; used only after the
    library has accepted the text."""
    names = []
    for statement in text.split(";"):
        name = "".join(statement.split("=", 1)[0].split())
        if name:
            names.append(name)
    return names


class Pack:
    """A pack of statements "name=expression;...", identified by its name or, when the name is
    empty, by its integer handle. The pack keeps the names of the statements added through it, in
    order, for values() and as the default target of evaluate()."""

    def __init__(self, name: str = "", handle: int = 0, _declare: bool = True) -> None:
        self.name: str = name
        self.handle: int = handle
        self._names: List[str] = []
        self._declared = False
        if _declare:
            _check(_lib.qvDeclarePack(handle, _text(name)), "declaring pack %r" % (name or handle))
        self._declared = True

    @classmethod
    def open(cls, name: str = "", handle: int = 0) -> "Pack":
        """Attaches to a pack that exists already (declared by another part of the program);
        raises ZuzError 257 when there is none. The library does not list a pack's statements,
        so the names known here are only those added through this object: give evaluate() a
        target, and read values with pack["name"]."""
        pack = cls(name, handle, _declare=False)
        status = _lib.qvGetValue(handle, _text(name), None, None)
        if status == PACK_NOT_FOUND:
            pack._declared = False
            raise ZuzError(status, "opening pack %r" % (name or handle))
        return pack

    def __getitem__(self, name: str) -> float:
        """The value statement `name` received in the last evaluation, as value(name)."""
        return self.value(name)

    def __enter__(self) -> "Pack":
        return self

    def __exit__(self, *exc: object) -> bool:
        self.close()
        return False

    def close(self) -> None:
        """Deletes the pack from the library. An evaluation this pack started that still runs
        (after a timeout or an interrupted wait) is stopped first; any running evaluation is
        waited for, since it may use the pack. Inside a host function, where the evaluation
        cannot end, ZuzError BUSY (2) says to close the pack after the evaluation."""
        if not self._declared:
            return
        if _inside_host_function():
            raise ZuzError(BUSY, "closing pack %r inside a host function: close it after the "
                                 "evaluation" % (self.name or self.handle))
        if _busy():
            if _last_started == self._key():
                _stop_running()
            _wait_until_idle()
        _check(_lib.qvDeletePack(self.handle, _text(self.name)), "deleting the pack")
        self._declared = False
        self._names = []

    @property
    def names(self) -> List[str]:
        """The names of the statements added through this pack, in statement order."""
        return list(self._names)

    def _key(self):
        return self.handle, _text(self.name)

    def add(self, text: str) -> "Pack":
        """Appends the statements of `text`; every value is reset."""
        _check(_lib.qvAddExpression(*self._key(), _text(text)), "adding %r" % text)
        self._names.extend(_split_names(text))
        return self

    def set(self, text: str) -> "Pack":
        """Replaces the texts of existing statements; the values are kept."""
        _check(_lib.qvSetExpression(*self._key(), _text(text)), "setting %r" % text)
        return self

    def set_number(self, name: str, value: float) -> "Pack":
        """Makes the text of statement `name` the number `value`."""
        _check(_lib.qvSetExpressionCte(*self._key(), _text(name), value), "setting %s" % name)
        return self

    def set_initial(self, name: str, value: float) -> "Pack":
        """Sets the value statement `name` and its variable start from."""
        _check(_lib.qvSetInitValue(*self._key(), _text(name), value), "setting %s" % name)
        return self

    def delete(self, name: Optional[str] = None) -> "Pack":
        """Deletes statement `name`, or every statement when `name` is None."""
        if name is None:
            _check(_lib.qvDeleteAllExpressions(*self._key()), "deleting the statements")
            self._names = []
        else:
            _check(_lib.qvDeleteExpression(*self._key(), _text(name)), "deleting %s" % name)
            self._names = [known for known in self._names if known != name]
        return self

    def check(self, text: str) -> int:
        """The status that evaluating the statement text `text` after this pack's statements
        would meet first in its own syntax or names (0 when it parses); nothing is evaluated,
        assigned or changed. Arithmetic faults, such as a division by zero, show only when
        evaluated. Afterwards check_warning() names a statement name that expressions would
        read as several names."""
        code = _lib.qvCheckExpression(*self._key(), _text(text))
        if code in (BUSY, PACK_NOT_FOUND, OUT_OF_MEMORY):
            raise ZuzError(code, "checking %r" % text)
        return code

    def text(self, name: str) -> str:
        """The text of statement `name` as the library stores it: blanks removed, the text in
        which a ZuzError's offset counts."""
        size = ctypes.c_int32(0)
        _check(_lib.qvGetExpressionTextSize(*self._key(), _text(name), ctypes.byref(size)),
               "sizing the text of %s" % name)
        buffer = ctypes.create_string_buffer(size.value)
        _check(_lib.qvGetExpressionText(*self._key(), _text(name), buffer, size.value),
               "reading the text of %s" % name)
        return buffer.value.decode("utf-8")

    def evaluate(self, target: Optional[str] = None,
                 timeout: Optional[float] = None) -> Dict[str, float]:
        """Evaluates the statements from the first through `target` (by default the last one
        added) and returns the values it computed: those of the statements from the first
        through `target`, in order (statements after it are not reported). Raises ZuzError with
        the evaluation's status and the place of the failure; when `timeout` seconds pass first,
        or the wait is interrupted, the evaluation is stopped and the status is STOPPED (3). With
        no target and no statement added through this object (a pack from Pack.open), raises
        ZuzError STATEMENT_NOT_FOUND (773) asking for the target."""
        if target is None:
            if not self._names:
                raise ZuzError(STATEMENT_NOT_FOUND,
                               "evaluating pack %r: give evaluate() the statement to evaluate "
                               "through, as evaluate(\"name\"); this Pack object knows no "
                               "statement names (only those added through it)"
                               % (self.name or self.handle))
            target = self._names[-1]
        self._start(lambda: _lib.qvEvaluateExpression(_callback, *self._key(), _text(target)),
                    "starting the evaluation")
        try:
            status = _reports.wait(timeout)
        except BaseException:  # an interrupted wait leaves no evaluation behind
            _stop_waiting()
            raise
        if status is None:
            status = _stop_waiting()
        cause = _take_host_exception()
        if status != OK:
            cause = cause if status == HOST_EXCEPTION else None
            error = _failure_error(status, "evaluating through %s" % target, cause)
            if cause is not None:
                raise error from cause
            raise error
        if target not in self._names:
            return {target: self.value(target)}
        computed = self._names[:self._names.index(target) + 1]
        return {name: self.value(name) for name in computed}

    def _start(self, request: Callable[[], int], context: str) -> None:
        """Starts `request`, an export that reports once through the callback."""
        global _last_started
        _settle_late_report()
        if not _busy():
            _stopped_series.clear()
        _reports.clear()
        _take_host_exception()  # one left by an earlier call is not this evaluation's
        _check(request(), context)
        _last_started = self._key()

    def value(self, name: str) -> float:
        """The value statement `name` received in the last evaluation."""
        result = ctypes.c_double()
        _check(_lib.qvGetValue(*self._key(), _text(name), ctypes.byref(result)),
               "reading %s" % name)
        return result.value

    def values(self) -> Dict[str, float]:
        """The values of the pack's statements, in statement order."""
        return {name: self.value(name) for name in self._names}

    def sweep(self, target: str, variable: str, values: Iterable[SupportsFloat],
              raise_errors: bool = False, threads: Optional[int] = None) -> "Series":
        """Sets statement `variable` to each number of `values` in turn (as set_number does, so
        the library writes the number into the statement's text and reads it back), evaluates
        through `target` and returns the values `target` received, in order, as a Series: a
        list of floats whose `statuses` hold each item's status. An item whose evaluation failed
        holds NaN and its status, and the series goes on; with `raise_errors`, ZuzError is raised
        instead with the status of the first item that failed. `values` is any iterable of
        numbers: a list, a range, a generator or a NumPy array. The whole series runs in one
        request: on the library's worker and, when no value's evaluation can see what an earlier
        one left (see qvEvaluateSeries), shared over `threads` threads (by default as many as
        the processors this process may run on; 1 keeps it on the worker alone). The results are
        those of the series in sequence either way. Python host functions are not declared
        thread-safe, so a series that reaches one runs on the worker alone. Raises ZuzError with
        the status of a series that cannot start (no such statement, a number that is not
        finite, BAD_SERIES for `threads` outside 0 to 256), TypeError or ValueError for an
        element that is not a number; the statement keeps the last number set."""
        _check(_lib.qvSetSeriesThreads(0 if threads is None else int(threads)),
               "setting the series threads")
        numbers = [float(value) for value in values]
        count = len(numbers)
        arrays = ((ctypes.c_double * count)(*numbers), (ctypes.c_double * count)(),
                  (ctypes.c_int32 * count)())
        self._start(lambda: _lib.qvEvaluateSeries(_callback, *self._key(), _text(target),
                                                  _text(variable), arrays[0], count, arrays[1],
                                                  arrays[2]),
                    "starting the series")
        try:
            status = _reports.wait(None)
        except BaseException:  # an interrupted wait leaves no evaluation behind
            _stop_waiting()
            if _busy():
                _stopped_series.append(arrays)
            raise
        _take_host_exception()  # an item's status tells; the series has no one cause
        _check(status, "sweeping %s over %s" % (variable, target))
        series = Series(arrays[1], arrays[2])
        if raise_errors:
            for number, item_status in zip(numbers, series.statuses):
                _check(item_status,
                       "evaluating through %s with %s = %r" % (target, variable, number))
        return series


class Series(List[float]):
    """The result of Pack.sweep: a list of the target's values, one per item in order (NaN for
    an item whose evaluation failed), with `statuses`, the status of each item (0 when it
    succeeded), as the library's series gives them."""

    def __init__(self, values: Iterable[float] = (), statuses: Iterable[int] = ()) -> None:
        super().__init__(values)
        self.statuses: List[int] = list(statuses)


# The arrays of a series whose wait was interrupted while the worker still ran: the library may
# read and write them until it is idle, so they live until a later sweep finds it idle.
_stopped_series: List[object] = []


# User functions and constants.
def declare_function(declaration: str) -> None:
    """Declares a user function "f(x,y)=body" (at most three parameters). Function, constant and
    parameter names share one namespace: a function named like another one's parameter, or a
    parameter named like a function, is refused with 769."""
    _check(_lib.qvDeclareFunction(_text(declaration)), "declaring %r" % declaration)


def check_function(declaration: str) -> int:
    """The status the first syntax or name fault of the declaration's body would give when the
    function is called (0 when it parses); nothing is declared or evaluated."""
    code = _lib.qvCheckFunction(_text(declaration))
    if code in (BUSY, OUT_OF_MEMORY):
        raise ZuzError(code, "checking %r" % declaration)
    return code


def set_function(name: str, body: str) -> None:
    """Gives user function (or constant) `name` a new body."""
    _check(_lib.qvSetFunction(_text(name), _text(body)), "setting %s" % name)


def delete_function(name: str) -> None:
    """Deletes user function (or constant) `name`; ZuzError 1320 while another one calls it."""
    _check(_lib.qvDeleteFunction(_text(name)), "deleting %s" % name)


def delete_all_functions() -> None:
    """Deletes every user function."""
    _check(_lib.qvDeleteAllFunctions(), "deleting the functions")


def declare_constant(declaration: str) -> None:
    """Declares a user constant "c=body"; its body is evaluated at every use."""
    _check(_lib.qvDeclareConstant(_text(declaration)), "declaring %r" % declaration)


def set_constant(name: str, value: float) -> None:
    """Makes the body of user constant `name` the number `value`."""
    _check(_lib.qvSetConstant(_text(name), value), "setting %s" % name)


def set_constant_expression(name: str, body: str) -> None:
    """Gives user constant (or function) `name` the new body `body`."""
    _check(_lib.qvSetConstantExpression(_text(name), _text(body)), "setting %s" % name)


def delete_constant(name: str) -> None:
    """Deletes user constant (or function) `name`; ZuzError 1320 while another one calls it."""
    _check(_lib.qvDeleteConstant(_text(name)), "deleting %s" % name)


def delete_all_constants() -> None:
    """Deletes every user constant."""
    _check(_lib.qvDeleteAllConstants(), "deleting the constants")


def _body_size(name: str) -> int:
    size = ctypes.c_int32(0)
    _check(_lib.qvGetUserFunctionBodySize(_text(name), ctypes.byref(size)), "sizing %s" % name)
    return size.value


def _listing(count, list_function):
    count = _count(count)
    if count == 0:
        return []
    heads = ctypes.create_string_buffer(_native.SLOT_SIZE * count)
    _check(list_function(heads, None), "listing")
    names = []
    for i in range(count):
        slot = heads.raw[_native.SLOT_SIZE * i:_native.SLOT_SIZE * (i + 1)]
        names.append(slot.split(b"\0", 1)[0].decode("utf-8"))
    # The library sizes each body buffer: a body is never cut short or overrun.
    buffers = [ctypes.create_string_buffer(_body_size(head.split("(", 1)[0])) for head in names]
    bodies = (ctypes.c_char_p * count)(*[ctypes.addressof(buffer) for buffer in buffers])
    _check(list_function(heads, bodies), "listing")
    return [(head, buffer.value.decode("utf-8")) for head, buffer in zip(names, buffers)]


def functions() -> List[Tuple[str, str]]:
    """The user functions in declaration order, as (head, body): ("f(x,y)", "x^2+y")."""
    return _listing(_lib.qvGetNumFunctions(), _lib.qvGetUserFunctions)


def constants() -> List[Tuple[str, str]]:
    """The user constants in declaration order, as (name, body)."""
    return _listing(_lib.qvGetNumConstants(), _lib.qvGetUserConstants)


class UserFunction:
    """A Python callable for the user function or constant `name`: f(2.0) evaluates f(2) in a
    pack of its own. Like every call of a user function, the library passes each argument to the
    body as a 15-significant-digit text: f(0.30000000000000004) sees 0.3."""

    def __init__(self, name: str, parameter_count: int) -> None:
        self.name: str = name
        self.parameter_count: int = parameter_count
        self._pack: Optional[Pack] = None

    def __repr__(self) -> str:
        return "<zuzizi user function %s/%d>" % (self.name, self.parameter_count)

    _made = 0  # packs made so far, for their unique names

    def _prepare(self) -> "Pack":
        # A pack deleted meanwhile (delete_all_packs) is made again.
        if self._pack is not None and _lib.qvGetValue(*self._pack._key(), None, None) == \
                PACK_NOT_FOUND:
            self._pack = None
        # Each argument statement reads itself ("zuzarg1=zuzarg1") and so keeps the value set
        # before the evaluation: the pack's texts never change between calls.
        if self._pack is None:
            names = ["zuzarg%d" % (i + 1) for i in range(self.parameter_count)]
            call = self.name + ("(%s)" % ",".join(names) if names else "")
            UserFunction._made += 1
            pack = Pack("zuzcall%d_%s" % (UserFunction._made, self.name))
            pack.add(";".join(["%s=%s" % (n, n) for n in names] + ["zuzresult=" + call]))
            self._pack = pack
        return self._pack

    def __call__(self, *arguments: SupportsFloat, timeout: Optional[float] = None) -> float:
        """Evaluates the function at `arguments`; raises ZuzError with the evaluation's status."""
        if len(arguments) != self.parameter_count:
            raise TypeError("%s takes %d argument(s), %d given"
                            % (self.name, self.parameter_count, len(arguments)))
        pack = self._prepare()
        for i, argument in enumerate(arguments):
            pack.set_initial("zuzarg%d" % (i + 1), float(argument))
        return pack.evaluate("zuzresult", timeout)["zuzresult"]

    def close(self) -> None:
        """Deletes the pack the calls use."""
        if self._pack is not None:
            self._pack.close()
            self._pack = None


def function(name: str) -> UserFunction:
    """A callable for the user function or constant `name` (ZuzError 257 when there is none):
    zuzizi.function("f")(2.0)."""
    for head, _ in functions():
        base, _, parameters = head.partition("(")
        if base == name:
            parameters = parameters.rstrip(")")
            return UserFunction(name, len(parameters.split(",")) if parameters else 0)
    if any(constant == name for constant, _ in constants()):
        return UserFunction(name, 0)
    raise ZuzError(PACK_NOT_FOUND, "finding %s" % name)


def check_warning() -> Optional[str]:
    """The statement name of the latest Pack.check() that expressions read as several names
    (letters and underscores first, digits last: "x1y" reads as x1 times y), or None."""
    name = ctypes.create_string_buffer(_native.SLOT_SIZE)
    code = _lib.qvGetCheckWarning(name)
    if code in (BUSY, OUT_OF_MEMORY):
        raise ZuzError(code, "reading the check's warning")
    return name.value.decode("utf-8") if code != OK else None


def parameter_count(name: str) -> int:
    """The number of arguments a call of the built-in, user or host function `name` takes (0 for
    a user constant); ZuzError 257 when no function or constant has the name."""
    count = ctypes.c_int32(-1)
    _check(_lib.qvGetFunctionParameterCount(_text(name), ctypes.byref(count)),
           "counting the parameters of %s" % name)
    return count.value


def delete_all_packs() -> None:
    """Deletes every pack of the library's workspace, those of other Pack objects included."""
    _check(_lib.qvDeleteAllPacks(), "deleting the packs")


def pack_count() -> int:
    """The number of packs in the library's workspace; ZuzError BUSY while an evaluation runs."""
    return _count(_lib.qvGetNumPacks())


# Host functions. The library calls them through ctypes callback objects, which must stay alive
# for as long as it can call them: from declaration until a deletion it accepts.
_host_functions: Dict[str, object] = {}
_host_exception: Optional[BaseException] = None  # what ended the latest evaluation, for its error


def _host_callback(function: Callable[..., SupportsFloat]) -> object:
    def call(arguments, count, _user_data, status):
        global _host_exception
        _host_thread.inside = True
        try:
            return float(function(*[arguments[i] for i in range(count)]))
        except ZuzError as error:
            # A library code is kept; 0 and STOPPED would end the evaluation without a report.
            status[0] = error.code if error.code not in (OK, STOPPED) else HOST_EXCEPTION
        except BaseException as error:  # nothing may unwind into the library
            status[0] = HOST_EXCEPTION
            _host_exception = error
        finally:
            _host_thread.inside = False
        return 0.0
    return _native.HOST_FUNCTION(call)


def _check_parameters(name: str, callable: Callable[..., SupportsFloat], parameters: int) -> None:
    """Raises TypeError when the signature of `callable` cannot take `parameters` positional
    arguments; a callable without a signature to inspect (some built-ins) is taken on trust."""
    try:
        signature = inspect.signature(callable)
    except (TypeError, ValueError):
        return
    if not 0 <= parameters <= 3:
        return  # the library refuses the count itself, with its own status
    try:
        signature.bind(*([0.0] * parameters))
    except TypeError as error:
        raise TypeError("host function %r is declared with %d parameter%s, but %r%s cannot be "
                        "called with %d arguments: %s"
                        % (name, parameters, "" if parameters == 1 else "s",
                           getattr(callable, "__name__", callable), signature, parameters,
                           error)) from None


def declare_host_function(name: str, callable: Callable[..., SupportsFloat],
                          parameters: int) -> None:
    """Makes `callable`, taking `parameters` (0 to 3) floats, the function `name` of
    the language, used like a user function: `h`, `h(x)`, `h'(x)`, `h$(a,b)`, also in user
    function bodies. It runs on the library's evaluation thread while an evaluation runs, so it
    must not call this module (the library answers BUSY). Its result is converted with float();
    raising ZuzError(code) ends the evaluation with that code (use codes from 65536 up), any other
    exception ends it with HOST_EXCEPTION, raised by evaluate() from that exception. Raises
    TypeError, before anything is declared, when the signature of `callable` cannot take
    `parameters` arguments. A stop (a timeout of evaluate()) ends the evaluation when the
    callable returns."""
    _check_parameters(name, callable, parameters)
    callback = _host_callback(callable)
    _check(_lib.qvDeclareHostFunction(_text(name), parameters, callback, None),
           "declaring host function %r" % name)
    _host_functions[name] = callback


def delete_host_function(name: str) -> None:
    """Deletes host function `name`; refused (FUNCTION_IN_USE, 1320) while a user function calls
    it, and then it stays declared."""
    _check(_lib.qvDeleteHostFunction(_text(name)), "deleting host function %s" % name)
    _host_functions.pop(name, None)


# The built-in catalogue. The English texts and parameters come from the data file the
# calculator is built from (builtins.tsv, next to this module): one source for both.
class BuiltInFunction(NamedTuple):
    """A built-in function of the catalogue: category number, name, English description,
    parameters ("x,n": x, y, z reals, n an integer truncated toward zero), arity and the
    library's description key."""
    category: int
    name: str
    description: str
    parameters: str
    arity: int
    key: str


class BuiltInConstant(NamedTuple):
    """A built-in constant of the catalogue: category number, name, value, English description
    and the library's description key."""
    category: int
    name: str
    value: float
    description: str
    key: str


def _descriptions() -> Dict[str, Tuple[str, str]]:
    """{description key: (parameters, English text)} from builtins.tsv."""
    table = {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "builtins.tsv")
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.startswith("DESC_"):
                key, parameters, text = line.rstrip("\n").split("\t")
                table[key] = (parameters, text)
    return table


def _catalogue(count, record_type, fill):
    records = (record_type * count)()
    buffers = []
    for record in records:
        name = ctypes.create_string_buffer(_native.NAME_SIZE)
        description = ctypes.create_string_buffer(_native.DESCRIPTION_SIZE)
        buffers.append((name, description))
        record.name = ctypes.cast(name, ctypes.c_char_p)
        record.description = ctypes.cast(description, ctypes.c_char_p)
    fill(records)
    return records, [(name.value.decode(), key.value.decode()) for name, key in buffers]


def builtin_functions() -> List[BuiltInFunction]:
    """The built-in functions: category, name, English description, parameters ("x,n": x, y, z
    reals, n an integer truncated toward zero), arity and the library's description key."""
    records, names = _catalogue(_lib.qvGetNumBuiltInFunctions(), _native.BuiltInFunctionInfo,
                                _lib.qvGetBuiltInFunctions)
    table = _descriptions()
    result = []
    for record, (name, key) in zip(records, names):
        parameters, text = table.get(key, ("", key))
        result.append(BuiltInFunction(record.category, name, text, parameters,
                                      len(parameters.split(",")) if parameters else 0, key))
    return result


def builtin_constants() -> List[BuiltInConstant]:
    """The built-in constants: category, name, value, English description and description key."""
    records, names = _catalogue(_lib.qvGetNumBuiltInConstants(), _native.BuiltInConstantInfo,
                                _lib.qvGetBuiltInConstants)
    table = _descriptions()
    return [BuiltInConstant(record.category, name, record.value, table.get(key, ("", key))[1], key)
            for record, (name, key) in zip(records, names)]


# Numeral conversions.
def convert_base(numeral: str, from_base: int, to_base: int, width: int = 64) -> str:
    """Rewrites `numeral` from base `from_base` in base `to_base` (2 to 16); a leading "-" gives
    the two's complement in `width` bits (8, 16, 32 or 64)."""
    output = ctypes.create_string_buffer(_native.NUMERAL_SIZE)
    _check(_lib.qvBaseNumConvers(_text(numeral), from_base, output, to_base, width),
           "converting %r" % numeral)
    return output.value.decode("ascii")


def gray(numeral: str, base: int, inverse: bool = False) -> str:
    """The Gray code of `numeral` (an unsigned 32-bit numeral in `base`) in the same base, or
    with `inverse` the number whose Gray code `numeral` is."""
    output = ctypes.create_string_buffer(_native.GRAY_SIZE)
    _check(_lib.qvGrayConversion(_text(numeral), output, base, -1 if inverse else 0),
           "converting %r" % numeral)
    return output.value.decode("ascii")


# Settings.
def set_degrees(degrees: bool = True) -> None:
    """Selects degrees (the initial setting) or radians for the circular functions."""
    _check(_lib.qvSetAngleMode(1 if degrees else 0), "setting the angle mode")


def set_derivative_method(method: int, parameter: float, count: float = 0.0) -> None:
    """Selects the differentiation method: 0 Ridders from the initial step `parameter`, 1 central
    difference with step `parameter`, 2 interpolating polynomial through `count` - 1 samples
    spaced `parameter` apart."""
    _check(_lib.qvSetDerivativeMethod(method, parameter, count), "setting the derivatives")


def set_integration_method(method: int, tolerance: float, count: int, extra: int = 0) -> None:
    """Selects the integration method: 0 trapezoid, 1 Simpson, 2 Romberg combining `extra`
    stages, each with the relative `tolerance` and at most `count` refinement stages."""
    _check(_lib.qvSetIntegrationMethod(method, tolerance, count, extra), "setting the integrals")


# Workspace snapshots and the per-item series; the sweeps over many processes are zuzizi.dask.
from .snapshot import Snapshot, load, save, series, series_shareable  # noqa: E402

__all__ += ["Snapshot", "save", "load", "series", "series_shareable"]
