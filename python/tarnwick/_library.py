"""Finding, loading and calling the native library.

An installed package holds one native library beside this file
(libtarnwick-python.so: the module and the inference library in one). Only
where none is there (the package used from the source tree) does the
environment name the libraries of a CMake build: TARNWICK_INFERENCE_LIBRARY
the inference library, and TARNWICK_LIBRARY, when set, the module it is to
use, loaded first so that the inference library binds to that very file.
"""

import ctypes
import os
import sys
import threading

from . import _layout

LIBRARY_NAME = "libtarnwick-python.so"
INFERENCE_VARIABLE = "TARNWICK_INFERENCE_LIBRARY"
MODULE_VARIABLE = "TARNWICK_LIBRARY"

# Status codes and the size of a message that holds every message in full.
OK = _layout.OK
BAD_ARGUMENT = _layout.STATUS_BAD_ARGUMENT
BAD_DATA = _layout.STATUS_BAD_DATA
NO_ESTIMATE = _layout.STATUS_NO_ESTIMATE
FILE_ERROR = _layout.STATUS_FILE_ERROR
TOO_SMALL = _layout.STATUS_TOO_SMALL
INTERRUPTED = _layout.STATUS_INTERRUPTED
MESSAGE_SIZE = _layout.MESSAGE_SIZE

_int_p = ctypes.POINTER(ctypes.c_int)
_double_p = ctypes.POINTER(ctypes.c_double)
_char_p_p = ctypes.POINTER(ctypes.c_char_p)
_message = [ctypes.c_char_p, _int_p]  # message, messageSize

# The prototypes of the entries the package calls, as the inference header
# declares them (every argument by address).
SIGNATURES = {
    "tarnwick_region_text": [ctypes.c_char_p, _int_p],
    "tarnwick_probabilities": [_int_p] + [_double_p] * 4 + [_int_p, _double_p, _int_p, _int_p]
    + _message,
    "tarnwick_simulate": [_int_p, _int_p, _double_p, _int_p, _double_p, _int_p, _int_p, _int_p]
    + _message,
    "tarnwick_draw_resolution": [_double_p, _double_p],
    "tarnwick_count_sequences": [_char_p_p, _int_p, _int_p, _double_p, _double_p, _int_p, _int_p]
    + _message,
    "tarnwick_count_file": [_char_p_p, _char_p_p, _int_p, _int_p, _double_p, _double_p, _int_p,
                            ctypes.c_char_p, _int_p, _int_p] + _message,
    "tarnwick_count_genome": [_char_p_p] * 5 + [_int_p, _int_p, _int_p, _char_p_p, _int_p,
                                                _int_p, _char_p_p, _int_p, _double_p,
                              _double_p, _double_p, _int_p, ctypes.c_char_p, _int_p, _int_p,
                              ctypes.c_char_p, _int_p, _int_p, _int_p] + _message,
    "tarnwick_fit": [_int_p, _double_p, _int_p, _double_p, _int_p, _double_p, _double_p, _int_p,
                     _double_p, _int_p] + _message,
    "tarnwick_fit_loci": [_int_p, _double_p, _int_p, _int_p, _double_p, _int_p, _double_p,
                          _double_p, _int_p, _double_p, _int_p] + _message,
    "tarnwick_fit_rates": [_int_p, _double_p, _int_p, _double_p, _int_p, _double_p, _double_p,
                           _int_p, _double_p, _int_p, _int_p, _double_p, _int_p, _double_p,
                           _int_p] + _message,
    "tarnwick_probabilities_rates": [_int_p] + [_double_p] * 5 + [_int_p, _int_p, _double_p,
                                                                   _int_p, _double_p, _int_p,
                                                                   _int_p] + _message,
    "tarnwick_symmetry_test": [_int_p, _double_p, _double_p, _int_p] + _message,
    "tarnwick_fit_summary": [_double_p, _char_p_p, _char_p_p, _char_p_p, ctypes.c_char_p, _int_p,
                             _int_p, _int_p] + _message,
    "tarnwick_interval_reason": [_double_p, _int_p, _int_p, ctypes.c_char_p, _int_p, _int_p]
    + _message,
    "tarnwick_trusted_cutoff": [_double_p, _int_p, _double_p, _double_p, _int_p] + _message,
    "tarnwick_profile": [_int_p, _double_p, _int_p, _double_p, _int_p, _int_p, _double_p,
                         _double_p, _double_p, _int_p] + _message,
    "tarnwick_scan": [_char_p_p] * 5 + [_int_p, _int_p, _int_p, _char_p_p, _int_p,
                                        _char_p_p, _char_p_p, _double_p, _int_p, _int_p,
                                        _int_p, _char_p_p, _int_p, _int_p, _char_p_p, _char_p_p,
                                        _double_p, _double_p, _int_p] + _message,
    "tarnwick_scan_model": [_char_p_p] * 5 + [_int_p, _int_p, _int_p, _char_p_p, _int_p,
                                              _char_p_p, _char_p_p, _double_p, _int_p, _int_p,
                                              _double_p, _int_p, _int_p, _char_p_p, _int_p,
                                              _int_p, _char_p_p, _char_p_p, _double_p,
                                              _double_p, _int_p] + _message,
    "tarnwick_scan_units": [_char_p_p] * 5 + [_int_p, _int_p, _int_p, _char_p_p, _int_p,
                                              _char_p_p, _char_p_p, _double_p, _int_p, _int_p,
                                              _double_p, _double_p, _double_p, _int_p, _int_p,
                                              _char_p_p, _int_p, _int_p, _char_p_p, _char_p_p,
                                              _double_p, _double_p, _int_p] + _message,
    "tarnwick_scan_likelihood": [_char_p_p] * 5 + [_int_p, _int_p, _int_p, _char_p_p, _int_p,
                                                   _char_p_p, _char_p_p, _double_p, _int_p,
                                                   _int_p, _double_p, _int_p, _char_p_p,
                                                   _double_p, _double_p, _int_p, _int_p,
                                                   _char_p_p, _int_p, _int_p, _char_p_p,
                                                   _char_p_p, _double_p, _double_p, _int_p]
    + _message,
    "tarnwick_scan_columns": [ctypes.c_char_p, _int_p, _int_p],
    "tarnwick_set_host": [_int_p],
    "tarnwick_set_interrupted": [_int_p],
    "tarnwick_fit_units": [_double_p, _double_p, _double_p, _double_p, ctypes.c_char_p, _int_p,
                           _int_p] + _message,
    "tarnwick_profile_rates": [_int_p, _double_p, _int_p, _double_p, _int_p, _int_p, _double_p,
                               _double_p, _int_p, _int_p, _double_p, _double_p, _double_p,
                               _int_p] + _message,
}


class ModuleNotLoaded(OSError):
    """The native library could not be loaded; the message lists every path tried."""


class DataError(ValueError):
    """An alignment or counts that cannot be used (the message names the record or cause)."""


class NoEstimate(ValueError):
    """The data admit no finite estimate (for example a p-distance of 3/4 or more)."""


_lock = threading.Lock()
_loaded = None  # (path, entries) once loaded


# The library's messages name arguments as Python spells them (TARNWICK_HOST_PYTHON).
HOST_PYTHON = 2


class _Entries:
    """The bound entries of one loaded library, by name; the library told
    to spell arguments as Python does."""

    def __init__(self, library):
        self.handles = [library]
        for name, argtypes in SIGNATURES.items():
            function = getattr(library, name)
            function.argtypes = argtypes
            function.restype = None
            setattr(self, name, function)
        self.tarnwick_set_host(ctypes.byref(ctypes.c_int(HOST_PYTHON)))


def _bundled():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY_NAME)


def _open():
    """(path, entries) of the library to use; raises ModuleNotLoaded."""
    bundled = _bundled()
    tried = []
    if os.path.exists(bundled):
        try:
            return bundled, _Entries(ctypes.CDLL(bundled))
        except (OSError, AttributeError) as error:
            raise ModuleNotLoaded(f"cannot load the tarnwick native library {bundled}: {error}")
    tried.append(f"{bundled} (not there: the package was not installed with pip)")
    inference = os.environ.get(INFERENCE_VARIABLE, "")
    if not inference:
        tried.append(f"{INFERENCE_VARIABLE} (not set)")
        raise ModuleNotLoaded(
            "cannot load the tarnwick native library; tried: " + "; ".join(tried)
            + ". Install the package (pip install --no-build-isolation ./python) or set "
            + f"{INFERENCE_VARIABLE} (and {MODULE_VARIABLE}) to the libraries of a CMake build."
        )
    handles = []
    module = os.environ.get(MODULE_VARIABLE, "")
    for path in ([module] if module else []) + [inference]:
        try:
            handles.append(ctypes.CDLL(path))
        except OSError as error:
            raise ModuleNotLoaded(
                f"cannot load the tarnwick native library; tried: {'; '.join(tried)}; "
                f"{path} ({error})"
            ) from None
    try:
        entries = _Entries(handles[-1])
    except AttributeError as error:
        raise ModuleNotLoaded(f"{inference} is not the tarnwick inference library: {error}")
    entries.handles = handles
    return inference, entries


def entries():
    """The bound entries, loading the library on first use."""
    global _loaded
    if _loaded is None:
        with _lock:
            if _loaded is None:
                _loaded = _open()
    return _loaded[1]


def library_path():
    """The path of the native library in use (loads it when needed)."""
    entries()
    return _loaded[0]


# The inference library names the parameters as the module does; Python's
# arguments are snake_case.
_PYTHON_NAMES = (("thetaRoot", "theta_root"), ("thetaInner", "theta_inner"),
                 ("gammaShape", "gamma_shape"), ("categories must", "gamma_categories must"))


def python_names(text):
    """text with the library's parameter names replaced by Python's."""
    for library_name, python_name in _PYTHON_NAMES:
        text = text.replace(library_name, python_name)
    return text


class Call:
    """The status, message and where of one call of an entry."""

    def __init__(self):
        self.status = ctypes.c_int(OK)
        self.where = (ctypes.c_int * 2)(-1, -1)
        self.buffer = ctypes.create_string_buffer(MESSAGE_SIZE)
        self.size = ctypes.c_int(MESSAGE_SIZE)

    @property
    def message(self):
        return self.buffer.value.decode("utf-8", errors="replace")

    def raise_failure(self, bad_argument=ValueError):
        """Raises the exception of a failed call; nothing when it succeeded."""
        status = self.status.value
        if status == OK:
            return
        message = python_names(self.message)
        if status == INTERRUPTED:
            raise KeyboardInterrupt(message)
        if status == BAD_ARGUMENT:
            raise bad_argument(message)
        if status == NO_ESTIMATE:
            raise NoEstimate(message)
        if status == FILE_ERROR:
            raise OSError(message)
        raise DataError(message)


# How often the waiting thread looks up from a call that runs on another.
_WAIT_STEP = 0.05


def _set_interrupted(value):
    entries().tarnwick_set_interrupted(ctypes.byref(ctypes.c_int(value)))


def interruptible(function, *arguments):
    """Calls function(*arguments), a native entry, so that Ctrl-C stops it:
    from the main thread the entry runs on a thread of its own while this
    one waits, and a KeyboardInterrupt here asks the library to stop
    (tarnwick_set_interrupted), waits for the entry to return (within a
    fraction of a second) and is raised again. Elsewhere (signals reach
    only the main thread) the entry is called directly."""
    if threading.current_thread() is not threading.main_thread():
        return function(*arguments)
    _set_interrupted(0)
    done = threading.Event()
    raised = []

    def run():
        try:
            function(*arguments)
        except BaseException as error:  # pylint: disable=broad-except
            raised.append(error)
        finally:
            done.set()

    worker = threading.Thread(target=run, name="tarnwick-call", daemon=True)
    worker.start()
    try:
        while not done.wait(_WAIT_STEP):
            pass
    except KeyboardInterrupt:
        while not done.wait(_WAIT_STEP):
            _set_interrupted(1)
        _set_interrupted(0)
        raise
    if raised:
        raise raised[0]
    return None


def flush_standard_output():
    """Flushes what Python has buffered for standard output, so that it is
    written before the library touches the descriptor."""
    stream = sys.stdout
    if stream is not None:
        try:
            stream.flush()
        except (OSError, ValueError):
            pass


_libc = None


def flush_c_output():
    """Flushes the C runtime's standard output, where the module's trace
    lines wait, so that they come out ahead of what Python writes next."""
    global _libc
    if _libc is None:
        _libc = ctypes.CDLL(None)
        _libc.fflush.argtypes = [ctypes.c_void_p]
    _libc.fflush(None)


_region = None


def region_text():
    """The library's statement of the accurate parameter region, with Python's names."""
    global _region
    if _region is None:
        size = ctypes.c_int(MESSAGE_SIZE)
        buffer = ctypes.create_string_buffer(MESSAGE_SIZE)
        entries().tarnwick_region_text(buffer, ctypes.byref(size))
        _region = python_names(buffer.value.decode("utf-8", errors="replace"))
    return _region
