"""count, fit and symmetry_test with the inference library's counter and
fitter: counts worked out by hand, estimates recovered from noise-free
counts and the closed forms the likelihood's maximum obeys.

CTest runs them as hosts.python_inference_results; the wrappers' own
behaviour, whatever the library computes, is tested in
test_inference_wrappers.py.
"""

import gzip
import math
import os
import shutil
import tempfile
import unittest
import warnings

import numpy

import tarnwick
from helpers import run_python

# Sixteen columns (taxon 1, 2, 3), one of each kind:
#   1 AAA xxx   2 CCG xxy   3 GTT yxx   4 TGT xyx   5 ACG xyz   6 aac xxy (lower case)
#   7 uTT xxx (U is T)      8 -AA gap   9 A.A gap   10 NAA, 11 A?A, 12 AAR ambiguous
#   13 -NA gap (a gap comes first)      14 A*A other 15 CCC xxx 16 gAg xyx
FIXTURE = ("ACGTAau-ANAA-ACg", "ACTGCaTA.A?AN*CA", "AGTTGcTAAAARAACg")
FIXTURE_COUNTS = tarnwick.ClassCounts(nXXX=3, nXXY=2, nYXX=1, nXYX=2, nXYZ=1)
FIXTURE_SKIPPED = tarnwick.Skipped(gap=3, ambiguous=3, other=1)
# In blocks of four columns.
FIXTURE_BLOCKS = [((1, 1, 1, 1, 0), (0, 0, 0)), ((1, 1, 0, 0, 1), (1, 0, 0)),
                  ((0, 0, 0, 0, 0), (1, 3, 0)), ((1, 0, 0, 1, 0), (1, 0, 1))]

# Parameter sets (tau, t12, theta) of the one-theta model.
GRID = [(0.002, 0.006, 0.004), (0.01, 0.02, 0.01), (0.05, 0.01, 0.03), (0.3, 0.1, 0.2),
        (0.001, 0.05, 0.002)]
SITES = 10.0**6

COUNTS = [60000, 20000, 9000, 8000, 3000]


def noise_free_counts(tau, t12, theta):
    """The expected counts n p of SITES sites (not whole numbers)."""
    p = tarnwick.probs(tau, t12, theta, theta)
    return [SITES * p[name] for name in tarnwick.PATTERNS]


def estimates(result):
    return {name: parameter.estimate for name, parameter in result.parameters.items()}


class CountingTheFixture(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tarnwick-count-")
        self.addCleanup(shutil.rmtree, self.directory)

    def write(self, name, text, compress=False):
        path = os.path.join(self.directory, name)
        with (gzip.open if compress else open)(path, "wt") as stream:
            stream.write(text)
        return path

    def test_three_strings_give_the_counts_worked_out_by_hand(self):
        result = tarnwick.count(FIXTURE[0], FIXTURE[1][:8] + "\n " + FIXTURE[1][8:], FIXTURE[2])
        self.assertEqual((result.counts, result.skipped, result.blocks),
                         (FIXTURE_COUNTS, FIXTURE_SKIPPED, None))

    def test_blocks_of_four_columns(self):
        result = tarnwick.count(*FIXTURE, block_length=4)
        self.assertEqual([(tuple(b.counts), (b.skipped.gap, b.skipped.ambiguous, b.skipped.other))
                          for b in result.blocks], FIXTURE_BLOCKS)
        self.assertEqual(result.counts, FIXTURE_COUNTS)

    def test_fasta_phylip_and_gzip_files_give_the_same_counts_for_the_chosen_taxa(self):
        fasta = "".join(f">{name}\n{seq}\n" for name, seq in
                        zip(("one", "two", "three", "four"),
                            (FIXTURE[2], FIXTURE[0], FIXTURE[1], "A" * 16)))
        phylip = " 3 16\n" + "".join(f"t{k} {s}\n" for k, s in enumerate(FIXTURE, 1))
        for path, taxa, names in (
                (self.write("in.fa", fasta), "two,three,one", ("two", "three", "one")),
                (self.write("in.fa.gz", fasta, compress=True), ["two", "three", "one"],
                 ("two", "three", "one")),
                (self.write("in.phy", phylip), None, ("t1", "t2", "t3"))):
            with self.subTest(path=os.path.basename(path)):
                result = tarnwick.count(path, taxa=taxa)
                self.assertEqual((result.taxa, result.counts, result.skipped),
                                 (names, FIXTURE_COUNTS, FIXTURE_SKIPPED))

    def test_unusable_alignments_are_data_errors_that_name_the_cause(self):
        fasta = self.write("short.fa", ">alpha\nACGT\n>beta\nACG\n>gamma\nACGT\n")
        for call, words in (
                (lambda: tarnwick.count("ACGT", "ACG", "ACGT"), "sequence 2 has 3 bases"),
                (lambda: tarnwick.count("----", "ACGT", "ACGT"), "usable"),
                (lambda: tarnwick.count(fasta), "beta"),
                (lambda: tarnwick.count(self.write("two.fa", ">a\nAC\n>b\nAC\n")), "three"),
                (lambda: tarnwick.count(fasta, taxa="alpha,gamma,delta"), "delta")):
            with self.subTest(words=words):
                with self.assertRaises(tarnwick.DataError) as raised:
                    call()
                self.assertIn(words, str(raised.exception))


class FittingRecoversTheModel(unittest.TestCase):
    def test_noise_free_counts_give_back_the_parameters_and_a_zero_deviance(self):
        for tau, t12, theta in GRID:
            with self.subTest(tau=tau, t12=t12, theta=theta):
                result = tarnwick.fit(noise_free_counts(tau, t12, theta))
                found = estimates(result)
                for name, value in (("tau", tau), ("t12", t12), ("theta", theta),
                                    ("m12", t12 + theta / 2)):
                    self.assertLess(abs(found[name] - value), 1e-6 * max(value, 1e-3), name)
                self.assertLess(abs(result.deviance), 1e-6)
                self.assertEqual(result.mode, "one-theta")
                self.assertAlmostEqual(result.sites / SITES, 1, places=12)

    def test_a_fixed_theta_gives_back_tau_and_t12(self):
        tau, t12, theta = GRID[1]
        result = tarnwick.fit(noise_free_counts(tau, t12, theta), theta=theta)
        self.assertEqual(result.mode, "fixed-theta")
        self.assertFalse(result["theta"].free)
        self.assertLess(abs(result["tau"].estimate - tau), 1e-6 * tau)
        self.assertLess(abs(result["t12"].estimate - t12), 1e-6 * t12)

    def test_an_interior_tau_is_three_eighths_of_log_a12_over_a13(self):
        # Expected counts moved off the model, the maximum still inside.
        n = numpy.array(noise_free_counts(0.01, 0.02, 0.01))
        n[1] *= 1.01
        f = n / n.sum()
        a12 = 1 - 4 / 3 * (f[2] + f[3] + f[4])
        a13 = 1 - 4 / 3 * (f[1] + (f[2] + f[3]) / 2 + f[4])
        result = tarnwick.fit(n)
        self.assertFalse(any(p.boundary for p in result.parameters.values()))
        self.assertAlmostEqual(result["tau"].estimate / (3 / 8 * math.log(a12 / a13)), 1, places=8)

    def test_swapping_taxa_1_and_2_leaves_the_estimates_and_flips_d(self):
        counts = [60000, 20000, 9500, 7500, 3000]
        swapped = [60000, 20000, 7500, 9500, 3000]
        one, other = tarnwick.fit(counts), tarnwick.fit(swapped)
        for name in one.parameters:
            self.assertAlmostEqual(one[name].estimate, other[name].estimate, places=12)
        self.assertAlmostEqual(one.symmetry.D, -other.symmetry.D, places=15)
        self.assertAlmostEqual(one.symmetry.D, 2000 / 17000, places=15)

    def test_k_times_the_counts_leave_the_estimates_and_divide_wald_errors_by_root_k(self):
        one = tarnwick.fit(COUNTS)
        four = tarnwick.fit([4 * c for c in COUNTS])
        for name in ("tau", "m12"):
            self.assertAlmostEqual(four[name].estimate / one[name].estimate, 1, places=8)
            self.assertAlmostEqual(four[name].se.wald / one[name].se.wald, 0.5, places=6)

    def test_tau_at_zero_when_xxy_is_below_the_mean_of_yxx_and_xyx(self):
        counts = noise_free_counts(0.0, 0.01, 0.01)
        counts[1] *= 0.99
        self.assertLess(counts[1], (counts[2] + counts[3]) / 2)
        with self.assertWarns(tarnwick.FitWarning):
            result = tarnwick.fit(counts)
        self.assertEqual((result["tau"].estimate, result["tau"].boundary), (0.0, True))
        self.assertIn("tau", result.warning)
        self.assertEqual((result.tau0.statistic, result.tau0.p), (0.0, 1.0))

    def test_a_wald_interval_at_the_boundary_is_withheld_with_the_librarys_reason(self):
        tau_at_zero = noise_free_counts(0.0, 0.01, 0.01)
        tau_at_zero[1] *= 0.99
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", tarnwick.FitWarning)
            cases = ((tarnwick.fit(tau_at_zero), "tau", "the estimate is at the boundary"),
                     (tarnwick.fit([983283, 10851, 2946, 2871, 49], theta=0.006), "t12",
                      "the estimate is at the boundary"),
                     (tarnwick.fit([983283, 10851, 2946, 2871, 49], theta=0.006), "theta",
                      "the parameter is fixed"),
                     (tarnwick.fit([952923, 22856, 11933, 11817, 471], theta_inner=0.004),
                      "thetaRoot", "the standard error of its logarithm exceeds 1, so the ends "
                      "would lie more than a factor exp(z) (7 at 95 %) from the estimate, where "
                      "the normal approximation has failed"),
                     (tarnwick.fit(COUNTS), "tau", None))
            jackknife = tarnwick.fit(COUNTS)["tau"].ci.jackknife
        for result, name, reason in cases:
            with self.subTest(name=name, reason=reason):
                wald = result[name].ci.wald
                self.assertEqual(wald.reason, reason)
                self.assertEqual(wald.lower is None, reason is not None)
                self.assertEqual(len(wald), 2)
        self.assertEqual(jackknife.reason, "the jackknife needs two or more blocks")

    def test_a_p_distance_of_three_quarters_has_no_estimate(self):
        with self.assertRaises(tarnwick.NoEstimate):
            tarnwick.fit([10, 10, 100, 100, 200])

    def test_the_bootstrap_is_reproducible_for_a_seed(self):
        blocks = [[600 + b, 200, 90 + b % 7, 80, 30 + b % 3] for b in range(50)]
        first = tarnwick.fit(blocks, bootstrap=200, seed=5)
        again = tarnwick.fit(blocks, bootstrap=200, seed=5)
        other = tarnwick.fit(blocks, bootstrap=200, seed=6)
        self.assertEqual(first.replicates, 200)
        self.assertEqual(first["tau"].se.bootstrap, again["tau"].se.bootstrap)
        self.assertNotEqual(first["tau"].se.bootstrap, other["tau"].se.bootstrap)
        self.assertIsNotNone(first["tau"].se.jackknife)


class FittingAnAlignment(unittest.TestCase):
    def test_a_file_is_counted_in_the_jackknifes_blocks_and_fitted_as_its_counts(self):
        columns = []
        for pattern, n in zip(("AAA", "AAC", "CAA", "ACA", "ACG"), [600, 200, 90, 80, 30]):
            columns += [pattern] * n
        columns = [columns[(k * 7) % len(columns)] for k in range(len(columns))]  # 1000 columns
        directory = tempfile.mkdtemp(prefix="tarnwick-fit-")
        self.addCleanup(shutil.rmtree, directory)
        path = os.path.join(directory, "in.fa")
        with open(path, "w") as stream:
            for t in range(3):
                stream.write(f">taxon{t + 1}\n" + "".join(c[t] for c in columns) + "\n")
        from_file = tarnwick.fit(path)
        from_counts = tarnwick.fit(tarnwick.count(path).counts)
        from_strings = tarnwick.fit(*("".join(c[t] for c in columns) for t in range(3)))
        self.assertEqual(from_file.blocks, 100)
        self.assertEqual(tuple(from_file.counts), (600, 200, 90, 80, 30))
        self.assertEqual(estimates(from_file), estimates(from_counts))
        self.assertIsNotNone(from_file["tau"].se.jackknife)
        self.assertEqual(from_strings.blocks, 100)
        self.assertEqual(from_strings["tau"].se.jackknife, from_file["tau"].se.jackknife)


class SymmetryTest(unittest.TestCase):
    def test_d_and_the_exact_two_sided_binomial_p(self):
        result = tarnwick.symmetry_test([100, 50, 25, 15, 5])
        tail = sum(math.comb(40, k) for k in range(25, 41)) / 2**40
        self.assertEqual((result.m, result.nYXX, result.nXYX), (40, 25, 15))
        self.assertAlmostEqual(result.D, 0.25, places=15)
        self.assertAlmostEqual(result.p / (2 * tail), 1, places=10)

    def test_no_yxx_or_xyx_site_is_a_data_error(self):
        with self.assertRaises(tarnwick.DataError):
            tarnwick.symmetry_test([100, 50, 0, 0, 5])


MAF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "cli",
                   "data", "blocks.maf")


class CountingGenomeFiles(unittest.TestCase):
    """tests/cli/data/blocks.maf, worked out by hand in the command line's
    genome_inputs_test.cpp: the same counts, blocks and coordinates here."""

    def test_a_maf_in_blocks_of_bases_with_coordinates(self):
        result = tarnwick.count(MAF, taxa="hg,pt,gg", block_size="50bp")
        self.assertEqual(result.counts, tarnwick.ClassCounts(9, 2, 1, 2, 1))
        self.assertEqual((result.skipped.missing_species, result.skipped.paralog), (4, 3))
        self.assertEqual([(b.chrom, b.start, b.end, b.usable) for b in result.blocks],
                         [("chr1", 10, 43, 8), ("chr1", 75, 80, 5), ("chr2", 0, 4, 2)])
        self.assertTrue(result.invariant_known)

    def test_a_region_and_samples_of_each_species(self):
        with self.assertWarnsRegex(UserWarning, "has no index"):
            region = tarnwick.count(MAF, taxa="hg,pt,gg", region="chr1:15-42")
        self.assertEqual(region.counts, tarnwick.ClassCounts(3, 0, 0, 1, 0))
        with tempfile.TemporaryDirectory() as directory:
            samples = os.path.join(directory, "samples.txt")
            with open(samples, "w", encoding="ascii") as out:
                out.write("hg human\npt chimp\ngg gorilla\n")
            pooled = tarnwick.count(MAF, samples=samples)
        self.assertEqual(pooled.taxa, ("human", "chimp", "gorilla"))
        self.assertEqual(pooled.counts, tarnwick.ClassCounts(9, 2, 1, 2, 1))

    def test_mistakes_name_the_file_and_the_option(self):
        with self.assertRaisesRegex(tarnwick.DataError, "no block holds species 'xx'"):
            tarnwick.count(MAF, taxa="hg,pt,xx")
        with self.assertRaisesRegex(ValueError, "block_length, block_size"):
            tarnwick.count(MAF, block_length=5, block_size="5Mb")
        with self.assertRaisesRegex(ValueError, "block_size='5Gb'"):
            tarnwick.count(MAF, block_size="5Gb")


class Quiet(unittest.TestCase):
    def test_no_trace_line_reaches_standard_output(self):
        run = run_python("import tarnwick\n"
                         f"tarnwick.fit({COUNTS!r})\n"
                         f"tarnwick.fit([{COUNTS!r}] * 4, tau=0.01, bootstrap=20, seed=1)\n"
                         "tarnwick.count('ACGT', 'ACGA', 'ACTT')\n"
                         "print('done')\n")
        self.assertEqual((run.returncode, run.stdout), (0, "done\n"), run.stderr)


if __name__ == "__main__":
    unittest.main()


APES = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "examples", "apes.fa.gz")


class TheSummary(unittest.TestCase):
    """print(fit) and fit.summary() give the inference library's summary, the
    very lines the command line writes for the same data."""

    def command_line(self, *args):
        cli = os.environ.get("TARNWICK_CLI", "")
        if not cli:
            self.skipTest("no command line to compare with (TARNWICK_CLI)")
        import subprocess
        return subprocess.run([cli, "fit", *args], capture_output=True, text=True,
                              check=True).stdout

    def test_summary_is_the_command_lines_default_output(self):
        cases = [((APES,), {}), (("--counts", "9477,183,92,121,4"), {}),
                 (("--counts", "9477,183,92,121,4", "--theta-root", "0.004"),
                  {"theta_root": 0.004})]
        for args, options in cases:
            with self.subTest(args=args):
                data = args[0] if len(args) == 1 else [int(n) for n in args[1].split(",")]
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    result = tarnwick.fit(data, **options)
                self.assertEqual(result.summary(), self.command_line(*args))
                self.assertEqual(str(result) + "\n", result.summary())

    def test_repr_is_one_short_line(self):
        result = tarnwick.fit(COUNTS)
        shown = repr(result)
        self.assertLess(len(shown), 200)
        self.assertNotIn("\n", shown)
        self.assertIn("tau=", shown)
        self.assertIn("one-theta", shown)

    def test_a_label_heads_the_summary(self):
        result = tarnwick.fit(COUNTS)
        self.assertTrue(result.summary(label="chr1").startswith("data set chr1\ntree ((1, 2), 3)"))


class TheProfilePlot(unittest.TestCase):
    def test_the_profile_is_zero_at_the_estimate(self):
        result = tarnwick.fit(COUNTS)
        tau = result["tau"].estimate
        deviance = result.profile("tau", [0.9 * tau, tau, 1.1 * tau])
        self.assertAlmostEqual(deviance[1], 0.0, places=6)
        self.assertGreater(deviance[0], 0.0)
        self.assertGreater(deviance[2], 0.0)

    def test_plot_draws_a_png(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("matplotlib is not installed (Debian: python3-matplotlib)")
        directory = tempfile.mkdtemp(prefix="tarnwick-plot-")
        self.addCleanup(shutil.rmtree, directory)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = tarnwick.fit(APES)
        path = os.path.join(directory, "profile.png")
        figure = result.plot(path=path, points=31)
        self.assertEqual(len(figure.axes), 4)
        with open(path, "rb") as png:
            self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertGreater(os.path.getsize(path), 10000)
        for axis in figure.axes:
            labels = [t.get_text() for t in axis.get_legend().get_texts()]
            self.assertTrue(any(label.startswith("estimate") for label in labels), labels)

    def test_the_profile_plot_draws_the_cut_off_the_library_raised_for_linked_sites(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("matplotlib is not installed (Debian: python3-matplotlib)")
        from tarnwick import plotting
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = tarnwick.fit(APES.replace(".fa.gz", ".maf.gz"))
        tau = result["tau"]
        self.assertEqual(tau.trusted.method, "profile-inflated")
        cutoff, factor = plotting.trusted_cutoff(result, "tau")
        # The trusted ends lie where the profile reaches the raised cut-off.
        for deviance in result.profile("tau", [tau.trusted.lower, tau.trusted.upper]):
            self.assertAlmostEqual(deviance, cutoff, delta=1e-6 * cutoff)
        self.assertAlmostEqual(factor, 1.9081, places=4)
        plain, one = plotting.trusted_cutoff(result, "m12")  # m12's plain profile: z^2
        self.assertEqual((round(plain, 12), one), (round(1.959963984540054 ** 2, 12), 1.0))
        figure = result.plot(parameters="tau", points=31)
        axis = figure.axes[0]
        labels = [t.get_text() for t in axis.get_legend().get_texts()]
        self.assertIn("cut-off raised for linked sites (x 1.91, t on 19 df)", labels)
        heights = [line.get_ydata()[0] for line in axis.get_lines() if line.get_linestyle() == "--"]
        self.assertEqual(heights, [-cutoff / 2.0])
