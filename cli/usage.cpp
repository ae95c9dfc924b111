/*
 * Holds the help texts as compile-time constants and picks one by command name. The constants are
 * private to this translation unit, so helpText() is the way to reach them. It returns views of
 * string literals, which last for the whole run, so a caller may keep one without copying it. The
 * limits and defaults in the texts are typed in by hand, so a change to a command's behaviour has
 * to be repeated here.
 */
#include "usage.hpp"

namespace tarnwick_cli {
namespace {

// Adjacent literals are joined into one string with nothing between them, so each line carries its
// own \n; leaving one out would run two lines of help together. This text doubles as the answer to
// a command name that is not known, so its list of commands should stay in step with the branches
// of helpText(). The exit statuses named at the end are a promise to scripts: 2 for bad input, 1
// for a module that does not load or output that cannot be written.
constexpr std::string_view kHost =
    "usage: tarnwick COMMAND [ARGUMENT | OPTION]...\n"
    "\n"
    "Site-pattern probabilities, sequence simulation and inference for three taxa\n"
    "on the species tree ((1,2),3): gene trees from the coalescent, substitutions\n"
    "under Jukes-Cantor. Times and population sizes are in expected substitutions\n"
    "per site.\n"
    "\n"
    "commands:\n"
    "  probs     the five site-pattern probabilities of parameter sets\n"
    "  simulate  a sequence evolved along one branch, as FASTA\n"
    "  demo      the module's own 2000-line demonstration\n"
    "  count     the site-pattern counts of an alignment of three taxa\n"
    "  fit       maximum-likelihood estimates of the species tree from counts\n"
    "  scan      the estimates in windows along a genome, against the genome-wide fit\n"
    "\n"
    "  tarnwick COMMAND --help   the arguments and options of a command\n"
    "  tarnwick --version        the version\n"
    "\n"
    "Options are --name VALUE or --name=VALUE, each at most once; an option a\n"
    "command does not take is an error. Bad input exits with status 2 and one\n"
    "line on standard error; a module that cannot be loaded or output that\n"
    "cannot be written, with status 1.\n";

// The reading rules given for --table are those of the Table class: names matched in any order,
// other columns carried along, and a separator chosen from the first line that is not blank. A
// change there needs a change here. The two trace options correspond to the TraceMode values
// kStandardError and kStandardOutput, and the default to kHidden. The number formats described
// match shortestText() for the parameters and tsvReal() for the probabilities.
constexpr std::string_view kProbs =
    "usage: tarnwick probs TAU T12 THETA_ROOT THETA_INNER [OPTION]...\n"
    "       tarnwick probs --table FILE [OPTION]...\n"
    "\n"
    "The probabilities pxxx, pxxy, pyxx, pxyx and pxyz of the five site-pattern\n"
    "classes of one site (letters name the bases of taxa 1, 2, 3) for inner branch\n"
    "TAU, split age T12 of taxa 1 and 2 and population sizes THETA_ROOT and\n"
    "THETA_INNER. Writes a header and one tab-separated row per parameter set: the\n"
    "parameters as the shortest text that reads back, the probabilities with 17\n"
    "significant digits. Parameters outside the region where the closed form is\n"
    "accurate are refused; the message states the region.\n"
    "\n"
    "options:\n"
    "  --table FILE    one parameter set per row of FILE ('-': standard input).\n"
    "                  With a header, the columns tau, t12, thetaRoot, thetaInner\n"
    "                  are found by name in any order and other columns are carried\n"
    "                  to the output ahead of them; without one, four columns in\n"
    "                  that order. Tabs, commas or blanks separate fields; quotes,\n"
    "                  a byte-order mark and LF, CRLF or CR line ends are read as R\n"
    "                  and Excel write them. A regular file is checked whole before\n"
    "                  the first row is written; a pipe streams.\n"
    "  --trace         the module's trace lines on standard error (by default they\n"
    "                  go nowhere)\n"
    "  --keep-trace    the module's trace lines on standard output, each set's\n"
    "                  ahead of its row\n"
    "  --library PATH  the module to load (also TARNWICK_LIBRARY, which --library\n"
    "                  overrides); by default the one beside this program, then\n"
    "                  the installed one\n";

// The figures repeat constants of simulation.cpp: 1000 is kDefaultSites, 2147483647 is kMaxSites,
// 4294967295 is UINT_MAX and 1 % is kResolutionLimit. To see what --strict guards against, take a
// chance of change of 0.0001: it is 3.28 steps of 2^-15, and settling on 3 steps moves it by about
// 8 %. The bar between --sites and --fasta is enforced: giving both is bad input.
constexpr std::string_view kSimulate =
    "usage: tarnwick simulate --branch B [--seed S] [--sites N | --fasta FILE] [OPTION]...\n"
    "\n"
    "Evolves a sequence along a branch of length B under Jukes-Cantor and writes\n"
    "it as FASTA: the cycle ACGT... of N sites, or the first record of FILE.\n"
    "\n"
    "options:\n"
    "  --branch B      the branch length (finite, >= 0)\n"
    "  --seed S        seeds the C runtime's generator, which the module draws from,\n"
    "                  with srand(S), S from 0 to 4294967295; without it a seed is\n"
    "                  chosen and shown in the FASTA header\n"
    "  --sites N       sites of the ACGT cycle, 1 to 2147483647 (default 1000)\n"
    "  --fasta FILE    the first record of FILE instead ('-': standard input)\n"
    "  --strict        refuse a branch so short that the draw's 15 bits move a\n"
    "                  transition probability by more than 1 % (by default a\n"
    "                  warning on standard error)\n"
    "  --library PATH  the module to load, as for probs\n";

// The 2000 lines are 1000 codes followed by 1000 lines that each pair an ancestral code with a
// simulated one; the command list in kHost repeats the total. There is no seed or length to
// choose, since runDemonstration() calls the module's function without parameters and refuses
// positional arguments.
constexpr std::string_view kDemo =
    "usage: tarnwick demo [--library PATH]\n"
    "\n"
    "The module's demonstration, passed through: the codes of a 1000-site sequence,\n"
    "then each site's ancestral and simulated code after a branch of length 1\n"
    "(2000 lines).\n"
    "\n"
    "options:\n"
    "  --library PATH  the module to load, as for probs\n";

// Two coordinate systems meet here. --region is 1-based and inclusive while the rows are BED, so
// chr:101-200 covers the same 100 bases as start 100, end 200. The help of fit refers back to this
// text for --taxa, --samples and --region, so a change to their meaning here changes what that
// help says too. The order given to --taxa matters twice: the first name sets the reference of the
// coordinates and the third is the taxon outside the pair.
constexpr std::string_view kCount =
    "usage: tarnwick count ALIGNMENT [OPTION]...\n"
    "\n"
    "The counts of the five site-pattern classes nXXX, nXXY, nYXX, nXYX, nXYZ of\n"
    "three aligned sequences, and the sites skipped by reason (a gap, an ambiguity\n"
    "code, another character; a MAF block missing a species or with paralogs; VCF\n"
    "indels, symbolic alleles, filtered records, species without a called allele).\n"
    "ALIGNMENT is FASTA or PHYLIP, MAF (plain, gzip or bgzip) or VCF/BCF, told\n"
    "apart by content; - reads standard input. Every row carries the block's\n"
    "chrom, start and end on the first taxon (BED: 0-based, end exclusive) and its\n"
    "usable sites.\n"
    "\n"
    "FASTA names: a record's name is its header up to the first blank (--taxa may\n"
    "also give the whole header line); a name seen before starts the next locus.\n"
    "\n"
    "options:\n"
    "  --taxa A,B,C       the three records (MAF, --samples: species) to count, in\n"
    "                     this order (C is taxon 3, the one outside the pair; A is\n"
    "                     the reference of the coordinates); by default the first\n"
    "                     three\n"
    "  --samples FILE     two columns, sample (record) and species: expected counts\n"
    "                     over one base drawn from each species' samples\n"
    "  --region R         chr, chr:start or chr:start-end (1-based, inclusive) on\n"
    "                     the reference; a VCF/BCF index is used where there is one\n"
    "  --callable BED     VCF: regions where absent sites are monomorphic (xxx)\n"
    "  --keep-filtered    VCF: keep records whose FILTER is not PASS\n"
    "  --block-length N   also count blocks of N columns\n"
    "  --block-size L     also count blocks of L bases of the reference (250bp,\n"
    "                     100kb, 5Mb), never across chromosomes\n"
    "  --loci             also count each locus (a data set, a MAF block)\n"
    "  --format tsv|json  tab-separated (the default) or JSON\n";

// The limit of one fixed parameter follows from counting. Five class probabilities sum to one, and
// under the model the two classes that swap taxa 1 and 2 are equal, which leaves three free
// quantities for four parameters. The default shares one theta, and --theta fixes both, leaving
// two to fit. As an example of m12, t12 = 0.01 and theta = 0.004 give 0.012. The entries for
// --bootstrap and --seed form one sentence across two lines, so they have to stay next to each
// other.
constexpr std::string_view kFit =
    "usage: tarnwick fit ALIGNMENT [OPTION]...\n"
    "       tarnwick fit --counts nXXX,nXXY,nYXX,nXYX,nXYZ [OPTION]...\n"
    "       tarnwick fit --counts-table FILE [OPTION]...\n"
    "\n"
    "Maximum composite-likelihood estimates of tau, m12 (t12 + theta/2, the mean\n"
    "age of the coalescence of 1 and 2), t12 and theta from site-pattern counts,\n"
    "with Wald, block-jackknife and profile-likelihood intervals, the test of\n"
    "tau = 0 and the symmetry test of taxa 1 and 2. By default one theta is fitted\n"
    "(thetaRoot = thetaInner).\n"
    "\n"
    "options:\n"
    "  --counts LIST       the five counts of one data set (whole or not: expected\n"
    "                      counts n p are fitted as well)\n"
    "  --counts-table FILE one data set per row ('-': standard input): columns nXXX,\n"
    "                      nXXY, nYXX, nXYX, nXYZ by name under a header (an id\n"
    "                      column names the data set), or in that order without\n"
    "                      one. count's output is read as count writes it: its\n"
    "                      block rows are the jackknife's blocks of the data set\n"
    "                      their total row closes. A row that cannot be fitted gets\n"
    "                      its error in the error column; the others are fitted,\n"
    "                      and the exit status is 2\n"
    "  --theta X           fix both thetas at X; tau and t12 are fitted\n"
    "  --theta-root X      fix thetaRoot; fit tau, t12 and thetaInner\n"
    "  --theta-inner X     fix thetaInner; fit tau, t12 and thetaRoot\n"
    "  --t12 X             fix t12; fit tau, thetaRoot and thetaInner\n"
    "  --tau X             fix tau; fit t12, thetaRoot and thetaInner\n"
    "                      (at most one of these five; all four parameters free\n"
    "                      are not identifiable from three degrees of freedom)\n"
    "  --bootstrap B       B block-bootstrap replicates, drawn from a generator\n"
    "  --seed S            seeded with S (0 to 2^53), which --bootstrap needs\n"
    "  --level L           the confidence level of every interval (default 0.95)\n"
    "  --taxa A,B,C        the three records of ALIGNMENT, as for count\n"
    "  --samples FILE      samples of each species, as for count\n"
    "  --region R          only this region, as for count\n"
    "  --callable BED      VCF: regions where absent sites are monomorphic\n"
    "  --keep-filtered     VCF: keep filtered records\n"
    "  --block-length N    jackknife blocks of N columns of ALIGNMENT\n"
    "  --block-size L      jackknife blocks of L bases (250bp, 100kb, 5Mb)\n"
    "  --loci              one jackknife block per locus (by default one per locus\n"
    "                      of a multi-locus file, else 100 of nearly equal length;\n"
    "                      MAF, VCF: 5Mb where that gives 20 blocks, else 20)\n"
    "  --format FORMAT     text (a summary for reading: the interval to trust for\n"
    "                      each parameter, the tests, warnings and caveats; the\n"
    "                      default for one data set), tsv (tab-separated, the\n"
    "                      default for --counts-table) or json\n"
    "  --trace             the module's trace lines on standard error\n";

// The formula for incomplete lineage sorting gives 2/3 at tau = 0 and about 0.245 at tau = theta /
// 2. The q values rank a window's p among those of the others, so they cannot be known while
// windows are still being fitted; that is why --stream writes NA for them. As examples of the
// window options, a 250kb chromosome under --window 100kb ends in a short window of 50kb, and
// --step 50kb would make neighbouring windows share half their bases.
constexpr std::string_view kScan =
    "usage: tarnwick scan INPUT --window LENGTH [--step LENGTH] [OPTION]...\n"
    "       tarnwick scan INPUT --window-sites N [OPTION]...\n"
    "\n"
    "Fits the model in windows along the reference's chromosomes (never across\n"
    "two) and writes one row per window in genome order: its BED coordinates,\n"
    "usable sites and counts, its status (fitted, boundary, too_few_sites,\n"
    "not_identifiable), tau, m12, t12 and theta with an interval each, the\n"
    "probability of incomplete lineage sorting 2/3 exp(-2 tau / theta) with its\n"
    "interval, D with its binomial p (and jackknife z with --sub-blocks), and\n"
    "tau's z, p and q against the genome-wide fit and the q of D's p across\n"
    "windows (Benjamini-Hochberg). INPUT is any input count reads. The columns\n"
    "are explained in docs/scan.md.\n"
    "\n"
    "options:\n"
    "  --window LENGTH     windows of LENGTH bases of the reference (100kb, 1Mb,\n"
    "                      5000); the last of a chromosome is short (short = 1)\n"
    "  --step LENGTH       start a window every LENGTH bases (default: the window;\n"
    "                      smaller gives overlapping windows)\n"
    "  --window-sites N    windows of N usable sites instead, one after another\n"
    "  --sub-blocks K      split each window into K sub-blocks: intervals and z\n"
    "                      from their delete-one jackknife (default: profile\n"
    "                      intervals, no sub-blocks)\n"
    "  --taxa A,B,C        the three taxa or species (A is the reference)\n"
    "  --samples FILE      sample-to-species file, for several samples a species\n"
    "  --region REGION     chr:start-end (1-based, inclusive), or chr\n"
    "  --callable BED      regions where sites a variants-only VCF omits are\n"
    "                      monomorphic\n"
    "  --keep-filtered     keep VCF records whose FILTER fails\n"
    "  --threads N         fitting threads (default: every processor this process\n"
    "                      may use); the output is the same for every N\n"
    "  --format FORMAT     tsv (the default: a header, then the rows), json (one\n"
    "                      object per window, then {\"genome\": ...}) or bedgraph\n"
    "  --field COLUMN      the column a bedgraph shows (default tau)\n"
    "  --genome FILE       also write the genome-wide fit to FILE, as one TSV row\n"
    "  --stream            write each row as soon as its window is fitted, without\n"
    "                      the columns that need every window (tau_z, tau_p,\n"
    "                      tau_q, D_q are NA); by default rows follow the reading\n"
    "  --quiet             no progress line (drawn only when standard error is a\n"
    "                      terminal)\n";

}  // namespace

// Names are compared whole and with case, so "Probs" does not find the text of probs. The names
// differ from one another, so the order of the tests does not affect the result.
std::string_view helpText(std::string_view command) {
    if (command == "probs") {
        return kProbs;
    }
    if (command == "simulate") {
        return kSimulate;
    }
    if (command == "demo") {
        return kDemo;
    }
    if (command == "count") {
        return kCount;
    }
    if (command == "fit") {
        return kFit;
    }
    if (command == "scan") {
        return kScan;
    }
    // An empty or unknown name ends here and gets the general text, with no sign to the caller
    // that nothing matched; rejecting an unknown command is therefore not done by this function. A
    // new command needs a constant, a branch above and a line in kHost; without the branch its
    // --help would show this text.
    return kHost;
}

}  // namespace tarnwick_cli
