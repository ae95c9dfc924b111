"""What the package's tests share: the C reference program, the golden
table, fresh interpreters and stand-ins for the native library's entries.

CTest runs the tests from python/ with the package's sources (no native
library inside) and these variables:
  TARNWICK_LIBRARY, TARNWICK_INFERENCE_LIBRARY  the CMake-built libraries
  TARNWICK_DIRECT_CALL    a C program that calls the module directly
  TARNWICK_GOLDEN_TABLE   tests/golden/golden_table.txt
  TARNWICK_COMPILE_COMMANDS  the CMake build's compile_commands.json
"""

import contextlib
import ctypes
import os
import subprocess
import sys

import tarnwick
from tarnwick import _library

PYTHON_DIRECTORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DIRECT_CALL = os.environ.get("TARNWICK_DIRECT_CALL", "")
GOLDEN_TABLE = os.environ.get("TARNWICK_GOLDEN_TABLE", "")

# Parameter sets (tau, t12, theta_root, theta_inner) well inside the
# accurate region: a typical tree, no inner branch, a long inner branch that
# leaves case II nothing, a deep split where every probability has reached
# its limit, and realistic genome-scale values.
PARAMETER_SETS = [
    (0.3, 0.1, 0.5, 0.2),
    (0.0, 0.0, 0.9, 0.4),
    (20.0, 0.5, 0.7, 1.0),
    (0.01, 50.0, 2.0, 3.0),
    (0.002, 0.006, 0.004, 0.004),
]


def hex_bits(values):
    return [float.hex(float(v)) for v in values]


def direct_call(*arguments):
    """The named result lines of the C reference program, as a dict of text."""
    if not DIRECT_CALL:
        raise AssertionError("TARNWICK_DIRECT_CALL must name the C reference program")
    run = subprocess.run([DIRECT_CALL, *map(str, arguments)], capture_output=True, text=True,
                         check=True)
    named = {}
    for line in run.stdout.splitlines():
        name, _, value = line.partition(" ")
        if name in tarnwick.PATTERNS or name == "codes":
            named[name] = value
    return named


def direct_probabilities(parameters):
    """The five probabilities of the module's by-value exports, as hex text."""
    named = direct_call("probs", *map(float.hex, map(float, parameters)))
    return [float.hex(float.fromhex(named[name])) for name in tarnwick.PATTERNS]


def direct_codes(seed, branch, codes):
    """The codes of simnucleotides after srand(seed), from C."""
    return [int(c) for c in direct_call("simulate", seed, float.hex(branch), *codes)["codes"].split()]


def _golden_double(word):
    # hex() text, or glibc's "-nan(0x8000000000000)" for a NaN result.
    return float("nan") if "nan" in word else float.fromhex(word)


def golden_records():
    """The golden table: ("probs", parameters, five doubles) and
    ("sim", seed, branch, ancestral codes, simulated codes)."""
    if not GOLDEN_TABLE:
        raise AssertionError("TARNWICK_GOLDEN_TABLE must name the golden table")
    records = []
    with open(GOLDEN_TABLE, encoding="utf-8") as stream:
        for line in stream:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "probs":
                numbers = [_golden_double(w) for w in words[1:10]]
                records.append(("probs", tuple(numbers[:4]), numbers[4:]))
            elif words[0] == "sim":
                records.append(("sim", int(words[1]), _golden_double(words[2]),
                                [int(c) for c in words[3]], [int(c) for c in words[4]]))
    return records


def run_python(code, environment_changes=None, block_numpy=False, cwd=PYTHON_DIRECTORY):
    """Runs code in a fresh interpreter that imports the package's sources,
    with the environment of this one changed by environment_changes (a value
    of None unsets the variable). block_numpy makes `import numpy` fail."""
    environment = dict(os.environ)
    for name, value in (environment_changes or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    # Standard output buffered, as Python has it by default for a pipe.
    environment.pop("PYTHONUNBUFFERED", None)
    environment["PYTHONPATH"] = PYTHON_DIRECTORY
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    if block_numpy:
        code = "import sys; sys.modules['numpy'] = None\n" + code
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=environment, cwd=cwd)


def stand_in(name, body):
    """A stand-in for the native entry `name`, called through the entry's own
    prototype, so that body gets the arguments as the library would (ctypes
    pointers it can index)."""
    # A char * arrives as the address of the caller's buffer, not a copy.
    argtypes = [ctypes.c_void_p if t is ctypes.c_char_p else t for t in _library.SIGNATURES[name]]
    return ctypes.CFUNCTYPE(None, *argtypes)(body)


@contextlib.contextmanager
def entries_replaced(**bodies):
    """Within the block, the named entries of the loaded library are the
    stand-ins made from bodies."""
    entries = _library.entries()
    saved = {name: getattr(entries, name) for name in bodies}
    try:
        for name, body in bodies.items():
            setattr(entries, name, stand_in(name, body))
        yield
    finally:
        for name, function in saved.items():
            setattr(entries, name, function)


def report(status_pointer, message_pointer, size_pointer, status, message):
    """Writes a status and message (message_pointer the buffer's address) as
    a library entry does."""
    status_pointer[0] = status
    data = message.encode("utf-8")[: size_pointer[0] - 1] + b"\0"
    ctypes.memmove(message_pointer, data, len(data))
