/*
 * tarnwick inference: from three aligned sequences to estimates of the
 * species tree ((1,2),3) — site-pattern counts, maximum composite
 * likelihood fits with Wald, jackknife, profile and bootstrap uncertainty,
 * the symmetry test of taxa 1 and 2 — and the validated, quiet batch calls
 * of the tarnwick module that the hosts (the command line, Python, R) share.
 *
 * Every entry has C linkage and takes every argument by address, scalars as
 * one-element arrays, so R's .C, Python's ctypes and C call them directly.
 * Nothing is printed and nothing exits: each entry writes a status (one of
 * TARNWICK_STATUS_*) and, unless the status is TARNWICK_OK, a one-line
 * message of at most *messageSize - 1 bytes (NUL-terminated) into the
 * caller's buffer `message`. Outputs are written only on success unless an
 * entry says otherwise. The model is evaluated only through the module's
 * kernels (tripleProb's, linked into this library), which print the
 * module's trace lines on standard output only while an entry given a
 * nonzero *trace runs; the process's standard output is never redirected.
 *
 * Layouts: per-block counts are column-major matrices with one column per
 * block: counts[5 * b + k] is class k of block b (TARNWICK_CLASS_*), and
 * skipped[3 * b + r] the columns of block b skipped for reason r
 * (TARNWICK_SKIP_*). Counts are doubles: whole numbers from counting, any
 * finite value >= 0 for a fit (expected counts n p, for instance).
 */
#ifndef TARNWICK_INFERENCE_H
#define TARNWICK_INFERENCE_H

#if defined(_WIN32)
#if defined(TARNWICK_BUILDING_INFERENCE)
#define TARNWICK_INFERENCE_API __declspec(dllexport)
#else
#define TARNWICK_INFERENCE_API
#endif
#else
#define TARNWICK_INFERENCE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
enum {
    TARNWICK_OK = 0,
    TARNWICK_STATUS_BAD_ARGUMENT = 1, /* an argument is out of range; the message names it */
    TARNWICK_STATUS_BAD_DATA = 2,     /* an alignment or counts that cannot be used */
    TARNWICK_STATUS_NO_ESTIMATE =
        3,                          /* the data admit no finite estimate (e.g. p-distance >= 3/4) */
    TARNWICK_STATUS_FILE_ERROR = 4, /* a file cannot be opened or read */
    TARNWICK_STATUS_TOO_SMALL = 5,  /* the output has room for fewer blocks than needed */
    TARNWICK_STATUS_INTERRUPTED =
        6 /* stopped on the host's request; see tarnwick_set_interrupted */
};

/* A message buffer of this size holds every message in full. */
#define TARNWICK_MESSAGE_SIZE 2048

/* Site-pattern classes, in the module's order: the letters name the bases of
 * taxa 1, 2 and 3; taxon 3 is the one outside the pair (1,2). */
enum {
    TARNWICK_CLASS_XXX = 0,
    TARNWICK_CLASS_XXY = 1,
    TARNWICK_CLASS_YXX = 2,
    TARNWICK_CLASS_XYX = 3,
    TARNWICK_CLASS_XYZ = 4,
    TARNWICK_CLASSES = 5
};

/* The classes' names in every table and host, in the order of their indices
 * (for a C array: const char *names[] = {TARNWICK_CLASS_NAMES};). */
#define TARNWICK_CLASS_NAMES "nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"

/* Why a column is skipped, in this order of precedence: a gap ('-' or '.')
 * in any taxon; else N, '?' or another IUPAC ambiguity code; else any other
 * character. */
enum {
    TARNWICK_SKIP_GAP = 0,
    TARNWICK_SKIP_AMBIGUOUS = 1,
    TARNWICK_SKIP_OTHER = 2,
    TARNWICK_SKIP_REASONS = 3
};

/* ---- The host ------------------------------------------------------------ */

/* Hosts, by how they spell the arguments messages name. */
enum {
    TARNWICK_HOST_CLI = 0,   /* "--window", the default */
    TARNWICK_HOST_R = 1,     /* "window =" */
    TARNWICK_HOST_PYTHON = 2 /* "window=" */
};

/* Makes every later message of the library name the arguments as *host
 * (TARNWICK_HOST_*) spells them: "--region 'chr1:5-1': ...", "region =
 * 'chr1:5-1': ..." or "region='chr1:5-1': ...". Process-wide; a host sets
 * it once, before its first call. Another value leaves it unchanged. */
TARNWICK_INFERENCE_API void tarnwick_set_host(const int *host);

/* A host's check for an interrupt (R's user interrupt, say): nonzero asks
 * the running call to stop. */
typedef int (*tarnwick_interrupt_check)(void);

/* Installs *check (check NULL or *check NULL: none) for every later call:
 * while a count of a file, a fit (its jackknife, bootstrap and profiles), a
 * profile or a scan runs, the library calls it every 50 ms or so, only on
 * the thread that made the outermost call. Process-wide. */
TARNWICK_INFERENCE_API void tarnwick_set_interrupt_check(const tarnwick_interrupt_check *check);

/* *interrupted nonzero asks every running call to stop, from any thread (a
 * host's signal handler, or the thread waiting for the call); 0 withdraws
 * the request. The request lasts until the call that was running returns.
 * A call stopped by either writes TARNWICK_STATUS_INTERRUPTED and the
 * message "interrupted" within a fraction of a second, and no output but
 * what it had written to files (the rows of a scan). */
TARNWICK_INFERENCE_API void tarnwick_set_interrupted(const int *interrupted);

/* ---- Validated batch calls of the module ---------------------------------- */

/* Checks the parameter set (tau, t12, thetaRoot, thetaInner) against the
 * region where the module's closed form is accurate (every probability in
 * [0, 1], the five adding to 1 within a few units in the last place).
 * Writes TARNWICK_OK, or TARNWICK_STATUS_BAD_ARGUMENT with where[0] the
 * index (0 tau, 1 t12, 2 thetaRoot, 3 thetaInner) of the offending argument
 * and a message that names it, shows its value and states the region. */
TARNWICK_INFERENCE_API void tarnwick_check_parameters(const double *tau, const double *t12,
                                                      const double *thetaRoot,
                                                      const double *thetaInner, int *status,
                                                      int *where, char *message,
                                                      const int *messageSize);

/* Writes the region of accurate parameters as one line of text. */
TARNWICK_INFERENCE_API void tarnwick_region_text(char *text, const int *textSize);

/* The five site-pattern probabilities of *n parameter sets (arrays of *n
 * each). First checks every set (nothing is written when one fails: status
 * TARNWICK_STATUS_BAD_ARGUMENT, where[0] the argument index as above and
 * where[1] the zero-based element, and a message naming both); then writes
 * probabilities[k * *n + i], the class k probability of set i: the bits of
 * the module's tripleProb. Trace lines as described above. */
TARNWICK_INFERENCE_API void tarnwick_probabilities(const int *n, const double *tau,
                                                   const double *t12, const double *thetaRoot,
                                                   const double *thetaInner, const int *trace,
                                                   double *probabilities, int *status, int *where,
                                                   char *message, const int *messageSize);

/* tarnwick_probabilities for sites whose rates vary: the mixture over a
 * discrete gamma distribution of shape *gammaShape in *categories categories
 * (at their median rates when *median is nonzero) and a proportion
 * *invariant of invariant sites, as in tarnwick_fit_rates. Each set is
 * checked as there, and every category's scaled thetas must stay at most
 * 1e150; a category whose scaled thetas fall below 1e-7 is bridged
 * linearly to the rate 0 (all sites xxx). With *gammaShape infinite and
 * *invariant 0 it writes the bits of tarnwick_probabilities; *categories 1
 * does too. A rate argument out of range is TARNWICK_STATUS_BAD_ARGUMENT
 * with where[0] = 4 and a message naming it. */
TARNWICK_INFERENCE_API void tarnwick_probabilities_rates(
    const int *n, const double *tau, const double *t12, const double *thetaRoot,
    const double *thetaInner, const double *gammaShape, const int *categories, const int *median,
    const double *invariant, const int *trace, double *probabilities, int *status, int *where,
    char *message, const int *messageSize);

/* Evolves *siteCount codes (1 to 4) of seq along one branch of length
 * *branch (finite, >= 0) with the module's simnucleotides, writing out
 * (which may be seq). When *useSeed is nonzero the C runtime's generator,
 * the one the module draws from, is first seeded with srand(*seed), *seed
 * being a whole number from 0 to 4294967295; seeding and drawing happen
 * under one lock, so concurrent callers get whole sequences. A code outside
 * 1 to 4 is TARNWICK_STATUS_BAD_ARGUMENT with where[1] its index. */
TARNWICK_INFERENCE_API void tarnwick_simulate(const int *seq, const int *siteCount,
                                              const double *branch, const int *useSeed,
                                              const double *seed, int *out, int *status, int *where,
                                              char *message, const int *messageSize);

/* The module draws r / 32768, so each Jukes–Cantor transition probability
 * of a branch of length *branch is in effect rounded to a multiple of 2^-15.
 * Writes the largest relative error |effective - exact| / exact over the
 * same-base and other-base probabilities (0 for a branch of length 0). */
TARNWICK_INFERENCE_API void tarnwick_draw_resolution(const double *branch, double *relativeError);

/* ---- Counting ------------------------------------------------------------- */

/* Counts the five site-pattern classes of three aligned sequences given as
 * NUL-terminated texts sequences[0..2] (taxon 1, 2, 3). Letters count in
 * either case and U counts as T; blanks (space, tab, CR, LF) are ignored.
 * *blockLength > 0 splits the columns into consecutive blocks of that many
 * columns (counted over all columns, skipped ones included); 0 gives one
 * block (the other TARNWICK_BLOCK_* choices below apply too). Writes *blockCount; when it exceeds
 * *capacity nothing else is written and the status is TARNWICK_STATUS_TOO_SMALL. Sequences of
 * unequal length, or with no usable column, are TARNWICK_STATUS_BAD_DATA.
 *
 * In detail: every non-blank byte is a column of its sequence ("bases" in
 * messages), so lengths are compared over all of them, as in "sequence 2
 * has 998 bases, sequence 1 1000". "No usable column" means none in the
 * whole alignment; a block may have none. TARNWICK_BLOCK_PER_LOCUS is
 * accepted and gives one block (the three texts are one locus), and
 * TARNWICK_BLOCK_DEFAULT the default blocks of one locus; a block length
 * below -2, a negative *capacity or a missing pointer among
 * sequences, blockLength, capacity and blockCount is
 * TARNWICK_STATUS_BAD_ARGUMENT. With *capacity 0, counts and skipped may
 * be NULL: the call then asks for the block count alone. */
TARNWICK_INFERENCE_API void tarnwick_count_sequences(const char *const *sequences,
                                                     const int *blockLength, const int *capacity,
                                                     double *counts, double *skipped,
                                                     int *blockCount, int *status, char *message,
                                                     const int *messageSize);

/* Block choices for tarnwick_count_file besides a positive block length. */
enum {
    TARNWICK_BLOCK_NONE = 0,       /* one block */
    TARNWICK_BLOCK_PER_LOCUS = -1, /* one block per locus of a multi-locus file */
    TARNWICK_BLOCK_DEFAULT = -2    /* the jackknife's default: one block per locus of a
                                      multi-locus file, else 100 blocks of nearly equal
                                      length (within a tenth of each other; fewer blocks
                                      below 1000 columns) */
};

/* Counts an alignment file: FASTA or PHYLIP (sequential or interleaved,
 * relaxed names), either plain or gzip-compressed, told apart by content.
 * *taxa is NULL or "" for the first three records, or "NAME1,NAME2,NAME3"
 * choosing and ordering three records of many (NAME3 is taxon 3, the one
 * outside the pair). A multi-locus file holds one alignment after another
 * (FASTA records whose names repeat start the next locus; PHYLIP data sets
 * follow each other); *blockLength is TARNWICK_BLOCK_NONE, a positive
 * block length in columns (within each locus), TARNWICK_BLOCK_PER_LOCUS or
 * TARNWICK_BLOCK_DEFAULT.
 * Writes *blockCount (TARNWICK_STATUS_TOO_SMALL, nothing else written, when
 * it exceeds *capacity), counts and skipped as above, and the three taxon
 * names, tab-separated, into names (at most *namesSize bytes with the NUL).
 * Records of unequal length, fewer than three records, a named taxon that is
 * missing and an alignment with no usable column are
 * TARNWICK_STATUS_BAD_DATA with a message naming the record or the cause.
 *
 * In detail:
 * - Formats. The first non-blank character '>' means FASTA: a line that
 *   starts with '>' is a header, the record's name runs from after the '>'
 *   to the first blank (so neither a description nor a CR is part of it),
 *   and its characters are the non-blank bytes of the lines up to the next
 *   header ('>' inside a line is a character). A first line of two whole
 *   numbers, "ntax nchar" (anything after them ignored), means PHYLIP: each
 *   record is a name, blanks, then its characters; a data set is read as
 *   sequential (record after record, over any number of lines, each record
 *   ending at the end of a line) or interleaved (blocks of ntax lines, names
 *   in the first block, blank lines between blocks allowed), whichever
 *   parses, the layout of the data set before being tried first. A file
 *   that starts with the gzip magic bytes is decompressed; concatenated
 *   gzip members are read as one text.
 * - Loci and taxa. Without taxa, the taxa are the first three records of the
 *   first locus. Every locus must hold the three chosen names; other records
 *   are neither read nor checked. Lengths are compared among the three
 *   chosen records of each locus ("record 'chimp' has 998 bases, record
 *   'human' 1000", prefixed "locus 2: " in a multi-locus file); a PHYLIP
 *   record must have nchar characters. With TARNWICK_BLOCK_PER_LOCUS a locus
 *   whose records are empty still gives its (empty) block; positive block
 *   lengths restart at each locus and never span two.
 * - Errors. A taxa argument that is not three non-empty, distinct names is
 *   TARNWICK_STATUS_BAD_ARGUMENT, as are the arguments refused by
 *   tarnwick_count_sequences; a file that cannot be opened, read or
 *   decompressed is TARNWICK_STATUS_FILE_ERROR with the system's reason
 *   (e.g. "cannot open 'x.fa': No such file or directory"). The names are
 *   written only on success.
 * - Memory. A plain regular file is read in place, once to find the records
 *   and once more by three readers walking the chosen records in step, so
 *   memory does not grow with the length of the alignment (nor does it for
 *   a gzip-compressed file, which each reader decompresses on its own, up
 *   to four decompressions in all). A file that is not a regular file (a
 *   pipe, a device) is read into memory once. */
TARNWICK_INFERENCE_API void tarnwick_count_file(const char *const *path, const char *const *taxa,
                                                const int *blockLength, const int *capacity,
                                                double *counts, double *skipped, int *blockCount,
                                                char *names, const int *namesSize, int *status,
                                                char *message, const int *messageSize);

/* ---- Counting genomes ----------------------------------------------------- */

/* Why a site of a genome input is skipped: the three alignment reasons
 * above, then those of whole-genome alignments and variant calls. */
enum {
    TARNWICK_GENOME_SKIP_GAP = 0,              /* a gap in any taxon (or the reference) */
    TARNWICK_GENOME_SKIP_AMBIGUOUS = 1,        /* N, '?' or another ambiguity code */
    TARNWICK_GENOME_SKIP_OTHER = 2,            /* any other character */
    TARNWICK_GENOME_SKIP_MISSING_SPECIES = 3,  /* a MAF block lacking one of the three species */
    TARNWICK_GENOME_SKIP_PARALOG = 4,          /* a MAF block with two rows of one sample */
    TARNWICK_GENOME_SKIP_INDEL = 5,            /* a VCF record of an insertion or deletion */
    TARNWICK_GENOME_SKIP_SYMBOLIC = 6,         /* a VCF record with a symbolic allele */
    TARNWICK_GENOME_SKIP_FILTERED = 7,         /* a VCF record whose FILTER is not PASS or '.' */
    TARNWICK_GENOME_SKIP_NO_CALLED_ALLELE = 8, /* a species without a called allele */
    TARNWICK_GENOME_SKIP_NOT_CALLABLE = 9,     /* absent from a variants-only VCF, outside
                                                  the callable regions */
    TARNWICK_GENOME_SKIP_REASONS = 10
};

/* The reading flags of tarnwick_count_genome and tarnwick_scan, added up. */
enum {
    TARNWICK_READ_FORCE_SAMPLES = 1, /* samples of the samples file that the VCF lacks are
                                        left out, with a warning (else an error) */
    TARNWICK_READ_SOFT_MASK = 2      /* FASTA, PHYLIP, MAF: a column with a lowercase
                                        (soft-masked) letter in any of its rows is skipped
                                        as not callable */
};

/* How tarnwick_count_genome forms blocks. */
enum {
    TARNWICK_BLOCKS_ONE = 0,       /* one block */
    TARNWICK_BLOCKS_PER_LOCUS = 1, /* one per locus: a FASTA/PHYLIP data set, a MAF block */
    TARNWICK_BLOCKS_COLUMNS = 2,   /* *blockLength columns within each locus, skipped
                                      columns included */
    TARNWICK_BLOCKS_BASES = 3,     /* *blockLength bases of the reference: block i of a
                                      chromosome holds positions [i L, (i + 1) L), never
                                      across chromosomes */
    TARNWICK_BLOCKS_DEFAULT = 4    /* the jackknife's default: for MAF and VCF/BCF blocks of
                                      5 Mb where that gives at least 20 blocks, else 20
                                      blocks of nearly equal length on the reference (per
                                      chromosome in proportion to its extent); for FASTA and
                                      PHYLIP TARNWICK_BLOCK_DEFAULT above */
};

/* Counts any genome input into blocks with coordinates: FASTA or PHYLIP (as
 * tarnwick_count_file), MAF (plain, gzip or bgzip) or VCF/BCF (in a build
 * with htslib), told apart by content. Every string argument is NULL or ""
 * when not given:
 * - *taxa "A,B,C": three records (FASTA, PHYLIP), species (MAF: the part of
 *   a source name before its first dot) or species of the samples file; the
 *   first is the reference whose coordinates are reported. Without it: the
 *   first three records, the first three species of the first MAF block, or
 *   of the samples file.
 * - *samples: a file of two blank-separated columns, sample and species
 *   (lines starting with '#' ignored); a sample is a record name (FASTA,
 *   PHYLIP), a MAF species prefix or full source name, or a VCF sample. Each
 *   column (site) then adds the expected counts of one base drawn at random
 *   from each species' samples that hold a base; a column where a species
 *   has no base is skipped for the gap, ambiguity or other character of
 *   that species' samples (in that precedence).
 * - *region "chr:start-end" (1-based, inclusive; "chr" for all of it) on
 *   the reference: FASTA, PHYLIP and MAF are read through and filtered; an
 *   indexed VCF/BCF is read through its index.
 * - *callable: a BED file of the regions where positions a variants-only
 *   VCF lacks are monomorphic for the reference (xxx); for an alignment
 *   (FASTA, PHYLIP, MAF), the regions whose sites are counted. Sites outside
 *   are skipped as not callable. *keepFiltered nonzero keeps VCF records
 *   whose FILTER fails.
 * - Reading filters (NULL or 0 / "": not given): *minDepth and *minGq, VCF
 *   calls of fewer reads (FORMAT MIN_DP, else DP) or of lower genotype
 *   quality (GQ) count as missing (a call of depth 0 always does); *mask a
 *   BED file of positions skipped as not callable (repeats, genes), for
 *   every input; *readingFlags the sum of TARNWICK_READ_* flags below (0:
 *   none).
 * - *blockMode one of TARNWICK_BLOCKS_*, *blockLength its length as text
 *   for COLUMNS (a whole number >= 1) and BASES (a whole number, or with
 *   bp, kb or Mb: "250bp", "100kb", "5Mb", "2.5Mb"); ignored otherwise.
 * Writes *blockCount; when it exceeds *capacity nothing else is written and
 * the status is TARNWICK_STATUS_TOO_SMALL (the input is then read again by
 * the next call: a pipe cannot be). Else per block b: counts[5 b + k],
 * skipped[TARNWICK_GENOME_SKIP_REASONS b + r], extent[2 b] and
 * extent[2 b + 1] the BED start and end of the positions it holds (0-based,
 * end exclusive), chromosome[b] the index of its chromosome in the list
 * written into chromosomes (names separated by '\n', at most
 * *chromosomesSize bytes with the NUL; TARNWICK_STATUS_TOO_SMALL when they
 * do not fit), and the totals of all blocks: counts[5 *capacity + k] and
 * skipped[TARNWICK_GENOME_SKIP_REASONS *capacity + r] (so counts has room
 * for *capacity + 1 blocks, as has skipped). The three names are written
 * tab-separated into names, and *invariantKnown is 1 when the input lists
 * every site (an alignment, a VCF of all sites, or --callable), else 0:
 * then the xxx count misses the sites the file leaves out, and no fit
 * should be made from the counts. Errors are TARNWICK_STATUS_BAD_DATA or
 * TARNWICK_STATUS_BAD_ARGUMENT (a bad region, taxa or block choice) or
 * TARNWICK_STATUS_FILE_ERROR, with a message naming the file and the place
 * (line, record or locus); so is an input (or region) without a usable
 * site, its message giving the sites skipped for each reason. On success
 * the message is empty or a warning for the caller to show (a --region
 * served by reading the whole of an unindexed VCF; callable regions cut at
 * a contig's end, or left out on chromosomes without a VCF record; VCF
 * records on chromosomes its header does not declare). */
TARNWICK_INFERENCE_API void tarnwick_count_genome(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const int *blockMode, const char *const *blockLength, const int *capacity, double *counts,
    double *skipped, double *extent, int *chromosome, char *chromosomes, const int *chromosomesSize,
    int *blockCount, char *names, const int *namesSize, int *invariantKnown, int *status,
    char *message, const int *messageSize);

/* ---- Fitting -------------------------------------------------------------- */

/* Which parameters a fit estimates. thetaRoot = thetaInner = theta in the
 * first two modes. */
enum {
    TARNWICK_FIT_ONE_THETA = 0,       /* free tau, t12, theta (the default) */
    TARNWICK_FIT_FIXED_THETA = 1,     /* theta fixed at *fixedValue; free tau, t12 */
    TARNWICK_FIT_FIX_THETA_ROOT = 2,  /* thetaRoot fixed; free tau, t12, thetaInner */
    TARNWICK_FIT_FIX_THETA_INNER = 3, /* thetaInner fixed; free tau, t12, thetaRoot */
    TARNWICK_FIT_FIX_T12 = 4,         /* t12 fixed; free tau, thetaRoot, thetaInner */
    TARNWICK_FIT_FIX_TAU = 5,         /* tau fixed; free t12, thetaRoot, thetaInner */
    TARNWICK_FIT_ALL_FREE = 6         /* refused: four parameters, three degrees of freedom */
};

/* The names every host reports the modes by, in the order of their codes
 * (for a C array: const char *names[] = {TARNWICK_FIT_MODE_NAMES};); all
 * four free is the fit of loci with two thetas. */
#define TARNWICK_FIT_MODE_NAMES                                                                  \
    "one-theta", "fixed-theta", "fixed-thetaRoot", "fixed-thetaInner", "fixed-t12", "fixed-tau", \
        "two-thetas"

/* The confidence level of the intervals when a host is given none. */
#define TARNWICK_DEFAULT_LEVEL 0.95

/* The categories of a discrete gamma distribution of rates when a host is
 * given no number. */
#define TARNWICK_DEFAULT_GAMMA_CATEGORIES 4

/* Parameters as the fit reports them, in this order. m12 is the mean age of
 * the coalescence of lineages 1 and 2: t12 + (1 - q) thetaInner / 2 +
 * q thetaRoot / 2 with q = exp(-2 tau / thetaInner), so t12 + theta / 2 with
 * one theta. */
enum {
    TARNWICK_PARAM_TAU = 0,
    TARNWICK_PARAM_T12 = 1,
    TARNWICK_PARAM_THETA_ROOT = 2,
    TARNWICK_PARAM_THETA_INNER = 3,
    TARNWICK_PARAM_M12 = 4,
    TARNWICK_PARAMS = 5
};

/* Where a field lies in the result of tarnwick_fit: a per-parameter field F
 * of parameter j is result[F + j]; a scalar field is result[F]. NaN marks a
 * value that does not apply (a fixed parameter's errors, jackknife values
 * without blocks, bootstrap values without replicates). */
enum {
    TARNWICK_FIT_ESTIMATE = 0,      /* estimates (fixed ones: their value; one at 0 the
                                       value evaluated: 0, a theta 1e-7) */
    TARNWICK_FIT_FREE = 5,          /* 1 for an estimated parameter, else 0 */
    TARNWICK_FIT_WEAK = 10,         /* 1 for a weakly identified estimate */
    TARNWICK_FIT_AT_BOUNDARY = 15,  /* 1 for an estimate at 0 */
    TARNWICK_FIT_SE_WALD = 20,      /* from the observed information */
    TARNWICK_FIT_SE_JACKKNIFE = 25, /* delete-one-block jackknife */
    TARNWICK_FIT_SE_BOOTSTRAP = 30, /* block bootstrap */
    TARNWICK_FIT_WALD_LOWER = 35,   /* Wald interval on the log scale */
    TARNWICK_FIT_WALD_UPPER = 40,
    TARNWICK_FIT_JACKKNIFE_LOWER = 45, /* jackknife interval on the log scale, at the t
                                          quantile with blocks - 1 df */
    TARNWICK_FIT_JACKKNIFE_UPPER = 50,
    TARNWICK_FIT_PROFILE_LOWER = 55, /* profile-likelihood interval */
    TARNWICK_FIT_PROFILE_UPPER = 60,
    TARNWICK_FIT_BOOTSTRAP_LOWER = 65, /* bootstrap percentile interval */
    TARNWICK_FIT_BOOTSTRAP_UPPER = 70,
    TARNWICK_FIT_CORRELATION = 75, /* 5 x 5, result[75 + 5 * i + j]; NaN off the free set */
    TARNWICK_FIT_LOGLIK = 100,     /* sum of n_k log p_k at the estimate */
    TARNWICK_FIT_DEVIANCE = 101,   /* G^2 against the saturated five classes */
    TARNWICK_FIT_DF = 102,         /* its degrees of freedom, those of the goodness of fit:
                                      4 - free parameters + free parameters at 0 */
    TARNWICK_FIT_SITES = 103,      /* counted sites */
    TARNWICK_FIT_BLOCKS = 104,
    /* The test of tau = 0 (NaN when tau is fixed): 2 (l_max - l_star), l_star
     * the maximum with tau = 0 over the other free parameters and their
     * boundaries; 0 where the estimate is a star tree, and below 1e-12 |l_max|
     * (the rounding of two maxima). Its p under 1/2 chi2_0 + 1/2 chi2_1: 1 at
     * 0, else half the chi2_1 tail. */
    TARNWICK_FIT_TAU0_STATISTIC = 105,
    TARNWICK_FIT_TAU0_P = 106,
    TARNWICK_FIT_SYMMETRY_D = 107,      /* (n_yxx - n_xyx) / (n_yxx + n_xyx) */
    TARNWICK_FIT_SYMMETRY_P = 108,      /* exact two-sided binomial p */
    TARNWICK_FIT_SYMMETRY_Z = 109,      /* D over its block-jackknife standard error */
    TARNWICK_FIT_ITERATIONS = 110,      /* scoring iterations of the fit */
    TARNWICK_FIT_EVALUATIONS = 111,     /* calls of tripleProb, all stages */
    TARNWICK_FIT_IDENTIFIABILITY = 112, /* 1 when the free set is not identifiable here */
    TARNWICK_FIT_LEVEL = 113,           /* confidence level of the intervals */
    TARNWICK_FIT_MODE = 114,
    TARNWICK_FIT_REPLICATES = 115, /* bootstrap replicates */
    TARNWICK_FIT_COUNTS = 116,     /* the five summed class counts */
    /* The interval to trust for each parameter, chosen by the library (every
     * host quotes it): its method (TARNWICK_INTERVAL_*; NONE with NaN ends
     * where no interval can be trusted) and its ends. With one block the
     * profile interval (Wald's where a well-determined parameter has none);
     * with B linked blocks the profile at the squared critical value of
     * Student's t on B - 1 df times the variance inflation: a
     * well-determined parameter's own (SE_jackknife / SE_Wald)^2, a weak
     * one's TARNWICK_FIT_INFLATION (the jackknife interval, on the same t,
     * where a well-determined one has no profile); a fixed one, or a weak
     * one without a finite profile: none. No end below 0; t12 at most m12's
     * upper end in every mode, and with one free theta theta at most twice
     * it, and none for a weak t12 or theta whose interval reaches from 0 to
     * 0.9 of that bound (the data do not split m12 into t12 and theta).
     * With theta fixed every interval of m12 is t12's plus theta / 2. */
    TARNWICK_FIT_TRUSTED_METHOD = 121,
    TARNWICK_FIT_TRUSTED_LOWER = 126,
    TARNWICK_FIT_TRUSTED_UPPER = 131,
    /* Goodness of fit: P(chi2_k >= deviance), k = DF plus the free
     * parameters whose estimates are at 0 (a tied theta once). Adjusted (NaN
     * with fewer than two blocks): the deviance's split of yxx + xyx over
     * m se_jackknife(SYMMETRY_D)^2 plus the rest over the tau contrast's
     * inflation (below), on the same k. */
    TARNWICK_FIT_GOF_P = 136,
    TARNWICK_FIT_GOF_P_ADJUSTED = 137,
    /* The tau = 0 test's p of TAU0_STATISTIC over the block-jackknife
     * inflation of its contrast (n_xxy - (n_yxx + n_xyx) / 2) / n: its
     * jackknife variance over (f_xxy + f_pair / 4 - contrast^2) / n. NaN with
     * fewer than two blocks or where tau is fixed. */
    TARNWICK_FIT_TAU0_P_ADJUSTED = 138,
    /* The block-jackknife variance inflation of the well-determined
     * directions: the mean over tau and m12 (each where free, not at 0 and
     * with finite positive Wald and jackknife errors) of
     * (SE_jackknife / SE_Wald)^2, and at least 1; 1 with fewer than two
     * blocks (independent sites); NaN where blocks exist but neither has both. */
    TARNWICK_FIT_INFLATION = 139,
    /* The three rootings ((1,2),3), ((1,3),2), ((2,3),1), each the fit in
     * this mode of the counts relabelled for it (for ((1,3),2) xxy and xyx
     * trade places; for ((2,3),1) xxy, yxx, xyx become yxx, xyx, xxy): their
     * maximum log-likelihoods (-infinity where one admits no estimate; the
     * first is LOGLIK), the one with the highest (0 unless another is higher
     * beyond rounding), and the p of the requested rooting against it:
     * P(max(Z1, Z2) >= z) for normals of correlation 1/2, z = (n_f - n_xxy) /
     * sqrt(n_f + n_xxy), n_f the favoured rooting's pair class (the larger of
     * yxx and xyx when the requested one is favoured). */
    TARNWICK_FIT_TREE_LOGLIK = 140,
    TARNWICK_FIT_TREE_FAVOURED = 143,
    TARNWICK_FIT_TREE_P = 144,
    TARNWICK_FIT_RATES = 145, /* 145 to 159: among-site rate variation (gamma, invariant) */
    /* Written by tarnwick_fit_rates only (NaN from tarnwick_fit). The
     * estimated rate parameter's SE is from the curvature of its profile
     * log-likelihood, its interval the profile interval at *level. */
    TARNWICK_FIT_GAMMA_SHAPE = 145,  /* alpha (infinity: one rate for the variable sites) */
    TARNWICK_FIT_GAMMA_SE = 146,     /* NaN unless alpha is estimated */
    TARNWICK_FIT_GAMMA_LOWER = 147,  /* 0 when the profile does not fall below 0.01 */
    TARNWICK_FIT_GAMMA_UPPER = 148,  /* infinity when one rate stays inside the interval */
    TARNWICK_FIT_INVARIANT = 149,    /* the proportion of invariant sites */
    TARNWICK_FIT_INVARIANT_SE = 150, /* NaN unless it is estimated */
    TARNWICK_FIT_INVARIANT_LOWER = 151,
    TARNWICK_FIT_INVARIANT_UPPER = 152,
    TARNWICK_FIT_GAMMA_CATEGORIES = 153,  /* 1 without gamma rates */
    TARNWICK_FIT_GAMMA_MEDIAN = 154,      /* 1 for categories at their median rates */
    TARNWICK_FIT_RATES_ESTIMATED = 155,   /* a TARNWICK_RATES_ESTIMATE_* value */
    TARNWICK_FIT_RATES_NULL_LOGLIK = 156, /* loglik with the estimated rate parameter at its null
                                             (alpha infinite, or no invariant sites); plain
                                             Jukes-Cantor when nothing is estimated */
    TARNWICK_FIT_RATES_STATISTIC = 157,   /* 2 (loglik - null loglik) */
    TARNWICK_FIT_RATES_P = 158,           /* its p under 1/2 chi2_0 + 1/2 chi2_1 (the null is on the
                                             boundary); NaN unless a rate parameter is estimated */
    TARNWICK_FIT_RATES_WEAK = 159, /* 1 when the estimated rate parameter is weakly identified */
    /* TREE_P with z = E / se_jackknife(E), E = (n_f - n_xxy) / (n_f + n_xxy);
     * NaN with fewer than two blocks. */
    TARNWICK_FIT_TREE_P_ADJUSTED = 160,
    /* Written by tarnwick_fit_loci only: TARNWICK_LIKELIHOOD_LOCI, the
     * number of loci, of distinct count vectors among them, and the
     * probability of incomplete lineage sorting 2/3 exp(-2 tau / thetaInner)
     * at the estimate. */
    TARNWICK_FIT_LIKELIHOOD = 161,
    TARNWICK_FIT_LOCI = 162,
    TARNWICK_FIT_DISTINCT_LOCI = 163,
    TARNWICK_FIT_ILS = 164,
    /* The fit of loci's goodness of fit: each locus's probability integral
     * transform of its differences between taxa 1 and 2 under the fitted
     * model, spread evenly between P(D < d) and P(D <= d), in min(10, loci /
     * 10) equal bins of (0, 1), Pearson's chi-square against the uniform and
     * its degrees of freedom, bins - 1 (NaN below 20 loci). It sees how the
     * differences spread over loci (a wrong theta or a mixture of trees the
     * model does not make), which the totals cannot. Its p in
     * TARNWICK_FIT_GOF_P takes loci as independent; TARNWICK_FIT_GOF_P_ADJUSTED
     * divides the statistic by its mean design effect over the jackknife
     * blocks of linked loci (first-order Rao-Scott; NaN with one block). */
    TARNWICK_FIT_LOCI_GOF_STATISTIC = 165,
    TARNWICK_FIT_LOCI_GOF_DF = 166,
    TARNWICK_FIT_RESULT_SIZE = 192
};

/* How the interval to trust was formed. */
enum {
    TARNWICK_INTERVAL_NONE = 0, /* none can be trusted; the summary says why */
    TARNWICK_INTERVAL_WALD = 1,
    TARNWICK_INTERVAL_JACKKNIFE = 2,
    TARNWICK_INTERVAL_PROFILE = 3,
    TARNWICK_INTERVAL_BOOTSTRAP = 4,
    TARNWICK_INTERVAL_PROFILE_INFLATED = 5 /* profile at t's critical value times the
                                              parameter's own variance inflation */
};

/* The names of the methods, in the order of their codes. */
#define TARNWICK_INTERVAL_NAMES \
    "none", "wald", "jackknife", "profile", "bootstrap", "profile-inflated"

/* The rootings a fit compares, by their index (TARNWICK_FIT_TREE_FAVOURED). */
#define TARNWICK_ROOTING_NAMES "((1,2),3)", "((1,3),2)", "((2,3),1)"

/* The parameters every host reports of a fit, in order (tau and m12 lead),
 * with the TARNWICK_PARAM_* of each: in the modes of one theta
 * (TARNWICK_FIT_ONE_THETA, TARNWICK_FIT_FIXED_THETA) the theta of both
 * populations in thetaRoot's fields (thetaInner's hold the same values),
 * in the other modes the two thetas apart. */
#define TARNWICK_TIED_PARAMETER_NAMES "tau", "m12", "t12", "theta"
#define TARNWICK_TIED_PARAMETERS \
    TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12, TARNWICK_PARAM_T12, TARNWICK_PARAM_THETA_ROOT
#define TARNWICK_SPLIT_PARAMETER_NAMES "tau", "m12", "t12", "thetaRoot", "thetaInner"
#define TARNWICK_SPLIT_PARAMETERS                                                          \
    TARNWICK_PARAM_TAU, TARNWICK_PARAM_M12, TARNWICK_PARAM_T12, TARNWICK_PARAM_THETA_ROOT, \
        TARNWICK_PARAM_THETA_INNER

/* Fits the model to *blockCount blocks of class counts (counts[5 * b + k]);
 * the estimate uses their sum, the jackknife (two or more blocks) and the
 * bootstrap (*bootstrap > 0 replicates drawn from the library's own
 * generator seeded with *seed, a whole number from 0 to 2^53) resample
 * them. *mode is a TARNWICK_FIT_* mode, *fixedValue the value of the fixed
 * parameter (ignored in the one-theta mode), *level the confidence level of
 * every interval (0 < level < 1). Writes result[0 .. TARNWICK_FIT_RESULT_SIZE
 * - 1]. A fit that succeeds with a caveat (another rooting favoured, fewer
 * than 20 blocks, "only B blocks feed the jackknife ...", naming the block
 * arguments as the host spells them, or one block, the model rejected by
 * its goodness of fit at p < 0.001, identifiability lost, an estimate on a
 * boundary; in that order, joined by "; ") writes TARNWICK_OK and the
 * caveats into message; otherwise message is "". A
 * favoured rooting against which the requested one is rejected (p < 0.05,
 * the adjusted p with blocks) names the taxa to swap by their positions:
 * "swap taxa 2 and 3 (taxa order 1,3,2)" or "swap taxa 1 and 3 (taxa order
 * 3,2,1)". */
TARNWICK_INFERENCE_API void tarnwick_fit(const int *blockCount, const double *counts,
                                         const int *mode, const double *fixedValue,
                                         const int *bootstrap, const double *seed,
                                         const double *level, const int *trace, double *result,
                                         int *status, char *message, const int *messageSize);

/* Parts of a fit that tarnwick_fit_omitting may leave out, as bits of *omit. */
enum {
    /* The comparison of the three rootings, which fits the counts twice more:
     * the TREE_* fields are then NaN and the caveat says nothing of the
     * rooting. */
    TARNWICK_FIT_OMIT_ROOTINGS = 1,
    /* The test of tau = 0, whose fit of the star tree the estimate then
     * leaves out where a bound shows it far below the maximum (and every
     * face, where the interior fits the counts exactly clear of them): the
     * TAU0_* fields are then NaN. */
    TARNWICK_FIT_OMIT_TAU_ZERO_TEST = 2,
    /* The jackknife's fresh fit of every delete-one-block replicate: each
     * replicate is instead one scoring step from the estimate on its face,
     * u + I^-1 s with s the score of the other blocks' counts and I their
     * expected information there (the one-step jackknife, first-order equal
     * to the refits at the cost of one Jacobian). The SE_JACKKNIFE and
     * JACKKNIFE_* fields, and what follows from them (the inflation, the
     * inflated profile and the interval to trust), are then the one-step
     * jackknife's; a replicate never leaves the face of the estimate. The
     * two other rootings are then climbed from the estimate and from its star
     * tree (tau at 0) alone, without the grid of starts: a local maximum,
     * the same as the full search's in all but a few windows in a thousand
     * (and then lower by a few parts in a million). */
    TARNWICK_FIT_OMIT_REFITS = 4,
    /* The profile intervals of the fit of loci (tarnwick_fit_loci_omitting
     * only), which climb the likelihood again at every trial end: the
     * PROFILE_* fields are then NaN and the interval to trust is the
     * jackknife's with two or more blocks, else Wald's. */
    TARNWICK_FIT_OMIT_PROFILES = 8
};

/* tarnwick_fit leaving out the parts whose bits *omit holds (0, or any of
 * TARNWICK_FIT_OMIT_ROOTINGS, TARNWICK_FIT_OMIT_TAU_ZERO_TEST and
 * TARNWICK_FIT_OMIT_REFITS): writes every other field of result but the
 * counts of ITERATIONS and EVALUATIONS, and the status and message, as
 * tarnwick_fit writes them for the same arguments. Any other bit is a bad
 * argument. */
TARNWICK_INFERENCE_API void tarnwick_fit_omitting(const int *blockCount, const double *counts,
                                                  const int *mode, const double *fixedValue,
                                                  const int *bootstrap, const double *seed,
                                                  const double *level, const int *trace,
                                                  const int *omit, double *result, int *status,
                                                  char *message, const int *messageSize);

/* Which rate parameter tarnwick_fit_rates estimates. */
enum {
    TARNWICK_RATES_ESTIMATE_NONE = 0,
    TARNWICK_RATES_ESTIMATE_GAMMA = 1,     /* alpha */
    TARNWICK_RATES_ESTIMATE_INVARIANT = 2, /* the proportion of invariant sites */
    TARNWICK_RATES_ESTIMATE_BOTH = 3       /* refused: never identifiable from three taxa */
};

/* The names of the rate parameters estimated, by TARNWICK_RATES_ESTIMATE_*
 * (none, gamma, invariant; both is refused, so it has no name). */
#define TARNWICK_RATES_ESTIMATE_NAMES "none", "gamma", "invariant"

/* tarnwick_fit with rates that vary among sites: a proportion *invariant (0
 * to 0.99) of sites never change, and the others follow a discrete gamma
 * distribution of rates with shape *gammaShape (0.01 to 1e6, or infinity for
 * one rate) in *categories (1 to 64) categories of equal probability, each
 * at its mean rate (*median nonzero: its median rate), the rates averaging 1
 * over all sites so that every parameter keeps its meaning in substitutions
 * per site. Every stage of the fit (estimate, Wald, profile, jackknife,
 * bootstrap) uses the mixture's probabilities.
 *
 * *estimateRates (TARNWICK_RATES_ESTIMATE_*) asks for alpha (then
 * *gammaShape is ignored) or the invariant proportion (then *invariant is
 * ignored) to be estimated, by maximizing the profile log-likelihood; the
 * other stages then hold it at its estimate. The counts carry three degrees
 * of freedom, so a rate parameter can be estimated only beside two free
 * parameters: in TARNWICK_FIT_FIXED_THETA mode. Other modes, and both rate
 * parameters at once, are TARNWICK_STATUS_BAD_ARGUMENT with the reason.
 * Writes result[0 .. TARNWICK_FIT_RESULT_SIZE - 1] as tarnwick_fit does,
 * and the rate fields TARNWICK_FIT_GAMMA_SHAPE to TARNWICK_FIT_RATES_WEAK;
 * an estimated rate parameter off its null counts among the free
 * parameters of TARNWICK_FIT_DF and the goodness of fit, and
 * TARNWICK_FIT_EVALUATIONS includes the calls of its
 * profile and of the null fit. With *gammaShape infinite, *invariant 0 and
 * nothing estimated every field but the rate fields has the bits of
 * tarnwick_fit. An estimate on its null (alpha infinite, no invariant
 * sites) or weakly identified is a caveat in message. */
TARNWICK_INFERENCE_API void tarnwick_fit_rates(
    const int *blockCount, const double *counts, const int *mode, const double *fixedValue,
    const int *bootstrap, const double *seed, const double *level, const int *trace,
    const double *gammaShape, const int *categories, const int *median, const double *invariant,
    const int *estimateRates, double *result, int *status, char *message, const int *messageSize);

/* ---- Reading a fit -------------------------------------------------------- */

/* A buffer of this size holds the summary of any fit whose taxon names take
 * fewer than 100 bytes each and whose label and caveat together fewer than
 * 1024 (the names recur in the tests of the rooting); tarnwick_fit_summary
 * says how many bytes a longer one needs. */
#define TARNWICK_SUMMARY_SIZE 8192

/* Below this p a test's result is reported as a warning in the summary. */
#define TARNWICK_SUMMARY_ALPHA 0.05

/* The summary of one fit for a person to read, the text every host prints:
 * a heading (label, tree, mode, sites and blocks); one line per parameter,
 * tau and m12 first, with its estimate (an estimate at 0 as the value the fit
 * evaluated, "(at the lower limit)") and the interval to trust with its
 * method (TARNWICK_FIT_TRUSTED_*), or why none can be trusted; the block
 * bootstrap's intervals when it ran; the likelihood and goodness of fit; the
 * tests of tau = 0, of symmetry and of the rooting; then plain warnings (a
 * rejected fit, a rooting the data do not favour, naming the taxa order to
 * use) and the fit's caveat. A field that is NaN in the result is left out
 * or said to be not available.
 * result is tarnwick_fit's result; *taxa is NULL or "" (taxa 1, 2, 3) or
 * "NAME1,NAME2,NAME3"; *label (the data set's name) and *caveat (the
 * message tarnwick_fit wrote) are NULL or "" for none. Any of taxa, label
 * and caveat may itself be NULL. Writes the text, lines ending in "\n",
 * NUL-terminated, into text (*textSize bytes) and *textLength, the bytes it
 * needs with the NUL; when they exceed *textSize nothing is written to text
 * and the status is TARNWICK_STATUS_TOO_SMALL. A result that is not a fit's
 * (a mode out of range) or taxa that are not three names is
 * TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_fit_summary(const double *result, const char *const *taxa,
                                                 const char *const *label,
                                                 const char *const *caveat, char *text,
                                                 const int *textSize, int *textLength, int *status,
                                                 char *message, const int *messageSize);

/* Writes why tarnwick_fit gave no interval by *method (TARNWICK_INTERVAL_WALD
 * or TARNWICK_INTERVAL_JACKKNIFE) for *parameter (TARNWICK_PARAM_*) of
 * result, tarnwick_fit's result: "" where it gave one; otherwise that the
 * parameter is fixed, that the jackknife needs two or more blocks, that the
 * estimate is at the boundary, that the standard error is not available (or,
 * for the jackknife, 0), or that the standard error of its logarithm exceeds
 * 1. NUL-terminated, into text (*textSize bytes, TARNWICK_MESSAGE_SIZE
 * suffices). A parameter or method out of range, or a text too small, is
 * TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_interval_reason(const double *result, const int *parameter,
                                                     const int *method, char *text,
                                                     const int *textSize, int *status,
                                                     char *message, const int *messageSize);

/* Writes the profile deviance 2 (l_max - l_p) at the ends of the interval to
 * trust of *parameter (TARNWICK_PARAM_*) in result, tarnwick_fit's result,
 * to *cutoff, and the variance inflation that widened it to *factor. Where
 * that interval's method is TARNWICK_INTERVAL_PROFILE_INFLATED (linked
 * blocks) the cut-off is t^2 k, t Student's critical value of the fit's
 * level on B - 1 df (B its blocks) and k the parameter's own
 * (SE_jackknife / SE_Wald)^2, at least 1, or for a weakly determined one the
 * fit's TARNWICK_FIT_INFLATION, so the interval reaches past where the
 * profile crosses the level's own cut-off z^2; where it is
 * TARNWICK_INTERVAL_PROFILE, z^2 and 1; for any other method NaN and NaN. A
 * parameter out of range or a missing pointer is TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_trusted_cutoff(const double *result, const int *parameter,
                                                    double *cutoff, double *factor, int *status,
                                                    char *message, const int *messageSize);

/* ---- Tables of fits ------------------------------------------------------- */

/* Formats of tarnwick_fit_table_row. Every cell follows one rule per kind
 * (docs/output.md): whole numbers below 2^53 as integers, other numbers as
 * the shortest decimal that reads back, NaN as NA (TSV) or null (JSON),
 * infinities as Inf and -Inf (TSV) or null (JSON); JSON strings escaped. */
enum {
    TARNWICK_TABLE_TSV = 0, /* one tab-separated line under tarnwick_fit_table_header's */
    TARNWICK_TABLE_JSON = 1 /* one JSON object, without a line end */
};

/* Writes the TSV header line of a table of fits in *mode (TARNWICK_FIT_*),
 * with the rate columns when *rates is nonzero and, when mutationRate is not
 * NULL, the columns of tarnwick_fit_units's conversion with *mutationRate
 * and *generationTime (NULL or 0: times in generations): tau_years,
 * t12_years and root_age_years (or _generations), ne_root and ne_inner, each
 * with _lower and _upper; NUL-terminated, into text (*textSize bytes) and
 * *textLength, the bytes it needs with the NUL; when they exceed *textSize
 * nothing is written to text and the status is TARNWICK_STATUS_TOO_SMALL. A
 * rate or time tarnwick_fit_units refuses is TARNWICK_STATUS_BAD_ARGUMENT.
 * The columns are described in docs/cli.md. */
TARNWICK_INFERENCE_API void tarnwick_fit_table_header(const int *mode, const int *rates,
                                                      const double *mutationRate,
                                                      const double *generationTime, char *text,
                                                      const int *textSize, int *textLength,
                                                      int *status, char *message,
                                                      const int *messageSize);

/* Writes one data set of a table of fits in *format (TARNWICK_TABLE_*) as
 * tarnwick_fit_table_header writes its header: from result (tarnwick_fit's,
 * NaN throughout for a data set that could not be fitted), counts (its five
 * class counts), *mode, *rates (nonzero: the rate fields), and mutationRate
 * and generationTime as for the header (the JSON object's "units": the
 * estimate and trusted interval of each quantity tarnwick_fit_units
 * converts, root_age's interval null with the reason in "no_interval").
 * *dataset
 * names it (written as a number in JSON when *datasetIsNumber is nonzero;
 * NULL: the JSON object has no "dataset" field), *warning is the fit's
 * caveat and *error why it could not be fitted (NULL or "" for none; with
 * an error the JSON object holds only the dataset and the error). */
TARNWICK_INFERENCE_API void tarnwick_fit_table_row(
    const int *format, const double *result, const double *counts, const int *mode,
    const int *rates, const double *mutationRate, const double *generationTime,
    const char *const *dataset, const int *datasetIsNumber, const char *const *warning,
    const char *const *error, char *text, const int *textSize, int *textLength, int *status,
    char *message, const int *messageSize);

/* The profile deviance of one parameter: for each of *n values v_i,
 * deviance[i] = 2 (l_max - l_p(v_i)), where l_max is the fit's maximum and
 * l_p(v) the maximum of the log-likelihood over the other free parameters
 * with the parameter held at v, for the summed counts of *blockCount blocks
 * (counts[5 * b + k]) in *mode with *fixedValue as tarnwick_fit takes them.
 * *parameter is TARNWICK_PARAM_* (a tied theta: TARNWICK_PARAM_THETA_ROOT;
 * m12 with one theta only); it must be free in the mode. A value the model
 * cannot take (negative, or outside the region the module evaluates) gives
 * NaN. Values are visited in the order given, each climb starting from the
 * previous one's maximum, so a sorted grid is cheapest. Writes deviance[0
 * .. *n - 1] and *maximum = l_max. */
TARNWICK_INFERENCE_API void tarnwick_profile(const int *blockCount, const double *counts,
                                             const int *mode, const double *fixedValue,
                                             const int *parameter, const int *n,
                                             const double *values, double *deviance,
                                             double *maximum, int *status, char *message,
                                             const int *messageSize);

/* tarnwick_profile under rates that vary among sites, the model of
 * tarnwick_fit_rates: *gammaShape (infinity for one rate), *categories,
 * *median and *invariant as there (for a fit that estimated one of them,
 * its estimate: the result's TARNWICK_FIT_GAMMA_SHAPE, ...). A rate argument
 * out of range is TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_profile_rates(
    const int *blockCount, const double *counts, const int *mode, const double *fixedValue,
    const int *parameter, const int *n, const double *values, const double *gammaShape,
    const int *categories, const int *median, const double *invariant, double *deviance,
    double *maximum, int *status, char *message, const int *messageSize);

/* Where a field lies in the result of tarnwick_symmetry_test. */
enum {
    TARNWICK_SYMMETRY_D = 0, /* (n_yxx - n_xyx) / m */
    TARNWICK_SYMMETRY_P = 1, /* exact two-sided binomial p, Binomial(m, 1/2) */
    TARNWICK_SYMMETRY_Z = 2, /* D / its block-jackknife standard error (NaN for one block) */
    TARNWICK_SYMMETRY_SE_JACKKNIFE = 3,
    TARNWICK_SYMMETRY_M = 4, /* n_yxx + n_xyx */
    TARNWICK_SYMMETRY_YXX = 5,
    TARNWICK_SYMMETRY_XYX = 6,
    TARNWICK_SYMMETRY_JACKKNIFE_P = 7, /* two-sided normal p of Z */
    TARNWICK_SYMMETRY_RESULT_SIZE = 8
};

/* The symmetry test of taxa 1 and 2 with respect to 3: under the model
 * n_yxx given m = n_yxx + n_xyx is Binomial(m, 1/2). Writes the fields
 * above from *blockCount blocks of counts; m = 0 is TARNWICK_STATUS_BAD_DATA. */
TARNWICK_INFERENCE_API void tarnwick_symmetry_test(const int *blockCount, const double *counts,
                                                   double *result, int *status, char *message,
                                                   const int *messageSize);

/* ---- The full likelihood of loci ------------------------------------------ */

/* A locus is a stretch of sequence whose sites share one gene tree. The log
 * full likelihood of each of *locusCount loci, counts[5 * i + k] its class
 * counts (finite, >= 0), at one parameter set: the expectation over the gene
 * tree of the multispecies coalescent on ((1,2),3) (topology and both
 * coalescence times) of the product over the locus's sites of their
 * Jukes–Cantor probabilities on that tree, by the tensor Gauss–Legendre rule
 * of docs/full-likelihood.md with every panel halved *refinement times (0 to
 * 6; 0 is the rule every fit uses). Loci with equal counts are evaluated
 * once. Writes logLikelihood[i]; a locus of one site gets the log of the
 * module's probability of its class. Parameters outside the accurate region
 * are TARNWICK_STATUS_BAD_ARGUMENT with where[0] their index, as
 * tarnwick_check_parameters writes it; a bad count names its locus. */
TARNWICK_INFERENCE_API void tarnwick_locus_log_likelihood(
    const int *locusCount, const double *counts, const double *tau, const double *t12,
    const double *thetaRoot, const double *thetaInner, const int *refinement, double *logLikelihood,
    int *status, int *where, char *message, const int *messageSize);

/* The length of a locus of a genome input read without loci of its own
 * (a single alignment, VCF/BCF): segments of this many bases of the
 * reference, as TARNWICK_BLOCKS_BASES gives them (never across
 * chromosomes). Short enough that recombination rarely splits a locus's
 * gene tree at human-like rates (docs/full-likelihood.md). */
#define TARNWICK_DEFAULT_LOCUS_LENGTH "1kb"

/* Which likelihood a fit maximised (TARNWICK_FIT_LIKELIHOOD). */
enum { TARNWICK_LIKELIHOOD_SITES = 0, TARNWICK_LIKELIHOOD_LOCI = 1 };

/* Fits the model by maximum full likelihood of *locusCount loci (counts[5 * i
 * + k], whole numbers: one sequence per species; loci in genome order),
 * each locus's sites sharing one gene tree (tarnwick_locus_log_likelihood).
 * *mode is a TARNWICK_FIT_* mode as for tarnwick_fit, and
 * TARNWICK_FIT_ALL_FREE fits tau, t12 and both thetas (the spread of
 * divergence over loci identifies them). block is NULL (or its first
 * element negative, for hosts that cannot pass NULL) for the default
 * jackknife blocks (runs of consecutive loci of nearly equal numbers: 100
 * loci each where that gives 20 to 100 blocks, else 20 blocks below 2,000
 * loci and 100 above 10,000, one locus each below 20 loci; the loci are
 * grouped in the order given, so a caller whose loci span chromosomes passes
 * its own) or block[i], the block (0 .. B - 1, every
 * one used) of locus i. *bootstrap, *seed and *level as for tarnwick_fit;
 * *threads the threads evaluating loci (0: every processor). Writes
 * result[0 .. TARNWICK_FIT_RESULT_SIZE - 1] in tarnwick_fit's layout:
 * estimates (tau and t12 on [0, 1], thetas on [1e-7, 10]), Wald errors from
 * the observed information, jackknife errors by one Newton step from the
 * estimate without each block, profile intervals, the bootstrap (each
 * replicate climbed from the estimate), the trusted interval (the profile;
 * with two or more blocks B at Student's t critical value on B - 1 df,
 * squared, times the parameter's own (SE_jackknife / SE_Wald)^2 when above
 * 1; m12's the Wald or, with blocks, the jackknife's wider at t's; the
 * jackknife's intervals at t's), the test of tau = 0 and the fields TARNWICK_FIT_LIKELIHOOD to
 * TARNWICK_FIT_LOCI_GOF_DF with the goodness of fit's p in
 * TARNWICK_FIT_GOF_P (and TARNWICK_FIT_GOF_P_ADJUSTED for linked loci); the deviance, symmetry
 * and rooting fields are NaN. A count that is not a
 * whole number is TARNWICK_STATUS_BAD_DATA with the reason; estimates at a boundary are a caveat in
 * message, as for tarnwick_fit. */
TARNWICK_INFERENCE_API void tarnwick_fit_loci(const int *locusCount, const double *counts,
                                              const int *block, const int *mode,
                                              const double *fixedValue, const int *bootstrap,
                                              const double *seed, const double *level,
                                              const int *threads, double *result, int *status,
                                              char *message, const int *messageSize);

/* Where a field lies in tarnwick_fit_units's output: for each quantity its
 * estimate, then the lower and upper end of its trusted interval. */
enum {
    TARNWICK_UNITS_TAU = 0,       /* tau: years (or generations) */
    TARNWICK_UNITS_T12 = 3,       /* t12 */
    TARNWICK_UNITS_ROOT_AGE = 6,  /* t12 + tau, the age of the root split; no interval (NaN) */
    TARNWICK_UNITS_NE_ROOT = 9,   /* thetaRoot (or the one theta) as Ne, individuals */
    TARNWICK_UNITS_NE_INNER = 12, /* thetaInner as Ne (NaN with one theta) */
    TARNWICK_UNITS_YEARS = 15,    /* 1 when the times are in years, 0 in generations */
    TARNWICK_UNITS_SIZE = 16
};

/* A fit's result in the units of the field, given the mutation rate
 * *mutationRate per site per generation (finite, > 0) and the generation
 * time *generationTime in years (finite, >= 0; 0 or NULL: times in
 * generations). A time t in substitutions per site is t / MU * G years (t /
 * MU generations), a theta = 4 Ne MU is Ne = theta / (4 MU) individuals;
 * estimates and the ends of the trusted intervals are converted alike.
 * Writes units[0 .. TARNWICK_UNITS_SIZE - 1] (TARNWICK_UNITS_*), and into
 * text (at most *textSize bytes with the NUL) two lines for a person to
 * read, the same in every host. A rate or time out of range is
 * TARNWICK_STATUS_BAD_ARGUMENT, naming the host's argument. */
TARNWICK_INFERENCE_API void tarnwick_fit_units(const double *result, const double *mutationRate,
                                               const double *generationTime, double *units,
                                               char *text, const int *textSize, int *status,
                                               char *message, const int *messageSize);

/* ---- Genome scan ---------------------------------------------------------- */

/* Output formats of tarnwick_scan. */
enum {
    TARNWICK_SCAN_TSV = 0,      /* a header line, then one tab-separated row per window */
    TARNWICK_SCAN_JSON = 1,     /* one JSON object per window, then {"genome": {...}} */
    TARNWICK_SCAN_BEDGRAPH = 2, /* a track line, then chrom, start, end and one field; with
                                   overlapping windows each window's middle step only */
    TARNWICK_SCAN_BED = 3       /* a track line, then BED9 of the windows with tau's or D's
                                   q < 0.05: kinds as name, colour by kind */
};

/* The sub-blocks of every window of a scan unless told otherwise: their
 * jackknife's intervals, z and p hold for linked sites, where the profile's,
 * which treat sites as independent, are too narrow (with ten, the tails of
 * the jackknife's t are a little too thin: docs/scan.md). */
#define TARNWICK_SCAN_SUB_BLOCKS 20

/* The confidence level of every interval of a scan. */
#define TARNWICK_SCAN_LEVEL 0.95

/* The statuses of a scan's window, as its status column writes them: fitted;
 * at the boundary of the parameter space; too few usable sites to be fitted;
 * not identifiable (tau and theta both go to 0). */
#define TARNWICK_SCAN_STATUS_NAMES "fitted", "boundary", "too_few_sites", "not_identifiable"

/* Scans a genome input in windows and writes one row per window to the
 * file *output ("-": the process's standard output). Strings are
 * NUL-terminated; NULL or "" means not given.
 * - Input: *path is any input the reader layer reads (FASTA, PHYLIP, MAF,
 *   VCF/BCF; plain or compressed; "-" for standard input); *taxa
 *   "A,B,C" (the first is the reference), *samples a sample-to-species
 *   file, *region "chr:start-end" (1-based, inclusive), *callable a BED
 *   file of the callable regions, *keepFiltered (NULL or 0: no) VCF records
 *   whose FILTER fails kept, *minDepth, *minGq, *mask and *readingFlags
 *   the reading filters, all as for counting (tarnwick_count_genome).
 * - Windows: *window a length ("100kb", "1Mb", "5000") with *step (default
 *   the window; at most the window, so overlapping windows when smaller),
 *   or *windowSites > 0 usable sites per window (then *window and *step
 *   are not given). Windows never cross chromosomes; the last one of a
 *   chromosome ends at its last position and is flagged short.
 *   *subBlocks (NULL or -1: TARNWICK_SCAN_SUB_BLOCKS, or one per unit of
 *   a shorter window) from 2 up splits every window into that many
 *   sub-blocks whose delete-one jackknife gives the windows' intervals,
 *   z and p (Student's t with K - 1 df, K the sub-blocks holding sites);
 *   0 gives profile intervals and binomial p, for independent sites.
 * - Work: *threads fitting threads (0: every processor the process may
 *   use); the rows are the same for every number (where the system starts
 *   fewer threads, on those it started, or in the caller's thread alone).
 *   *stream nonzero writes each row as soon as it is fitted, without the
 *   columns that need every window (tau_z, tau_p, tau_q, D_q: NA);
 *   otherwise the rows are written once the input is read, with them.
 *   *progress nonzero draws a progress line on standard error (meant for a
 *   terminal).
 * - Output: *format a TARNWICK_SCAN_* format, *field the column a bedGraph
 *   shows (default "tau"). When *genomeOutput is given, the genome-wide fit
 *   is written there as one TSV row under the same header (chrom "genome").
 *   genome (NULL, or TARNWICK_FIT_RESULT_SIZE doubles) receives the
 *   genome-wide fit as tarnwick_fit writes it (all NaN when it fails), and
 *   *windowCount (NULL allowed) the number of windows.
 * The columns are described in docs/scan.md. Bad options are
 * TARNWICK_STATUS_BAD_ARGUMENT, unreadable input or output
 * TARNWICK_STATUS_FILE_ERROR, bad data TARNWICK_STATUS_BAD_DATA (rows
 * already written stay written); an output path that is an input (the same
 * file: the input, its index, *samples, *callable) is
 * TARNWICK_STATUS_BAD_ARGUMENT, refused before anything is written, and the
 * outputs are opened before the input is read. On success the message is
 * empty or a warning for the caller to show: fewer threads than asked for,
 * a region served by reading an unindexed file through, records left out. */
TARNWICK_INFERENCE_API void tarnwick_scan(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *threads, const int *format, const char *const *field,
    const int *stream, const int *progress, const char *const *output,
    const char *const *genomeOutput, double *genome, double *windowCount, int *status,
    char *message, const int *messageSize);

/* tarnwick_scan with every window (and the genome-wide fit) in the model
 * *mode (a TARNWICK_FIT_* mode) with its fixed parameter at *fixedValue
 * (ignored with one theta), as tarnwick_fit takes them: `fit --theta X` and
 * the other fixed parameters, window by window. A mode or value the fit
 * refuses is TARNWICK_STATUS_BAD_ARGUMENT before any input is read. With two
 * thetas the columns theta_root* hold thetaRoot, theta* thetaInner; the ILS
 * probability is 2/3 exp(-2 tau / thetaInner), and a fixed parameter adds
 * no error to its interval. */
TARNWICK_INFERENCE_API void tarnwick_scan_model(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const int *threads,
    const int *format, const char *const *field, const int *stream, const int *progress,
    const char *const *output, const char *const *genomeOutput, double *genome, double *windowCount,
    int *status, char *message, const int *messageSize);

/* tarnwick_scan_model with the windows' times and population sizes also in
 * the units of the field, converted as tarnwick_fit_units converts a fit
 * (times t / MU * G years, t / MU generations when *generationTime is 0 or
 * generationTime NULL; Ne = theta / (4 MU)) with *mutationRate (NULL: none,
 * as tarnwick_scan_model). The TSV (and the genome-wide row) ends with the
 * columns tau_years, tau_years_lower, tau_years_upper, the same of t12 and
 * of root_age (t12 + tau: no interval, NA; "_generations" for "_years"
 * without G), then ne (theta, or thetaInner with two thetas) and ne_root
 * (theta_root) with _lower and _upper, each the window's own column times
 * its factor; JSON rows carry the same fields. A rate or time
 * tarnwick_fit_units refuses is TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_scan_units(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const double *mutationRate,
    const double *generationTime, const int *threads, const int *format, const char *const *field,
    const int *stream, const int *progress, const char *const *output,
    const char *const *genomeOutput, double *genome, double *windowCount, int *status,
    char *message, const int *messageSize);

/* tarnwick_scan_units with every window fitted by the likelihood
 * *likelihood (NULL or TARNWICK_LIKELIHOOD_SITES: the site totals, as
 * tarnwick_scan_units; TARNWICK_LIKELIHOOD_LOCI: the full likelihood of the
 * window's loci, as tarnwick_fit_loci fits them; any other value is
 * TARNWICK_STATUS_BAD_ARGUMENT), and *mutationRate 0 as NULL (no units,
 * for hosts that cannot pass NULL). The loci are those the fit of loci forms
 * from the same input: segments of *locusLength bases of the reference
 * (from each chromosome's position 0) where it is given, else the input's
 * own loci (MAF blocks, the loci of a multi-locus FASTA or PHYLIP file),
 * else segments of TARNWICK_DEFAULT_LOCUS_LENGTH; a locus across a window's
 * edge is split there, each window fitting the part between its edges (the
 * parts of a window add up to its counts), and the genome-wide fit is that
 * of every locus, whole, its interval to trust the jackknife's over the fit
 * of loci's default blocks (runs of consecutive loci). Each window's
 * sub-blocks (*subBlocks NULL or -1: TARNWICK_SCAN_LOCI_SUB_BLOCKS) are the
 * jackknife blocks of its loci (a part in the sub-block of its first usable
 * site); its intervals are on the log scale with the larger of the
 * jackknife's and Wald's errors at Student's t with K - 1 df (Wald's at the
 * normal quantile without sub-blocks), ils_lower and
 * ils_upper the ILS probability's by the delta method; a window with
 * fewer than TARNWICK_SCAN_FEWEST_LOCI loci is not fitted, and the rooting
 * columns are NA (docs/scan.md). *mode may be TARNWICK_FIT_ALL_FREE (both
 * thetas free). *locusLength with the site totals is
 * TARNWICK_STATUS_BAD_ARGUMENT; loci whose counts are not whole (several
 * samples of a species averaged) are TARNWICK_STATUS_BAD_DATA. */
TARNWICK_INFERENCE_API void tarnwick_scan_likelihood(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const int *likelihood,
    const char *const *locusLength, const double *mutationRate, const double *generationTime,
    const int *threads, const int *format, const char *const *field, const int *stream,
    const int *progress, const char *const *output, const char *const *genomeOutput, double *genome,
    double *windowCount, int *status, char *message, const int *messageSize);

/* tarnwick_fit_loci leaving out the parts whose bits *omit holds (0, or any
 * of TARNWICK_FIT_OMIT_TAU_ZERO_TEST and TARNWICK_FIT_OMIT_PROFILES;
 * TARNWICK_FIT_OMIT_ROOTINGS changes nothing, the fit of loci comparing no
 * rootings): every other field as tarnwick_fit_loci writes it. Any other bit
 * is TARNWICK_STATUS_BAD_ARGUMENT. */
TARNWICK_INFERENCE_API void tarnwick_fit_loci_omitting(const int *locusCount, const double *counts,
                                                       const int *block, const int *mode,
                                                       const double *fixedValue,
                                                       const int *bootstrap, const double *seed,
                                                       const double *level, const int *threads,
                                                       const int *omit, double *result, int *status,
                                                       char *message, const int *messageSize);

/* The sub-blocks of every window of a scan by the full likelihood of loci
 * unless told otherwise: with twenty, fewer gene trees span each and the
 * intervals cover less (docs/scan.md). */
#define TARNWICK_SCAN_LOCI_SUB_BLOCKS 10

/* The fewest loci with usable sites a window of a scan by the full
 * likelihood of loci is fitted from. */
#define TARNWICK_SCAN_FEWEST_LOCI 10

/* The columns of tarnwick_scan's TSV, in order, one line each: the name,
 * a tab and its kind, "text", "whole" (whole numbers wherever the input is
 * counted site by site: coordinates, flags, site counts, the class counts
 * of one sample per species) or "real", each line ending in "\n", then
 * the columns tarnwick_scan_units adds, in years and in generations. Writes
 * *textLength, the bytes the text needs with its NUL, and the text into
 * text when *textSize is at least that (else nothing). */
TARNWICK_INFERENCE_API void tarnwick_scan_columns(char *text, const int *textSize, int *textLength);

#ifdef __cplusplus
}
#endif

#endif /* TARNWICK_INFERENCE_H */
