"""count() and fit() on variant calls through the inference library: the
fixture of the reader's tests (tests/inference/data/calls.vcf), its totals
summed from the expectations worked out there, the options by their Python
names, the warning of a region read without an index, and the errors."""

import os
import tempfile
import unittest
import warnings

import tarnwick

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "tests", "inference", "data")
CALLS = os.path.join(DATA, "calls.vcf")
SAMPLES = os.path.join(DATA, "calls_samples.tsv")

# The usable records chr1:2, chr1:5, chr1:12, chr1:20, chr1:25, chr2:3 and
# chr2:8, their classes summed.
WHOLE = (4 / 24 + 1 + 1 + 4 / 12, 6 / 24 + 2 / 8 + 16 / 24, 2 / 24 + 2 / 8 + 1 + 8 / 12,
         12 / 24 + 2 / 8 + 8 / 24, 2 / 8)


def library_has_htslib():
    try:
        tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"))
    except tarnwick.DataError as failure:
        return "htslib" not in str(failure)
    return True


@unittest.skipUnless(library_has_htslib(), "the library was built without htslib")
class VariantCalls(unittest.TestCase):
    def assert_counts(self, counts, expected):
        for got, want in zip(counts, expected):
            self.assertAlmostEqual(got, want, places=12)

    def test_counts_are_the_expected_classes_of_the_called_alleles(self):
        result = tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"))
        self.assert_counts(result.counts, WHOLE)
        self.assertEqual(result.taxa, ("A", "B", "C"))
        skipped = result.skipped
        self.assertEqual((skipped.indel, skipped.symbolic, skipped.filtered,
                          skipped.no_called_allele), (1, 1, 1, 1))
        self.assertTrue(result.invariant_known)  # the no-ALT record chr1:12

    def test_keep_filtered_and_callable_regions(self):
        kept = tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), keep_filtered=True)
        self.assertAlmostEqual(kept.counts.nXXY, WHOLE[1] + 1, places=12)
        with tempfile.NamedTemporaryFile("w", suffix=".bed", delete=False) as bed:
            bed.write("chr1\t0\t30\nchr2\t0\t5\n")
        try:
            result = tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"),
                                    callable=bed.name)
        finally:
            os.remove(bed.name)
        # 25 absent positions in the regions; chr2:8 outside them.
        self.assertAlmostEqual(result.counts.nXXX, WHOLE[0] + 25 - 4 / 12, places=12)
        self.assertEqual(result.skipped.not_callable, 1)

    def test_reading_filters_reach_the_library(self):
        with tempfile.NamedTemporaryFile("w", suffix=".bed", delete=False) as bed:
            bed.write("chr2\t0\t50\n")  # masks chr2:3 and chr2:8
        with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False) as sheet:
            sheet.write(open(SAMPLES, encoding="utf-8").read() + "zz\tC\n")
        try:
            masked = tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), mask=bed.name)
            self.assertEqual(masked.skipped.not_callable, 2)
            with self.assertRaisesRegex(tarnwick.DataError, "force-samples"):
                tarnwick.count(CALLS, samples=sheet.name, taxa=("A", "B", "C"))
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                tarnwick.count(CALLS, samples=sheet.name, taxa=("A", "B", "C"),
                               force_samples=True)
            self.assertIn("zz", str(caught[0].message))
            with self.assertRaisesRegex(ValueError, "no read depth"):
                tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), min_depth=3)
            with self.assertRaisesRegex(ValueError, "soft_mask= applies to alignments"):
                tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), soft_mask=True)
            with self.assertRaisesRegex(TypeError, "min_gq"):
                tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), min_gq="high")
        finally:
            os.remove(bed.name)
            os.remove(sheet.name)

    def test_a_region_of_a_file_without_index_warns(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"),
                                    region="chr1:5-15")
        self.assert_counts(result.counts, (1, 2 / 8, 2 / 8, 2 / 8, 2 / 8))
        self.assertEqual(len(caught), 1)
        self.assertIn("no index", str(caught[0].message))
        self.assertIn(CALLS, str(caught[0].message))

    def test_mistakes_name_the_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False) as samples:
            samples.write("a1\tA\nb1\tB\nzz\tC\nc1\tC\n")
        try:
            with self.assertRaisesRegex(tarnwick.DataError, "'zz'.*calls.vcf"):
                tarnwick.count(CALLS, samples=samples.name, taxa=("A", "B", "C"))
        finally:
            os.remove(samples.name)
        with self.assertRaisesRegex(ValueError, "chrZ"):
            tarnwick.count(CALLS, samples=SAMPLES, taxa=("A", "B", "C"), region="chrZ:1-5")


if __name__ == "__main__":
    unittest.main()
