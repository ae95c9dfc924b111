"""Site-pattern counts of three aligned sequences, from a FASTA or PHYLIP
file (plain or gzip-compressed) or from three strings, by the inference
library's counter."""

import ctypes
import errno
import dataclasses
import math
import os
from typing import Optional, Tuple

from . import _arguments, _library

CLASSES = ("nXXX", "nXXY", "nYXX", "nXYX", "nXYZ")
SKIP_REASONS = ("gap", "ambiguous", "other")

# Block choices of the counter besides a positive block length.
_BLOCK_NONE = 0
_BLOCK_PER_LOCUS = -1
_BLOCK_DEFAULT = -2
_MAX_INT = 2**31 - 1
# Room for the default blocks of one alignment (100) at the first call.
_DEFAULT_CAPACITY = 128
_NAMES_SIZE = 1 << 16
_BLANKS = (b" ", b"\t", b"\r", b"\n")


@dataclasses.dataclass(frozen=True)
class ClassCounts:
    """The five site-pattern class counts (letters: the bases of taxa 1, 2, 3):
    ints, or floats for a fit of expected counts that are not whole.
    Iterating gives them in this order, so a ClassCounts is itself counts
    that fit() takes."""

    nXXX: int
    nXXY: int
    nYXX: int
    nXYX: int
    nXYZ: int

    def __iter__(self):
        return iter(dataclasses.astuple(self))

    def __len__(self):
        return len(CLASSES)

    @property
    def sites(self):
        return sum(self)

    def as_dict(self):
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class Skipped:
    """Columns left out, by reason: a gap in any taxon; else N, '?' or
    another ambiguity code; else any other character."""

    gap: int
    ambiguous: int
    other: int

    def as_dict(self):
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class Block:
    counts: ClassCounts
    skipped: Skipped

    def as_dict(self):
        return {"counts": self.counts.as_dict(), "skipped": self.skipped.as_dict()}


@dataclasses.dataclass(frozen=True)
class Count:
    """What count() found: the taxon names (taxon 3 the one outside the
    pair), the class counts and skipped columns over the whole alignment,
    and, when blocks were asked for, the same per block (else None)."""

    taxa: Tuple[str, str, str]
    counts: ClassCounts
    skipped: Skipped
    blocks: Optional[Tuple[Block, ...]]

    def as_dict(self):
        """The fields as count's JSON names them."""
        shown = {"taxa": list(self.taxa), "counts": self.counts.as_dict(),
                 "skipped": self.skipped.as_dict()}
        if self.blocks is not None:
            shown["blocks"] = [block.as_dict() for block in self.blocks]
        return shown

    def block_counts(self):
        """Per-block class counts as rows of five (one row, the totals, when
        no blocks were asked for)."""
        if self.blocks is None:
            return [list(self.counts)]
        return [list(block.counts) for block in self.blocks]


def _text_of(name, value):
    if isinstance(value, bytes):
        data = value
    elif isinstance(value, str):
        data = value.encode("ascii") if value.isascii() else "".join(
            c if ord(c) < 128 else "\x7f" for c in value).encode("ascii")
    else:
        raise TypeError(f"{name} must be a str of bases, not {type(value).__name__}")
    if b"\0" in data:
        raise ValueError(f"{name} holds a NUL character at {data.index(0)}")
    return data


def _taxa_names(taxa, count_needed=3):
    """taxa as a tuple of three names: a "NAME1,NAME2,NAME3" str or three str."""
    if isinstance(taxa, str):
        names = tuple(taxa.split(","))
    elif _arguments.is_sequence(taxa) and all(isinstance(t, str) for t in taxa):
        names = tuple(taxa)
    else:
        raise TypeError(f"taxa must be three names (a sequence of str or 'A,B,C'), "
                        f"not {type(taxa).__name__}")
    if len(names) != count_needed or any(not n for n in names):
        raise ValueError(f"taxa must name exactly three taxa, not {len(names)}: {taxa!r}")
    for name in names:
        if "," in name or "\t" in name or "\n" in name or "\0" in name:
            raise ValueError(f"taxa: the name {name!r} holds a comma, tab, newline or NUL")
    if len(set(names)) != 3:
        raise ValueError(f"taxa must name three different taxa: {taxa!r}")
    return names


def _block_choice(block_length, loci, from_file):
    if block_length is not None and loci:
        raise ValueError("give block_length or loci=True, not both")
    if loci:
        if not from_file:
            raise ValueError("loci=True applies to a multi-locus file, not to three sequences")
        return _BLOCK_PER_LOCUS
    if block_length is None:
        return None
    return _arguments.whole("block_length", block_length, 1, _MAX_INT)


def _decode_blocks(block_count, counts, skipped):
    blocks = []
    for b in range(block_count):
        blocks.append(Block(
            ClassCounts(*(int(counts[5 * b + k]) for k in range(5))),
            Skipped(*(int(skipped[3 * b + r]) for r in range(3)))))
    return blocks


def _assemble(taxa, blocks, blocks_asked):
    if not blocks:
        raise _library.DataError("the counter gave no block")
    totals = ClassCounts(*(sum(column) for column in zip(*(tuple(b.counts) for b in blocks))))
    skipped = Skipped(*(sum(column) for column in
                        zip(*(dataclasses.astuple(b.skipped) for b in blocks))))
    return Count(tuple(taxa), totals, skipped, tuple(blocks) if blocks_asked else None)


def _count_with_capacity(call_with, first_capacity):
    """Calls call_with(capacity, counts, skipped, blockCount, call) until the
    buffers hold every block; returns (blockCount, counts, skipped)."""
    capacity = max(1, first_capacity)
    while True:
        counts = (ctypes.c_double * (5 * capacity))()
        skipped = (ctypes.c_double * (3 * capacity))()
        block_count = ctypes.c_int(0)
        call = _library.Call()
        call_with(capacity, counts, skipped, block_count, call)
        if call.status.value == _library.TOO_SMALL and block_count.value > capacity:
            capacity = block_count.value
            continue
        call.raise_failure()
        return block_count.value, counts, skipped


def _columns(texts):
    """The most columns of the texts, blanks not counted."""
    return max(len(t) - sum(t.count(blank) for blank in _BLANKS) for t in texts)


def _count_sequences(texts, taxa, block_length):
    names = _taxa_names(taxa) if taxa is not None else ("1", "2", "3")
    columns = _columns(texts)
    blocks_asked = block_length not in (None, _BLOCK_NONE)
    length = block_length if blocks_asked else 0
    expected = (math.ceil(columns / length) if length > 0 and columns
                else _DEFAULT_CAPACITY if length == _BLOCK_DEFAULT else 1)
    pointers = (ctypes.c_char_p * 3)(*texts)

    def call_with(capacity, counts, skipped, block_count, call):
        _library.entries().tarnwick_count_sequences(
            pointers, ctypes.byref(ctypes.c_int(length)), ctypes.byref(ctypes.c_int(capacity)),
            counts, skipped, ctypes.byref(block_count), ctypes.byref(call.status), call.buffer,
            ctypes.byref(call.size))

    block_count, counts, skipped = _count_with_capacity(call_with, expected)
    return _assemble(names, _decode_blocks(block_count, counts, skipped), blocks_asked)


def _count_file(path, taxa, block_choice):
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise ValueError("path holds a NUL character")
    if not os.path.exists(raw):
        # The library's words for a file that is not there, as an OSError
        # that says which.
        missing = FileNotFoundError(f"cannot open '{os.fsdecode(raw)}': No such file or directory")
        missing.errno = errno.ENOENT
        raise missing
    chosen = ",".join(_taxa_names(taxa)).encode("utf-8") if taxa is not None else b""
    path_pointer = ctypes.c_char_p(raw)
    taxa_pointer = ctypes.c_char_p(chosen)
    choice = _BLOCK_NONE if block_choice is None else block_choice
    names = ctypes.create_string_buffer(_NAMES_SIZE)

    def call_with(capacity, counts, skipped, block_count, call):
        _library.entries().tarnwick_count_file(
            ctypes.byref(path_pointer), ctypes.byref(taxa_pointer),
            ctypes.byref(ctypes.c_int(choice)), ctypes.byref(ctypes.c_int(capacity)), counts,
            skipped, ctypes.byref(block_count), names, ctypes.byref(ctypes.c_int(_NAMES_SIZE)),
            ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))

    block_count, counts, skipped = _count_with_capacity(call_with, _DEFAULT_CAPACITY)
    taxon_names = names.value.decode("utf-8", errors="replace").split("\t")
    if len(taxon_names) != 3:
        raise _library.DataError(f"the counter gave {len(taxon_names)} taxon names, not 3")
    return _assemble(taxon_names, _decode_blocks(block_count, counts, skipped),
                     choice != _BLOCK_NONE)


def _is_path(value):
    return isinstance(value, os.PathLike) or isinstance(value, (str, bytes))


def count_data(data, taxa, block_length, loci, default_blocks):
    """count() of data, the positional arguments of count or fit: one path
    or three sequences. With default_blocks and no block choice, the
    jackknife's default blocks."""
    if len(data) == 3:
        choice = _block_choice(block_length, loci, from_file=False)
        texts = [_text_of(f"sequence {i + 1}", s) for i, s in enumerate(data)]
        if choice is None and default_blocks:
            choice = _BLOCK_DEFAULT
        return _count_sequences(texts, taxa, choice)
    if len(data) == 1 and _is_path(data[0]):
        choice = _block_choice(block_length, loci, from_file=True)
        if choice is None and default_blocks:
            choice = _BLOCK_DEFAULT
        return _count_file(data[0], taxa, choice)
    if len(data) == 1:
        raise TypeError(f"an alignment must be a path (str or os.PathLike), not "
                        f"{type(data[0]).__name__}")
    raise TypeError(f"give one alignment path or three sequences, not {len(data)} arguments")


def count(*alignment, taxa=None, block_length=None, loci=False):
    """The five site-pattern class counts of three aligned sequences.

    alignment is one path of a FASTA or PHYLIP file (sequential or
    interleaved, plain or gzip-compressed, told apart by content), or three
    strings, the sequences of taxa 1, 2 and 3. Letters count in either case,
    U counts as T; a column with a gap, an ambiguity code or anything else
    is skipped and counted by reason; blanks in strings are ignored.

    taxa: three names, ("A", "B", "C") or "A,B,C": from a file, the records
    to use, in the order taxon 1, 2, 3 (taxon 3 the one outside the pair);
    by default the first three. For strings they only name them (default
    "1", "2", "3").
    block_length: per-block counts over blocks of that many columns
    (skipped ones included; within each locus of a multi-locus file).
    loci=True: one block per locus of a multi-locus file.

    Returns a Count. Records of unequal length, fewer than three records, a
    named taxon that is missing and an alignment with no usable column are
    DataError (a ValueError) naming the record or cause; a file that cannot
    be read is OSError.
    """
    return count_data(alignment, taxa, block_length, loci, default_blocks=False)
