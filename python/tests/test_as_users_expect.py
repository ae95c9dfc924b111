"""What a Python user expects of the package: whole numbers as ints, the
arguments named as Python spells them, every caveat of the library as a
warning, counts read by name, and each option reaching the library."""

import builtins
import math
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import tarnwick
from tarnwick import scanning

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLE = os.path.join(ROOT, "docs", "examples", "scan_example.maf.gz")
DATA = os.path.join(ROOT, "tests", "inference", "data")
CALLS = os.path.join(DATA, "calls.vcf")
SAMPLES = os.path.join(DATA, "calls_samples.tsv")
COUNTS = (56867, 1113, 584, 655, 11)


def values(result, name):
    column = result[name]
    return list(column.tolist() if hasattr(column, "tolist") else column)


class WholeNumbersAreIntegers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = tarnwick.scan(EXAMPLE, window=100000)

    def test_the_scans_coordinates_flags_and_counts_are_ints(self):
        for name in ("start", "end", "short", "sites", "skipped", "nXXX", "nXYZ"):
            with self.subTest(name=name):
                self.assertTrue(all(type(v) is int for v in values(self.rows, name)))
                if hasattr(self.rows[name], "dtype"):
                    self.assertEqual(self.rows[name].dtype.name, "int64")
        self.assertEqual(values(self.rows, "end")[:2], [100000, 200000])
        self.assertTrue(all(type(v) is float for v in values(self.rows, "tau")))

    def test_a_column_with_a_missing_value_stays_real(self):
        self.assertEqual(scanning._whole([1.0, math.nan]), [1.0, math.nan])
        self.assertEqual(scanning._whole([1.0, 2.0]), [1, 2])

    def test_the_library_says_which_columns_are_whole(self):
        kinds = scanning.column_kinds()
        self.assertEqual([kinds[n] for n in ("chrom", "start", "short", "nXXY", "tau", "t12_weak")],
                         ["text", "whole", "whole", "whole", "real", "whole"])
        self.assertEqual(list(kinds)[:3], ["chrom", "start", "end"])


class ScanInYearsAndIndividuals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plain = tarnwick.scan(EXAMPLE, window=100000)
        cls.rate = 1.25e-8
        cls.years = tarnwick.scan(EXAMPLE, window=100000, mutation_rate=cls.rate,
                                  generation_time=25)
        cls.generations = tarnwick.scan(EXAMPLE, window=100000, mutation_rate=cls.rate)

    def test_the_unit_columns_are_the_windows_own_times_their_factor(self):
        size = 1 / (4 * self.rate)
        for rows, unit, time in ((self.years, "_years", 25 / self.rate),
                                 (self.generations, "_generations", 1 / self.rate)):
            cases = (("tau" + unit, "tau", time), ("t12" + unit, "t12", time),
                     ("ne", "theta", size), ("ne_root", "theta_root", size))
            for column, own, factor in cases:
                for end in ("", "_lower", "_upper"):
                    with self.subTest(column=column + end):
                        got = values(rows, column + end)
                        expected = [v * factor for v in values(self.plain, own + end)]
                        self.assertEqual(len(got), len(expected))
                        for g, e in zip(got, expected):
                            if math.isnan(e):
                                self.assertTrue(math.isnan(g))
                            else:
                                self.assertAlmostEqual(g, e, delta=1e-12 * abs(e))
            ages = values(rows, "root_age" + unit)
            for a, t, t12 in zip(ages, values(self.plain, "tau"), values(self.plain, "t12")):
                self.assertAlmostEqual(a, (t + t12) * time, delta=1e-12 * abs(a))
            self.assertTrue(all(math.isnan(v) for v in values(rows, "root_age" + unit + "_lower")))

    def test_without_a_mutation_rate_the_scan_has_no_unit_column(self):
        plain = list(self.plain.keys()) if not hasattr(self.plain, "columns") \
            else list(self.plain.columns)
        years = list(self.years.keys()) if not hasattr(self.years, "columns") \
            else list(self.years.columns)
        self.assertEqual(years[:len(plain)], plain)
        self.assertNotIn("ne", plain)
        for name in plain:
            with self.subTest(name=name):
                a, b = values(self.plain, name), values(self.years, name)
                self.assertEqual([str(v) for v in a], [str(v) for v in b])

    def test_generation_time_needs_a_mutation_rate(self):
        with self.assertRaisesRegex(ValueError, "generation_time= needs mutation_rate="):
            tarnwick.scan(EXAMPLE, window=100000, generation_time=25)
        with self.assertRaisesRegex(ValueError, "mutation_rate"):
            tarnwick.scan(EXAMPLE, window=100000, mutation_rate=0)


class MessagesSpellTheArgumentsAsPythonDoes(unittest.TestCase):
    def test_the_librarys_refusals_name_the_keyword(self):
        cases = [
            ("window='20 kb': not a length",
             lambda: tarnwick.scan(EXAMPLE, window="20 kb")),
            ("region='chr1:5-1'",
             lambda: tarnwick.scan(EXAMPLE, window="20kb", region="chr1:5-1")),
            ("block_size='1 kb'", lambda: tarnwick.count(EXAMPLE, block_size="1 kb")),
            ("region='chr1:5-1'", lambda: tarnwick.count(EXAMPLE, region="chr1:5-1")),
        ]
        for expected, call in cases:
            with self.subTest(expected=expected):
                with self.assertRaises(ValueError) as raised:
                    call()
                self.assertIn(expected, str(raised.exception))
                self.assertNotIn("--", str(raised.exception))


class CaveatsAreWarnings(unittest.TestCase):
    def test_few_blocks_warn_that_the_jackknife_is_unsteady(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = tarnwick.fit(EXAMPLE, block_size="100kb")
        texts = [str(w.message) for w in caught if issubclass(w.category, tarnwick.FitWarning)]
        self.assertEqual(len(texts), 1)
        self.assertIn("only 6 blocks feed the jackknife", texts[0])
        self.assertIn("block_size='1Mb'", texts[0])
        self.assertIn("only 6 blocks", result.warning)

    def test_twenty_blocks_are_steady(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            tarnwick.fit(EXAMPLE, block_size="30kb")
        self.assertFalse([w for w in caught if "jackknife" in str(w.message)])


class CountsReadByName(unittest.TestCase):
    def test_class_counts_are_a_mapping_and_a_sequence(self):
        counts = tarnwick.ClassCounts(*COUNTS)
        self.assertEqual(dict(counts), dict(zip(tarnwick.counting.CLASSES, COUNTS)))
        self.assertEqual(counts["nXXY"], 1113)
        self.assertEqual(counts[1], 1113)
        self.assertEqual(list(counts), list(COUNTS))
        with self.assertRaisesRegex(KeyError, "nXXZ"):
            counts["nXXZ"]

    def test_a_count_has_its_usable_sites(self):
        counted = tarnwick.count("ACGTACGTTA", "ACGTACGTTG", "ACGAACGT-A")
        self.assertEqual(counted.usable, 9)
        self.assertEqual(counted.as_dict()["usable"], counted.usable)

    def test_the_symmetry_test_keeps_counts_that_are_not_whole(self):
        result = tarnwick.symmetry_test([1000, 20, 6424.06, 6435.43, 3])
        self.assertEqual((result.nYXX, result.nXYX), (6424.06, 6435.43))
        self.assertEqual(tarnwick.symmetry_test(list(COUNTS)).nYXX, 584)


class Plots(unittest.TestCase):
    def test_a_fits_plot_takes_the_path_first(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = tarnwick.fit(list(COUNTS))
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "profiles.png")
            result.plot(path, parameters="tau", points=11)
            self.assertGreater(os.path.getsize(path), 1000)

    def test_without_matplotlib_the_plots_say_what_to_install(self):
        real_import = builtins.__import__

        def without_matplotlib(name, *args, **kwargs):
            if name.startswith("matplotlib"):
                raise ModuleNotFoundError(f"No module named '{name}'")
            return real_import(name, *args, **kwargs)

        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = tarnwick.fit(list(COUNTS))
        rows = {"chrom": [], "start": [], "end": []}
        builtins.__import__ = without_matplotlib
        try:
            for caller, draw in (("plot_scan", lambda: tarnwick.plot_scan(rows)),
                                 ("Fit.plot", lambda: result.plot())):
                with self.subTest(caller=caller):
                    with self.assertRaisesRegex(ImportError, caller + " needs matplotlib.*Debian"):
                        draw()
        finally:
            builtins.__import__ = real_import


def library_has_htslib():
    try:
        tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"))
    except tarnwick.DataError as failure:
        return "htslib" not in str(failure)
    return True


class OptionsReachTheLibrary(unittest.TestCase):
    @unittest.skipUnless(library_has_htslib(), "the library was built without htslib")
    def test_a_scan_keeps_filtered_records_when_asked(self):
        with tempfile.TemporaryDirectory() as directory:
            bed = os.path.join(directory, "callable.bed")
            with open(bed, "w", encoding="ascii") as out:
                out.write("chr1\t0\t30\n")
            common = dict(window=30, samples=SAMPLES, taxa="A,B,C", callable=bed,
                          region="chr1:1-30")
            kept = tarnwick.scan(CALLS, keep_filtered=True, **common)
            dropped = tarnwick.scan(CALLS, **common)
        self.assertAlmostEqual(sum(values(kept, "nXXY")) - sum(values(dropped, "nXXY")), 1.0,
                               places=9)

    def test_median_rates_reach_the_fit(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            mean = tarnwick.fit(list(COUNTS), gamma_shape=0.5)
            median = tarnwick.fit(list(COUNTS), gamma_shape=0.5, gamma_median=True)
        self.assertFalse(mean.rates.gamma_median)
        self.assertTrue(median.rates.gamma_median)
        self.assertNotEqual(mean["tau"].estimate, median["tau"].estimate)


class ResultsInYearsAndIndividuals(unittest.TestCase):
    def test_times_and_sizes_convert_with_their_intervals(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            plain = tarnwick.fit(list(COUNTS), theta_inner=0.01)
            result = tarnwick.fit(list(COUNTS), theta_inner=0.01, mutation_rate=1.25e-8,
                                  generation_time=25)
        units = result.units
        years, size = 25 / 1.25e-8, 1 / (4 * 1.25e-8)
        self.assertEqual(units.time_unit, "years")
        tau = plain["tau"]
        self.assertAlmostEqual(units.tau[0], tau.estimate * years, delta=1e-6 * units.tau[0])
        self.assertAlmostEqual(units.tau[1], tau.trusted.lower * years, delta=1e-6 * units.tau[0])
        self.assertAlmostEqual(units.ne_inner[0], 0.01 * size)
        self.assertAlmostEqual(units.root_age[0], (tau.estimate + plain["t12"].estimate) * years,
                               delta=1e-6 * units.root_age[0])
        self.assertIn("in years (mutation rate 1.25e-08", result.summary())
        self.assertIn("units", result.as_dict())

    def test_without_a_generation_time_times_are_in_generations(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            result = tarnwick.fit(list(COUNTS), mutation_rate=1e-8)
        self.assertEqual(result.units.time_unit, "generations")
        self.assertIsNone(result.units.ne_inner[0])
        with self.assertRaisesRegex(ValueError, "mutation_rate="):
            tarnwick.fit(list(COUNTS), mutation_rate=0)
        with self.assertRaisesRegex(ValueError, "generation_time= needs mutation_rate="):
            tarnwick.fit(list(COUNTS), generation_time=25)


class ProgressOfAScan(unittest.TestCase):
    def stderr_of(self, argument):
        code = ("import tarnwick\n"
                f"tarnwick.scan({EXAMPLE!r}, window='20kb'{argument})\n")
        run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                             env=dict(os.environ, PYTHONPATH=os.path.dirname(HERE)),
                             timeout=120, check=True)
        return run.stderr

    def test_the_librarys_progress_line_when_asked_and_none_into_a_file(self):
        self.assertIn("30 windows", self.stderr_of(", progress=True"))
        self.assertEqual(self.stderr_of(""), "")
        self.assertEqual(self.stderr_of(", progress=False"), "")

    def test_progress_must_be_a_flag(self):
        with self.assertRaisesRegex(TypeError, "progress"):
            tarnwick.scan(EXAMPLE, window="20kb", progress="yes")


_INTERRUPTED_CHILD = """
import sys
import tarnwick
counts = [[9000 + b, 320, 100 + b % 3, 104, 4] for b in range(50)]
print("started", flush=True)
try:
    {call}
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
import warnings
warnings.simplefilter("ignore")
print("after", tarnwick.fit(counts, bootstrap=10, seed=1).replicates, flush=True)
"""


class InterruptsStopTheCall(unittest.TestCase):
    def interrupt(self, call):
        child = subprocess.Popen([sys.executable, "-c", _INTERRUPTED_CHILD.format(call=call)],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=dict(os.environ, PYTHONPATH=os.path.dirname(HERE)))
        try:
            self.assertEqual(child.stdout.readline().strip(), "started")
            time.sleep(1.0)
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=60)
        finally:
            child.kill()
            child.wait()
        self.assertEqual(out.split(), ["interrupted", "after", "10"], err)

    @unittest.skipIf(os.name == "nt", "SIGINT is a POSIX signal")
    def test_ctrl_c_stops_a_long_bootstrap(self):
        self.interrupt("tarnwick.fit(counts, bootstrap=10**8, seed=1)")

    @unittest.skipIf(os.name == "nt", "SIGINT is a POSIX signal")
    def test_ctrl_c_stops_a_long_scan(self):
        self.interrupt(f"tarnwick.scan({EXAMPLE!r}, window=300, threads=1)")


if __name__ == "__main__":
    unittest.main()
