"""scan and plot_scan on the bundled two-chromosome example: the library's
rows as columns, the planted regions found, the plot drawn to a PNG."""

import math
import os
import tempfile
import unittest
import warnings

import tarnwick
from tarnwick import scanning

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "docs", "examples", "scan_example.maf.gz")


def column(result, name):
    values = result[name]
    return list(values.tolist() if hasattr(values, "tolist") else values)


class ScanOfTheExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result = tarnwick.scan(EXAMPLE, window="20kb", sub_blocks=10, threads=2)

    def test_rows_start_with_bed_columns_and_cover_both_chromosomes(self):
        names = list(self.result.keys()) if isinstance(self.result, dict) else list(
            self.result.columns)
        self.assertEqual(names[:3], ["chrom", "start", "end"])
        self.assertEqual(sorted(set(column(self.result, "chrom"))), ["chr1", "chr2"])
        self.assertEqual(len(column(self.result, "start")), 30)
        self.assertTrue(all(e - s == 20000 for s, e in zip(column(self.result, "start"),
                                                           column(self.result, "end"))))

    def test_the_planted_regions_are_the_outliers(self):
        chrom, start = column(self.result, "chrom"), column(self.result, "start")
        tau_q, d_q = column(self.result, "tau_q"), column(self.result, "D_q")
        tau = [(c, s) for c, s, q in zip(chrom, start, tau_q) if q < 0.05]
        d = [(c, s) for c, s, q in zip(chrom, start, d_q) if q < 0.05]
        self.assertEqual(tau, [("chr1", 120000), ("chr1", 140000), ("chr2", 160000),
                               ("chr2", 180000)])
        self.assertEqual(d, [("chr2", 160000), ("chr2", 180000)])

    def test_the_genome_wide_fit_comes_along(self):
        genome = (self.result.attrs["genome"] if hasattr(self.result, "attrs")
                  else self.result.genome)
        self.assertEqual(genome["chrom"], "genome")
        self.assertEqual(genome["sites"], 600000.0)
        self.assertTrue(math.isnan(genome["start"]))

    def test_without_pandas_the_columns_are_numpy_arrays(self):
        saved = scanning.pandas
        scanning.pandas = None
        try:
            result = tarnwick.scan(EXAMPLE, window=100000)
        finally:
            scanning.pandas = saved
        self.assertIsInstance(result, tarnwick.ScanColumns)
        self.assertEqual(result["tau"].dtype.kind, "f")
        self.assertEqual(result["chrom"].tolist(), ["chr1"] * 3 + ["chr2"] * 3)

    def test_the_plot_is_drawn_to_a_png(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "scan.png")
            tarnwick.plot_scan(self.result, path)
            with open(path, "rb") as image:
                head = image.read(8)
            self.assertEqual(head, b"\x89PNG\r\n\x1a\n")
            self.assertGreater(os.path.getsize(path), 10000)

    def test_a_scan_without_windows_is_refused_before_any_figure(self):
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            self.skipTest("matplotlib is not installed (Debian: python3-matplotlib)")
        empty = scanning.ScanColumns({name: [] for name in ("chrom", "start", "end", "tau")})
        with self.assertRaisesRegex(ValueError, "result has no windows"):
            tarnwick.plot_scan(empty)

    def test_the_plot_has_a_column_per_chromosome_titled_with_the_taxa(self):
        try:
            import matplotlib
        except ImportError:
            self.skipTest("matplotlib is not installed (Debian: python3-matplotlib)")
        matplotlib.use("Agg")
        result = tarnwick.scan(EXAMPLE, window="20kb", taxa=["human", "chimp", "gorilla"])
        figure = tarnwick.plot_scan(result, fields=("tau", "ils"))
        self.assertEqual(len(figure.axes), 4)
        self.assertEqual(figure._suptitle.get_text(), "((human, chimp), gorilla)")
        self.assertEqual(figure.axes[0].get_xlim(), (0.0, 0.3))
        # No window has an ILS probability: the panel says why instead of drawing zeros.
        texts = [t.get_text() for t in figure.axes[2].texts]
        self.assertTrue(any(t.startswith("NA in every window") for t in texts), texts)
        self.assertEqual(tarnwick.scanning._segments([0, 10, 30], [10, 20, 40]), [0, 1, None, 2])


class ScanArguments(unittest.TestCase):
    def test_bad_arguments_name_themselves(self):
        with self.assertRaisesRegex(ValueError, "window"):
            tarnwick.scan(EXAMPLE)
        with self.assertRaisesRegex(ValueError, "sub_blocks"):
            tarnwick.scan(EXAMPLE, window="20kb", sub_blocks=1)
        with self.assertRaisesRegex(TypeError, "threads"):
            tarnwick.scan(EXAMPLE, window="20kb", threads=2.5)
        with self.assertRaisesRegex(ValueError, "step"):
            tarnwick.scan(EXAMPLE, window="20kb", step="40kb")
        with self.assertRaises(OSError):
            tarnwick.scan(os.path.join(tempfile.gettempdir(), "absent.maf"), window="20kb")


class ScanWithAFixedParameter(unittest.TestCase):
    def test_the_fixed_value_is_every_windows_and_the_genomes(self):
        fixed = tarnwick.scan(EXAMPLE, window="100kb", theta=0.02, threads=2)
        genome = fixed.attrs["genome"] if hasattr(fixed, "attrs") else fixed.genome
        self.assertEqual(column(fixed, "theta"), [0.02] * 6)
        self.assertEqual(column(fixed, "theta_root"), [0.02] * 6)
        self.assertEqual(genome["theta"], 0.02)
        self.assertTrue(all(math.isnan(v) for v in column(fixed, "theta_lower")))
        self.assertTrue(all(math.isfinite(v) for v in column(fixed, "ils")))
        # With two thetas the theta_root columns hold thetaRoot.
        rooted = tarnwick.scan(EXAMPLE, window="100kb", theta_root=0.015, threads=2)
        self.assertEqual(column(rooted, "theta_root"), [0.015] * 6)

    def test_a_bad_value_is_refused_by_its_name(self):
        for arguments, named in (({"theta": -1}, "not theta=-1"),
                                 ({"theta_root": 0}, "not theta_root=0"),
                                 ({"theta_inner": math.inf}, "not theta_inner=inf"),
                                 ({"t12": -0.5}, "not t12=-0.5")):
            with self.subTest(**arguments):
                with self.assertRaises(ValueError) as caught:
                    tarnwick.scan(EXAMPLE, window="100kb", **arguments)
                self.assertIn(named, str(caught.exception))
        with self.assertRaisesRegex(ValueError, "not theta and tau"):
            tarnwick.scan(EXAMPLE, window="100kb", theta=0.01, tau=0.01)


if __name__ == "__main__":
    unittest.main()


class ScanByLoci(unittest.TestCase):
    def test_each_window_is_fitted_from_its_loci(self):
        with warnings.catch_warnings():
            # The region of an unindexed file is read through, with a warning.
            warnings.simplefilter("ignore")
            loci = tarnwick.scan(EXAMPLE, window="100kb", region="chr1:1-200000",
                                 likelihood="loci", threads=2)
            sites = tarnwick.scan(EXAMPLE, window="100kb", region="chr1:1-200000", threads=2)
        self.assertEqual(column(loci, "sites"), column(sites, "sites"))
        self.assertEqual(column(loci, "D"), column(sites, "D"))
        self.assertEqual(set(column(loci, "interval")), {"loci"})
        self.assertTrue(all(math.isfinite(v) for v in column(loci, "theta")))
        self.assertTrue(all(math.isnan(v) for v in column(loci, "loglik_12")))
        self.assertTrue(all("rootings" in n for n in column(loci, "notes")))

    def test_loci_options_need_the_loci_and_a_known_likelihood(self):
        with self.assertRaisesRegex(ValueError, "locus_length"):
            tarnwick.scan(EXAMPLE, window="100kb", locus_length="1kb")
        with self.assertRaisesRegex(ValueError, "likelihood"):
            tarnwick.scan(EXAMPLE, window="100kb", likelihood="genes")
