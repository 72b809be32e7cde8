"""Loads the shared library and declares the C signatures of its exports."""
import ctypes
import ctypes.util
import os
from typing import Iterator, Tuple

# Sizes of the caller-owned buffers, as the public header states them.
SLOT_SIZE = 132         # one slot of the user function and constant listings
NAME_SIZE = 10          # a built-in name with its terminator
DESCRIPTION_SIZE = 24   # a built-in description key with its terminator
NUMERAL_SIZE = 65       # 64 binary digits of a base conversion and the terminator
GRAY_SIZE = 33          # 32 binary digits of a Gray conversion and the terminator

CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_int32)
HOST_FUNCTION = ctypes.CFUNCTYPE(ctypes.c_double, ctypes.POINTER(ctypes.c_double), ctypes.c_int32,
                                 ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32))


class BuiltInConstantInfo(ctypes.Structure):
    _fields_ = [("category", ctypes.c_int32), ("name", ctypes.c_char_p),
                ("value", ctypes.c_double), ("description", ctypes.c_char_p)]


class BuiltInFunctionInfo(ctypes.Structure):
    _fields_ = [("category", ctypes.c_int32), ("name", ctypes.c_char_p),
                ("description", ctypes.c_char_p)]


def _candidates() -> Iterator[str]:
    """The library files to try, in order: the copy inside the package (where an installed wheel
    has it), one next to the package, then the system's library path."""
    package_dir = os.path.dirname(os.path.abspath(__file__))
    for directory in (package_dir, os.path.dirname(package_dir)):
        for name in ("libzuzizi.so", "libzuzizi.so.0"):
            path = os.path.join(directory, name)
            if os.path.exists(path):
                yield path
    found = ctypes.util.find_library("zuzizi")
    if found:
        yield found
    yield "libzuzizi.so.0"


_HOW_TO_POINT = ("Build the library (cmake --preset release && cmake --build --preset release) "
                 "and set ZUZIZI_LIBRARY to the path of libzuzizi.so, for example "
                 "ZUZIZI_LIBRARY=$PWD/build/release/src/libzuzizi.so, or install it where the "
                 "system's loader finds it.")


def load() -> Tuple[ctypes.CDLL, str]:
    """Returns (library, path). A library named by ZUZIZI_LIBRARY must load: there is no silent
    fallback to another copy."""
    chosen = os.environ.get("ZUZIZI_LIBRARY")
    if chosen:
        try:
            return ctypes.CDLL(chosen), chosen
        except OSError as error:
            raise OSError("cannot load the zuzizi library that ZUZIZI_LIBRARY names (%s): %s. "
                          "Point ZUZIZI_LIBRARY at the libzuzizi.so file of a build, or unset "
                          "it to search next to the package and on the system's library path."
                          % (chosen, error)) from None
    failures = []
    for path in _candidates():
        try:
            return ctypes.CDLL(path), path
        except OSError as error:
            failures.append(str(error))
    raise OSError("cannot load the zuzizi library (" + "; ".join(failures) + "). " + _HOW_TO_POINT)


_I32 = ctypes.c_int32
_STR = ctypes.c_char_p
_DBL = ctypes.c_double
_BUF = ctypes.c_char_p  # caller-owned output buffers are passed as create_string_buffer objects

_SIGNATURES = {
    "qvGetStatusText": (_STR, [_I32]),
    "qvDeclarePack": (_I32, [_I32, _STR]),
    "qvGetNumPacks": (_I32, []),
    "qvDeletePack": (_I32, [_I32, _STR]),
    "qvDeleteAllPacks": (_I32, []),
    "qvAddExpression": (_I32, [_I32, _STR, _STR]),
    "qvSetExpression": (_I32, [_I32, _STR, _STR]),
    "qvSetExpressionCte": (_I32, [_I32, _STR, _STR, _DBL]),
    "qvSetInitValue": (_I32, [_I32, _STR, _STR, _DBL]),
    "qvDeleteExpression": (_I32, [_I32, _STR, _STR]),
    "qvDeleteAllExpressions": (_I32, [_I32, _STR]),
    "qvGetValue": (_I32, [_I32, _STR, _STR, ctypes.POINTER(_DBL)]),
    "qvEvaluateExpression": (_I32, [CALLBACK, _I32, _STR, _STR]),
    "qvStopEvaluation": (None, []),
    "qvSetSeriesThreads": (_I32, [_I32]),
    "qvGetSeriesThreads": (_I32, []),
    "qvGetSeriesShareable": (_I32, [_I32, _STR, _STR, _STR, ctypes.POINTER(_I32)]),
    "qvEvaluateSeries": (_I32, [CALLBACK, _I32, _STR, _STR, _STR, ctypes.POINTER(_DBL), _I32,
                                ctypes.POINTER(_DBL), ctypes.POINTER(_I32)]),
    "qvGetFailure": (_I32, [_BUF, ctypes.POINTER(_I32), _BUF]),
    "qvCheckExpression": (_I32, [_I32, _STR, _STR]),
    "qvCheckFunction": (_I32, [_STR]),
    "qvGetUserFunctionBodySize": (_I32, [_STR, ctypes.POINTER(_I32)]),
    "qvGetFunctionParameterCount": (_I32, [_STR, ctypes.POINTER(_I32)]),
    "qvGetCheckWarning": (_I32, [_BUF]),
    "qvGetExpressionTextSize": (_I32, [_I32, _STR, _STR, ctypes.POINTER(_I32)]),
    "qvGetExpressionText": (_I32, [_I32, _STR, _STR, _BUF, _I32]),
    "qvDeclareFunction": (_I32, [_STR]),
    "qvSetFunction": (_I32, [_STR, _STR]),
    "qvDeleteFunction": (_I32, [_STR]),
    "qvDeleteAllFunctions": (_I32, []),
    "qvGetNumFunctions": (_I32, []),
    "qvGetUserFunctions": (_I32, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p)]),
    "qvDeclareConstant": (_I32, [_STR]),
    "qvSetConstant": (_I32, [_STR, _DBL]),
    "qvSetConstantExpression": (_I32, [_STR, _STR]),
    "qvDeleteConstant": (_I32, [_STR]),
    "qvDeleteAllConstants": (_I32, []),
    "qvGetNumConstants": (_I32, []),
    "qvGetUserConstants": (_I32, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p)]),
    "qvDeclareHostFunction": (_I32, [_STR, _I32, HOST_FUNCTION, ctypes.c_void_p]),
    "qvDeclareHostFunctionWithFlags": (_I32, [_STR, _I32, HOST_FUNCTION, ctypes.c_void_p,
                                              _I32]),
    "qvDeleteHostFunction": (_I32, [_STR]),
    "qvGetNumBuiltInFunctions": (_I32, []),
    "qvGetNumBuiltInConstants": (_I32, []),
    "qvGetBuiltInConstants": (None, [ctypes.POINTER(BuiltInConstantInfo)]),
    "qvGetBuiltInFunctions": (None, [ctypes.POINTER(BuiltInFunctionInfo)]),
    "qvBaseNumConvers": (_I32, [_STR, _I32, _BUF, _I32, _I32]),
    "qvGrayConversion": (_I32, [_STR, _BUF, _I32, _I32]),
    "qvSetAngleMode": (_I32, [_I32]),
    "qvSetDerivativeMethod": (_I32, [_I32, _DBL, _DBL]),
    "qvSetIntegrationMethod": (_I32, [_I32, _DBL, _I32, _I32]),
    "qvGetVersion": (_I32, [ctypes.POINTER(_I32), ctypes.POINTER(ctypes.c_char_p)]),
}


def declare(library: ctypes.CDLL) -> None:
    """Gives every export its argument and result types, so that ctypes converts and checks the
    arguments instead of guessing at int."""
    for name, (result, arguments) in _SIGNATURES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments


lib, path = load()
declare(lib)
