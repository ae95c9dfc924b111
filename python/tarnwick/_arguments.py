"""Turning Python arguments into what the native entries take, with errors
that name the argument: TypeError for the wrong kind of value, ValueError for
a value of the right kind that cannot be used."""

import array
import collections.abc
import numbers
import os

try:
    import numpy
except ImportError:  # NumPy is optional: plain numbers and sequences work without it
    numpy = None


def is_array(value):
    """True for a NumPy array or anything else that converts itself to one
    (but not for a list, a tuple or a number)."""
    if numpy is None:
        return False
    if isinstance(value, numpy.ndarray):
        return True
    return hasattr(value, "__array__") and not isinstance(value, (numbers.Number, str, bytes))


def is_sequence(value):
    return isinstance(value, collections.abc.Sequence) and not isinstance(value, (str, bytes))


def real(name, value):
    """value as a float; it must be a real number (not a bool). Its range is
    the native library's to check."""
    if type(value) is float:
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{name} = {value} is too large for a double") from None


def whole(name, value, low, high):
    """value as an int from low to high; it must be an integer (not a bool)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"{name} must be a whole number from {low} to {high}, not {value}")
    return value


def flag(name, value):
    if not isinstance(value, (bool, int)) and not (numpy is not None and isinstance(value, numpy.bool_)):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return bool(value)


def real_array(name, value):
    """value as a float64 NumPy array; its dtype must hold real numbers."""
    try:
        array = numpy.asarray(value)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{name} must hold real numbers: {error}") from None
    kind = array.dtype.kind
    if kind in "iuf":
        return array.astype(numpy.float64, copy=False)
    if kind == "O":
        for index in numpy.ndindex(array.shape):
            real(f"{name}{list(index)}", array[index])
        return array.astype(numpy.float64)
    raise TypeError(f"{name} must hold real numbers, not {array.dtype}")


def _real_column(name, values):
    """A plain sequence of real numbers as an array of doubles. Floats and
    ints take the fast way; anything else is checked element by element."""
    try:
        column = array.array("d", values)
        if set(map(type, values)) <= {float, int}:
            return column
    except (TypeError, OverflowError):
        pass
    return array.array("d", [real(f"{name}[{i}]", x) for i, x in enumerate(values)])


class Broadcast:
    """Arguments given as numbers, plain sequences or NumPy arrays, made
    into flat float64 columns of one common length.

    kind is "scalar" (every argument a number), "list" (plain sequences of
    numbers, of one length, with numbers and one-element sequences recycled)
    or "array" (NumPy broadcasting of any shapes). columns holds one flat
    column per argument (array.array doubles, or contiguous float64 arrays),
    shape the common shape and size the number of elements.
    """

    def __init__(self, named):
        self.names = [name for name, _ in named]
        values = [value for _, value in named]
        if any(is_array(value) for value in values):
            self._arrays(values)
        elif any(is_sequence(value) for value in values):
            self._lists(values)
        else:
            self.kind = "scalar"
            self.shapes = [()] * len(values)
            self.shape = ()
            self.size = 1
            self.columns = [array.array("d", [real(n, v)]) for n, v in zip(self.names, values)]

    def _arrays(self, values):
        arrays = [real_array(name, value) for name, value in zip(self.names, values)]
        self.shapes = [array.shape for array in arrays]
        try:
            broadcast = numpy.broadcast_arrays(*arrays)
        except ValueError:
            shapes = ", ".join(f"{n} {s}" for n, s in zip(self.names, self.shapes))
            raise ValueError(f"the shapes of {shapes} cannot be broadcast together") from None
        self.kind = "array"
        self.shape = broadcast[0].shape
        self.size = broadcast[0].size
        self.columns = [numpy.ascontiguousarray(b, dtype=numpy.float64).reshape(-1) for b in broadcast]

    def _lists(self, values):
        lengths = {len(v) for v in values if is_sequence(v) and len(v) != 1}
        if len(lengths) > 1:
            shown = ", ".join(
                f"{n} {len(v)}" for n, v in zip(self.names, values) if is_sequence(v)
            )
            raise ValueError(f"sequences of different lengths: {shown}")
        self.kind = "list"
        self.size = lengths.pop() if lengths else 1
        self.shape = (self.size,)
        self.shapes = []
        self.columns = []
        for name, value in zip(self.names, values):
            if is_sequence(value):
                column = _real_column(name, value)
                self.shapes.append((len(column),))
            else:
                column = array.array("d", [real(name, value)])
                self.shapes.append(())
            self.columns.append(column * self.size if len(column) == 1 else column)

    def element_name(self, argument, element):
        """The name of the argument's own element that lies at flat position
        element of the broadcast, the first position where that element
        appears: "tau", "tau[3]" or "tau[1, 2]". (At its first appearance,
        an axis the argument has once stands at 0 in the broadcast too.)"""
        name = self.names[argument]
        shape = self.shapes[argument]
        if not shape:
            return name
        if self.kind == "list":
            return f"{name}[{element}]"
        index = numpy.unravel_index(element, self.shape)[len(self.shape) - len(shape):]
        return f"{name}[{', '.join(str(int(i)) for i in index)}]"

    def element_value(self, argument, element):
        return float(self.columns[argument][element])


def text(name, value):
    """value (a str, bytes or path; None for none given) as the bytes of a C
    string, file names in the file system's encoding."""
    if value is None:
        return b""
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if isinstance(value, bytes):
        value = os.fsdecode(value)
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"{name} holds a NUL character")
    return os.fsencode(value)
