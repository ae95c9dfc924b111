"""fit(..., likelihood="loci"): the full likelihood of loci through the
package, rows of counts one per locus, and the errors that name the
argument."""

import unittest

import numpy

import tarnwick


def loci_counts(loci=30, sites=300):
    """Each locus's counts drawn at a depth of its own, so that the spread
    over loci carries theta."""
    generator = numpy.random.default_rng(4)
    rows = []
    for _ in range(loci):
        depth = 0.004 + generator.exponential(0.005)
        p = tarnwick.probs(0.003, depth, 1e-4, 1e-4)
        rows.append(generator.multinomial(
            sites, [p[name] for name in tarnwick.PATTERNS]).astype(float).tolist())
    return rows


class FitOfLoci(unittest.TestCase):
    def test_the_fit_says_which_likelihood_and_how_many_loci(self):
        fit = tarnwick.fit(loci_counts(), likelihood="loci", threads=2)
        self.assertEqual(fit.likelihood, "loci")
        self.assertEqual(fit.loci, 30)
        self.assertIn("full likelihood of 30 loci", fit.summary())
        self.assertGreater(fit["theta"].estimate, 1e-6)

    def test_two_thetas_are_both_free(self):
        fit = tarnwick.fit(loci_counts(6, 5000), likelihood="loci", two_thetas=True, threads=2)
        self.assertEqual(fit.mode, "two-thetas")
        self.assertTrue(fit["thetaRoot"].free and fit["thetaInner"].free)

    def test_the_site_pattern_fit_is_the_default(self):
        counts = numpy.array(loci_counts(5, 50)).sum(axis=0).tolist()
        self.assertEqual(tarnwick.fit(counts).likelihood, "sites")

    def test_arguments_are_named_in_errors(self):
        counts = loci_counts(5, 50)
        with self.assertRaisesRegex(ValueError, "likelihood"):
            tarnwick.fit(counts, likelihood="genes")
        with self.assertRaisesRegex(ValueError, "gamma_shape"):
            tarnwick.fit(counts, likelihood="loci", gamma_shape=0.5)
        with self.assertRaisesRegex(ValueError, "two_thetas"):
            tarnwick.fit(counts[0], two_thetas=True)
        with self.assertRaisesRegex(ValueError, "one sequence per species"):
            tarnwick.fit([[n + 0.5 for n in row] for row in counts], likelihood="loci")


if __name__ == "__main__":
    unittest.main()
