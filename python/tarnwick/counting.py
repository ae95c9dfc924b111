"""Site-pattern counts of three aligned sequences, from a genome file
(FASTA, PHYLIP, MAF, VCF/BCF; plain or compressed) or from three strings,
by the inference library's counter."""

import ctypes
import errno
import dataclasses
import math
import os
import warnings
from typing import Optional, Tuple

from . import _arguments, _layout, _library

CLASSES = _layout.CLASS_NAMES
SKIP_REASONS = ("gap", "ambiguous", "other")
# The reasons of genome inputs after those of alignments, in the library's
# order, as Skipped names them and count's JSON spells them.
GENOME_SKIP_REASONS = SKIP_REASONS + ("missing_species", "paralog", "indel", "symbolic",
                                      "filtered", "no_called_allele", "not_callable")
_JSON_SKIP_KEYS = ("gap", "ambiguous", "other", "missingSpecies", "paralog", "indel",
                   "symbolic", "filtered", "noCalledAllele", "notCallable")
# tarnwick_count_genome's block modes.
_BLOCKS_ONE, _BLOCKS_PER_LOCUS, _BLOCKS_COLUMNS, _BLOCKS_BASES, _BLOCKS_DEFAULT = (
    _layout.BLOCKS_ONE, _layout.BLOCKS_PER_LOCUS, _layout.BLOCKS_COLUMNS, _layout.BLOCKS_BASES,
    _layout.BLOCKS_DEFAULT)
_CHROMOSOMES_SIZE = 1 << 20

# Block choices of the counter besides a positive block length.
_BLOCK_NONE, _BLOCK_PER_LOCUS, _BLOCK_DEFAULT = (
    _layout.BLOCK_NONE, _layout.BLOCK_PER_LOCUS, _layout.BLOCK_DEFAULT)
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
    that fit() takes; counts["nXXY"] (or counts[1]), keys(), items() and
    dict(counts) read them by name as well."""

    nXXX: int
    nXXY: int
    nYXX: int
    nXYX: int
    nXYZ: int

    def __iter__(self):
        return iter(dataclasses.astuple(self))

    def __len__(self):
        return len(CLASSES)

    def __getitem__(self, key):
        if isinstance(key, str):
            if key not in CLASSES:
                raise KeyError(f"{key!r} is not a class (one of {', '.join(CLASSES)})")
            return getattr(self, key)
        return dataclasses.astuple(self)[key]

    def keys(self):
        return CLASSES

    def values(self):
        return dataclasses.astuple(self)

    def items(self):
        return tuple(zip(CLASSES, dataclasses.astuple(self)))

    @property
    def sites(self):
        return sum(self)

    def as_dict(self):
        return dataclasses.asdict(self)


@dataclasses.dataclass(frozen=True)
class Skipped:
    """Columns (sites) left out, by reason: a gap in any taxon; else N, '?'
    or another ambiguity code; else any other character; and for genome
    inputs a MAF block missing a species, a paralog block, VCF indels,
    symbolic alleles, filtered records, a species without a called allele,
    sites outside the callable regions."""

    gap: int
    ambiguous: int
    other: int
    missing_species: int = 0
    paralog: int = 0
    indel: int = 0
    symbolic: int = 0
    filtered: int = 0
    no_called_allele: int = 0
    not_callable: int = 0

    def as_dict(self):
        """The reasons as count's JSON names them."""
        return dict(zip(_JSON_SKIP_KEYS, dataclasses.astuple(self)))


@dataclasses.dataclass(frozen=True)
class Block:
    """One block: its counts and skipped sites, and (from a file) its place
    on the reference, chrom and the BED start (0-based) and end (exclusive)
    of the positions it holds."""

    counts: ClassCounts
    skipped: Skipped
    chrom: Optional[str] = None
    start: Optional[int] = None
    end: Optional[int] = None

    @property
    def usable(self):
        return sum(self.counts)

    def as_dict(self):
        shown = {}
        if self.chrom is not None:
            shown = {"chrom": self.chrom, "start": self.start, "end": self.end}
        shown.update({"usable": self.usable, "counts": self.counts.as_dict(),
                      "skipped": self.skipped.as_dict()})
        return shown


@dataclasses.dataclass(frozen=True)
class Count:
    """What count() found: the taxon names (taxon 3 the one outside the
    pair), the class counts and skipped columns over the whole alignment,
    and, when blocks were asked for, the same per block (else None)."""

    taxa: Tuple[str, str, str]
    counts: ClassCounts
    skipped: Skipped
    blocks: Optional[Tuple[Block, ...]]
    # False for a variants-only VCF without callable regions: nXXX misses the
    # sites the file leaves out, and fit() refuses the counts.
    invariant_known: bool = True

    @property
    def usable(self):
        """The usable sites: the sum of the five counts."""
        return self.counts.sites

    def as_dict(self):
        """The fields as count's JSON names them."""
        shown = {"taxa": list(self.taxa), "usable": self.usable,
                 "counts": self.counts.as_dict(), "skipped": self.skipped.as_dict()}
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


def _number(value):
    """A count as an int when whole (one sample per species), else a float."""
    return int(value) if float(value).is_integer() else float(value)


def _assemble(taxa, blocks, blocks_asked, invariant_known=True):
    if not blocks:
        raise _library.DataError("the counter gave no block")
    totals = ClassCounts(*(_number(sum(column))
                           for column in zip(*(tuple(b.counts) for b in blocks))))
    skipped = Skipped(*(_number(sum(column)) for column in
                        zip(*(dataclasses.astuple(b.skipped) for b in blocks))))
    return Count(tuple(taxa), totals, skipped, tuple(blocks) if blocks_asked else None,
                 invariant_known)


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


def _count_file(path, taxa, mode, length, genome):
    """tarnwick_count_genome of the file at path, blocks by mode (one of
    _BLOCKS_*) and length (text), with the genome options samples, region,
    callable, keep_filtered and the reading filters (min_depth, min_gq,
    mask, force_samples)."""
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise ValueError("path holds a NUL character")
    if raw != b"-" and not os.path.exists(raw):
        # The library's words for a file that is not there, as an OSError
        # that says which.
        missing = FileNotFoundError(f"cannot open '{os.fsdecode(raw)}': No such file or directory")
        missing.errno = errno.ENOENT
        raise missing
    chosen = ",".join(_taxa_names(taxa)).encode("utf-8") if taxa is not None else b""
    texts = [ctypes.c_char_p(raw), ctypes.c_char_p(chosen),
             ctypes.c_char_p(_arguments.text("samples", genome.get("samples"))),
             ctypes.c_char_p(_arguments.text("region", genome.get("region"))),
             ctypes.c_char_p(_arguments.text("callable", genome.get("callable"))),
             ctypes.c_char_p(length)]
    keep = ctypes.c_int(int(_arguments.flag("keep_filtered", genome.get("keep_filtered", False))))
    filters = reading_filters(genome)
    names = ctypes.create_string_buffer(_NAMES_SIZE)
    chromosomes = ctypes.create_string_buffer(_CHROMOSOMES_SIZE)
    invariant_known = ctypes.c_int(1)
    capacity = _DEFAULT_CAPACITY
    while True:
        counts = (ctypes.c_double * (5 * (capacity + 1)))()
        skipped = (ctypes.c_double * (10 * (capacity + 1)))()
        extent = (ctypes.c_double * (2 * capacity))()
        chromosome = (ctypes.c_int * capacity)()
        block_count = ctypes.c_int(0)
        call = _library.Call()
        _library.interruptible(_library.entries().tarnwick_count_genome,
            ctypes.byref(texts[0]), ctypes.byref(texts[1]), ctypes.byref(texts[2]),
            ctypes.byref(texts[3]), ctypes.byref(texts[4]), ctypes.byref(keep), *filters,
            ctypes.byref(ctypes.c_int(mode)), ctypes.byref(texts[5]),
            ctypes.byref(ctypes.c_int(capacity)), counts, skipped, extent, chromosome,
            chromosomes, ctypes.byref(ctypes.c_int(_CHROMOSOMES_SIZE)), ctypes.byref(block_count),
            names, ctypes.byref(ctypes.c_int(_NAMES_SIZE)), ctypes.byref(invariant_known),
            ctypes.byref(call.status), call.buffer, ctypes.byref(call.size))
        if (call.status.value == _library.TOO_SMALL and block_count.value > capacity
                and raw != b"-"):
            capacity = block_count.value
            continue
        call.raise_failure()
        break
    if call.message:
        # A success's message is a warning: a region read without an index.
        warnings.warn(call.message, stacklevel=4)
    taxon_names = names.value.decode("utf-8", errors="replace").split("\t")
    if len(taxon_names) != 3:
        raise _library.DataError(f"the counter gave {len(taxon_names)} taxon names, not 3")
    chromosome_names = chromosomes.value.decode("utf-8", errors="replace").split("\n")
    blocks = [Block(ClassCounts(*(_number(counts[5 * b + k]) for k in range(5))),
                    Skipped(*(_number(skipped[10 * b + r]) for r in range(10))),
                    chromosome_names[chromosome[b]], int(extent[2 * b]), int(extent[2 * b + 1]))
              for b in range(block_count.value)]
    return _assemble(taxon_names, blocks, mode != _BLOCKS_ONE, invariant_known.value != 0)


def _file_blocks(block_length, block_size, loci, default_blocks):
    """The block mode and length text of tarnwick_count_genome."""
    given = [name for name, value in (("block_length", block_length), ("block_size", block_size),
                                      ("loci", loci or None)) if value is not None]
    if len(given) > 1:
        raise ValueError(f"give one of block_length, block_size and loci=True, not both "
                         f"{' and '.join(given)}")
    if block_length is not None:
        return _BLOCKS_COLUMNS, str(_arguments.whole("block_length", block_length, 1,
                                                     _MAX_INT)).encode()
    if block_size is not None:
        if isinstance(block_size, bool) or not isinstance(block_size, (int, str)):
            raise TypeError(f"block_size must be a length such as 5000000 or '5Mb', not "
                            f"{type(block_size).__name__}")
        return _BLOCKS_BASES, str(block_size).encode("utf-8")
    if loci:
        return _BLOCKS_PER_LOCUS, b""
    return (_BLOCKS_DEFAULT if default_blocks else _BLOCKS_ONE), b""


def _is_path(value):
    return isinstance(value, os.PathLike) or isinstance(value, (str, bytes))


# The reading flags of tarnwick_count_genome and tarnwick_scan (TARNWICK_READ_*).
_READ_FORCE_SAMPLES = _layout.READ_FORCE_SAMPLES
_READ_SOFT_MASK = _layout.READ_SOFT_MASK

_GENOME_OPTIONS = ("samples", "region", "callable", "keep_filtered", "block_size", "min_depth",
                   "min_gq", "mask", "force_samples", "soft_mask")


def reading_filters(options):
    """The C entries' minDepth, minGq, mask and readingFlags arguments (by
    reference) from the options min_depth, min_gq, mask, force_samples and
    soft_mask."""
    depth = options.get("min_depth")
    quality = options.get("min_gq")
    return (ctypes.byref(ctypes.c_int(0 if depth is None else
                                      _arguments.whole("min_depth", depth, 0, _MAX_INT))),
            ctypes.byref(ctypes.c_int(0 if quality is None else
                                      _arguments.whole("min_gq", quality, 0, _MAX_INT))),
            ctypes.byref(ctypes.c_char_p(_arguments.text("mask", options.get("mask")))),
            ctypes.byref(ctypes.c_int(
                (_READ_FORCE_SAMPLES if _arguments.flag(
                    "force_samples", options.get("force_samples", False)) else 0)
                | (_READ_SOFT_MASK if _arguments.flag(
                    "soft_mask", options.get("soft_mask", False)) else 0))))


def count_data(data, taxa, block_length, loci, default_blocks, genome=None):
    """count() of data, the positional arguments of count or fit: one path
    or three sequences. With default_blocks and no block choice, the
    jackknife's default blocks. genome: the options of genome files
    (samples, region, callable, keep_filtered, block_size)."""
    genome = {k: v for k, v in (genome or {}).items() if v is not None and v is not False}
    if len(data) == 3:
        for name in genome:
            raise ValueError(f"{name} applies to a file, not to three sequences")
        choice = _block_choice(block_length, loci, from_file=False)
        texts = [_text_of(f"sequence {i + 1}", s) for i, s in enumerate(data)]
        if choice is None and default_blocks:
            choice = _BLOCK_DEFAULT
        return _count_sequences(texts, taxa, choice)
    if len(data) == 1 and _is_path(data[0]):
        mode, length = _file_blocks(block_length, genome.get("block_size"), loci, default_blocks)
        return _count_file(data[0], taxa, mode, length, genome)
    if len(data) == 1:
        raise TypeError(f"an alignment must be a path (str or os.PathLike), not "
                        f"{type(data[0]).__name__}")
    raise TypeError(f"give one alignment path or three sequences, not {len(data)} arguments")


def count(*alignment, taxa=None, block_length=None, block_size=None, loci=False, samples=None,
          region=None, callable=None, keep_filtered=False,  # pylint: disable=redefined-builtin
          min_depth=None, min_gq=None, mask=None, force_samples=False, soft_mask=False):
    """The five site-pattern class counts of three aligned sequences.

    alignment is one path of a genome file, told apart by content: FASTA or
    PHYLIP (sequential, interleaved or strict; plain or gzip-compressed),
    MAF (plain, gzip or bgzip) or VCF/BCF (where the library has htslib);
    "-" reads standard input. Or three strings, the sequences of taxa 1, 2
    and 3. Letters count in either case, U counts as T; a column with a gap,
    an ambiguity code or anything else is skipped and counted by reason;
    blanks in strings are ignored.

    taxa: three names, ("A", "B", "C") or "A,B,C": from a file, the records
    (MAF, or with samples: species) to use, in the order taxon 1, 2, 3
    (taxon 3 the one outside the pair; taxon 1 the reference whose
    coordinates blocks report); by default the first three. For strings
    they only name them (default "1", "2", "3").
    block_length: per-block counts over blocks of that many columns
    (skipped ones included; within each locus of a multi-locus file).
    block_size: blocks of that many bases of the reference (an int, or
    "250bp", "100kb", "5Mb"), never across chromosomes.
    loci=True: one block per locus (a data set, a MAF block).
    samples: a file of two columns, sample (record) and species: the counts
    are then expected counts over one base drawn from each species.
    region: "chr:start-end" (1-based, inclusive) on the reference.
    callable: a BED file of the regions where sites a variants-only VCF
    lacks are monomorphic (for FASTA and MAF: the regions counted);
    keep_filtered=True keeps filtered VCF records. min_depth and min_gq:
    VCF calls of fewer reads or lower genotype quality count as missing;
    mask: a BED file of regions left out (skipped as not callable);
    force_samples=True leaves out, with a warning, samples of the samples
    file that the VCF lacks; soft_mask=True leaves out the columns of a
    FASTA, PHYLIP or MAF with a lowercase (soft-masked) letter.

    Returns a Count; from a file each block carries chrom, start and end
    (BED). Records of unequal length, fewer than three records, a named
    taxon that is missing and an input with no usable site are DataError (a
    ValueError) naming the file and place; a file that cannot be read is
    OSError.
    """
    return count_data(alignment, taxa, block_length, loci, default_blocks=False,
                      genome={"samples": samples, "region": region, "callable": callable,
                              "keep_filtered": keep_filtered, "block_size": block_size,
                              "min_depth": min_depth, "min_gq": min_gq, "mask": mask,
                              "force_samples": force_samples, "soft_mask": soft_mask})
