"""probs as its users meet it: the module's own bits for one parameter set
or many, numbers, plain sequences and NumPy arrays broadcast together, and
errors that name the argument and its element."""

import unittest

import numpy

import tarnwick
from helpers import PARAMETER_SETS, direct_probabilities, golden_records, hex_bits, run_python


class ResultsAreTheModulesOwnBits(unittest.TestCase):
    def test_one_parameter_set_gives_the_bits_of_the_direct_c_call(self):
        for parameters in PARAMETER_SETS:
            with self.subTest(parameters=parameters):
                result = tarnwick.probs(*parameters)
                self.assertEqual(list(result), list(tarnwick.PATTERNS))
                self.assertTrue(all(type(v) is float for v in result.values()))
                self.assertEqual(hex_bits(result.values()), direct_probabilities(parameters))

    def test_the_golden_table_is_reproduced_or_refused_as_outside_the_region(self):
        inside = 0
        for record in golden_records():
            if record[0] != "probs":
                continue
            _, parameters, expected = record
            with self.subTest(parameters=parameters):
                try:
                    result = tarnwick.probs(*parameters)
                except ValueError as error:
                    self.assertIn(tarnwick.region(), str(error))
                    continue
                inside += 1
                self.assertEqual(hex_bits(result.values()), hex_bits(expected))
        self.assertGreater(inside, 0, "every golden parameter set was refused")

    def test_many_sets_in_one_call_give_the_bits_of_one_call_each(self):
        columns = list(zip(*PARAMETER_SETS))
        for kind, convert in (("list", list), ("tuple", tuple), ("array", numpy.array)):
            with self.subTest(kind=kind):
                result = tarnwick.probs(*map(convert, columns))
                for i, parameters in enumerate(PARAMETER_SETS):
                    self.assertEqual(hex_bits(result[name][i] for name in tarnwick.PATTERNS),
                                     direct_probabilities(parameters))


class ShapesOfTheResult(unittest.TestCase):
    def test_numbers_and_one_element_sequences_stand_for_every_set_of_a_list(self):
        result = tarnwick.probs(0.3, [0.1, 0.5, 2], [numpy.float32(0.5)], 0.2)
        self.assertEqual(set(map(type, result.values())), {list})
        for i, t12 in enumerate([0.1, 0.5, 2.0]):
            one = tarnwick.probs(0.3, t12, 0.5, 0.2)
            self.assertEqual([result[name][i] for name in tarnwick.PATTERNS], list(one.values()))

    def test_arrays_broadcast_together_and_give_arrays_of_the_broadcast_shape(self):
        tau = numpy.array([[0.3], [0.05]])
        t12 = numpy.array([0.1, 0.5, 2.0])
        result = tarnwick.probs(tau, t12, 0.5, [0.2, 0.3, 0.4])
        for name in tarnwick.PATTERNS:
            self.assertIsInstance(result[name], numpy.ndarray)
            self.assertEqual(result[name].shape, (2, 3))
            self.assertEqual(result[name].dtype, numpy.float64)
        for i in range(2):
            for j in range(3):
                one = tarnwick.probs(tau[i, 0], t12[j], 0.5, [0.2, 0.3, 0.4][j])
                self.assertEqual([result[n][i, j] for n in tarnwick.PATTERNS], list(one.values()))

    def test_integer_arrays_and_zero_dimensional_arrays_are_accepted(self):
        result = tarnwick.probs(numpy.array(0), numpy.int64(1), numpy.array(1), 1)
        self.assertEqual(result["pxxx"].shape, ())
        self.assertEqual(float(result["pxxx"]), tarnwick.probs(0.0, 1.0, 1.0, 1.0)["pxxx"])

    def test_empty_sequences_give_empty_results(self):
        self.assertEqual(tarnwick.probs([], 0.1, 0.5, 0.2)["pxxy"], [])
        self.assertEqual(tarnwick.probs(numpy.array([]), 0.1, 0.5, 0.2)["pxxy"].shape, (0,))

    def test_plain_sequences_work_without_numpy(self):
        run = run_python(
            "import tarnwick\n"
            "print(tarnwick.probs(0.3, [0.1, 0.5], 0.5, 0.2)['pxxx'])\n"
            "print(tarnwick.probs(0.3, 0.1, 0.5, 0.2)['pxxx'])\n", block_numpy=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        listed = tarnwick.probs(0.3, [0.1, 0.5], 0.5, 0.2)["pxxx"]
        single = tarnwick.probs(0.3, 0.1, 0.5, 0.2)["pxxx"]
        self.assertEqual(run.stdout.splitlines(), [repr(listed), repr(single)])


class BadArgumentsNameTheArgument(unittest.TestCase):
    CASES = [
        # (arguments, exception, words the message must hold)
        (("0.3", 0.1, 0.5, 0.2), TypeError, "tau must be a real number, not str"),
        ((0.3, None, 0.5, 0.2), TypeError, "t12 must be a real number"),
        ((True, 0.1, 0.5, 0.2), TypeError, "tau must be a real number, not bool"),
        ((0.3, 0.1, 1j, 0.2), TypeError, "theta_root must be a real number"),
        ((0.3, [0.1, "x"], 0.5, 0.2), TypeError, "t12[1] must be a real number"),
        ((0.3, [[0.1]], 0.5, 0.2), TypeError, "t12[0] must be a real number"),
        ((0.3, [0.1, True], 0.5, 0.2), TypeError, "t12[1] must be a real number, not bool"),
        ((0.3, 0.1, [0.5, 10**400], 0.2), ValueError, "theta_root[1] = 1000"),
        ((numpy.array([True]), 0.1, 0.5, 0.2), TypeError, "tau must hold real numbers, not bool"),
        ((0.3, 0.1, numpy.array(["a"]), 0.2), TypeError, "theta_root must hold real numbers"),
        ((0.3, 10**400, 0.5, 0.2), ValueError, "t12 = 1000"),
        ((0.3, [0.1, 0.2], [0.5, 0.6, 0.7], 0.2), ValueError,
         "sequences of different lengths: t12 2, theta_root 3"),
        ((numpy.zeros(2), numpy.zeros(3), 0.5, 0.2), ValueError,
         "the shapes of tau (2,), t12 (3,), theta_root (), theta_inner () cannot be broadcast"),
        # Outside the accurate region: the parameter, its element of its own
        # shape, its value and the region.
        ((-0.1, 0.1, 0.5, 0.2), ValueError, "tau = -0.1 is outside the region"),
        ((0.3, 0.1, 0.0, 0.2), ValueError, "theta_root = 0.0 is outside the region"),
        ((0.3, 0.1, 0.5, float("nan")), ValueError, "theta_inner = nan is outside the region"),
        ((0.3, float("inf"), 0.5, 0.2), ValueError, "t12 = inf is outside the region"),
        ((0.3, [0.1, 0.2, -1], 0.5, 0.2), ValueError, "t12[2] = -1.0 is outside the region"),
        ((0.3, 0.1, [-2], [0.2, 0.3]), ValueError, "theta_root[0] = -2.0 is outside"),
        ((numpy.ones((2, 1)), numpy.array([0.1, 0.2, 0.3]), 0.5, numpy.array([0.2, 0.3, -0.4])),
         ValueError, "theta_inner[2] = -0.4 is outside the region"),
        ((numpy.array([[0.3], [-0.3]]), numpy.zeros(3), 0.5, 0.2),
         ValueError, "tau[1, 0] = -0.3 is outside the region"),
        ((0.3, 0.1, 0.5, numpy.float64(-1)), ValueError, "theta_inner = -1.0 is outside"),
    ]

    def test_each_bad_argument_is_named(self):
        for arguments, exception, words in self.CASES:
            with self.subTest(arguments=arguments):
                with self.assertRaises(exception) as raised:
                    tarnwick.probs(*arguments)
                self.assertIn(words, str(raised.exception))

    def test_a_parameter_outside_the_region_is_told_the_region_in_python_names(self):
        with self.assertRaises(ValueError) as raised:
            tarnwick.probs(0.3, 0.1, 0.5, -0.2)
        self.assertTrue(str(raised.exception).endswith(tarnwick.region()))
        self.assertIn("theta_inner", tarnwick.region())
        self.assertNotIn("thetaInner", tarnwick.region())

    def test_trace_must_be_a_flag(self):
        with self.assertRaises(TypeError):
            tarnwick.probs(0.3, 0.1, 0.5, 0.2, trace="yes")


if __name__ == "__main__":
    unittest.main()
