"""probs and fit with rates that vary among sites (gamma_shape=,
gamma_categories=, gamma_median=, invariant=, estimate_gamma=,
estimate_invariant=): the inference library's mixture and rate fits
through the package, and the errors that name the argument."""

import math
import unittest
import warnings

import numpy

import tarnwick

TRUTH = (0.05, 0.1, 0.05, 0.05)


def mixture_counts(sites, **rates):
    p = tarnwick.probs(*TRUTH, **rates)
    return [sites * p[name] for name in tarnwick.PATTERNS]


class ProbsWithRates(unittest.TestCase):
    def test_one_category_is_the_modules_bits_and_more_categories_move_mass_to_xxx(self):
        plain = tarnwick.probs(*TRUTH)
        self.assertEqual(tarnwick.probs(*TRUTH, gamma_shape=0.3, gamma_categories=1), plain)
        gamma = tarnwick.probs(*TRUTH, gamma_shape=0.5)
        invariant = tarnwick.probs(*TRUTH, invariant=0.2)
        for p in (gamma, invariant):
            self.assertAlmostEqual(sum(p.values()), 1.0, places=14)
            self.assertGreater(p["pxxx"], plain["pxxx"])

    def test_arrays_broadcast_with_a_rate_model(self):
        taus = numpy.array([0.01, 0.05, 0.2])
        arrays = tarnwick.probs(taus, 0.1, 0.05, 0.05, gamma_shape=0.5, gamma_median=True)
        for i, tau in enumerate(taus):
            one = tarnwick.probs(float(tau), 0.1, 0.05, 0.05, gamma_shape=0.5, gamma_median=True)
            self.assertEqual(arrays["pxyz"][i], one["pxyz"])

    def test_rate_arguments_out_of_range_name_the_argument(self):
        for arguments, named in (({"gamma_shape": 0.001}, "gamma_shape"),
                                 ({"gamma_shape": 1.0, "gamma_categories": 0}, "gamma_categories"),
                                 ({"invariant": 1.0}, "invariant"),
                                 ({"gamma_categories": 8}, "gamma_categories"),
                                 ({"gamma_median": True, "invariant": 0.1}, "gamma_median"),
                                 ({"gamma_shape": "x"}, "gamma_shape")):
            with self.subTest(arguments=arguments):
                with self.assertRaises((ValueError, TypeError)) as caught:
                    tarnwick.probs(*TRUTH, **arguments)
                self.assertIn(named, str(caught.exception))


class FitWithRates(unittest.TestCase):
    def test_the_right_alpha_gives_back_the_parameters_and_the_rate_fields(self):
        counts = mixture_counts(1e12, gamma_shape=0.5)
        result = tarnwick.fit(counts, gamma_shape=0.5)
        self.assertAlmostEqual(result["tau"].estimate / TRUTH[0], 1.0, places=6)
        self.assertEqual(result.rates.gamma_shape, 0.5)
        self.assertFalse(result.rates.one_rate)
        self.assertEqual(result.rates.estimated, "none")
        shown = list(result.as_dict())
        self.assertEqual(shown[shown.index("rates") + 1:], ["identifiable", "warning"])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", tarnwick.FitWarning)
            self.assertIsNone(tarnwick.fit(counts).rates)

    def test_the_profile_is_under_the_fits_rates(self):
        counts = mixture_counts(1e6, gamma_shape=0.5)
        result = tarnwick.fit(counts, gamma_shape=0.5)
        tau = result["tau"].estimate
        deviance = result.profile("tau", [0.9 * tau, tau, 1.1 * tau])
        self.assertAlmostEqual(deviance[1], 0.0, places=6)
        self.assertGreater(min(deviance[0], deviance[2]), 1.0)
        self.assertIn("rates: gamma shape 0.5 in 4 categories", result.summary())

    def test_alpha_is_estimated_with_theta_fixed_and_tested_against_one_rate(self):
        counts = mixture_counts(1e9, gamma_shape=0.5)
        result = tarnwick.fit(counts, theta=0.05, estimate_gamma=True)
        self.assertEqual(result.rates.estimated, "gamma")
        self.assertAlmostEqual(result.rates.gamma_shape, 0.5, places=3)
        self.assertLess(result.rates.p, 1e-6)
        low, high = result.rates.gamma_shape_ci
        self.assertLess(low, 0.5)
        self.assertGreater(high, 0.5)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", tarnwick.FitWarning)
            one = tarnwick.fit(mixture_counts(1e9), theta=0.05, estimate_invariant=True)
        self.assertEqual(one.rates.invariant, 0.0)
        self.assertEqual(one.rates.p, 1.0)

    def test_refusals_give_the_reason(self):
        counts = mixture_counts(1e6, gamma_shape=0.5)
        for arguments, reason in (({"estimate_gamma": True}, "three degrees of freedom"),
                                  ({"theta": 0.05, "estimate_gamma": True,
                                    "estimate_invariant": True}, "cannot both"),
                                  ({"gamma_shape": 1.0, "estimate_gamma": True}, "gamma_shape")):
            with self.subTest(arguments=arguments):
                with self.assertRaises(ValueError) as caught:
                    tarnwick.fit(counts, **arguments)
                self.assertIn(reason, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
