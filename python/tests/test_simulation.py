"""simulate as its users meet it: the codes of the C runtime's rand after
srand(seed), the same kind of value back as was given, and errors that name
the argument."""

import ctypes
import unittest
import warnings

import numpy

import tarnwick
from helpers import direct_codes, golden_records

CASES = [
    # (seed, branch, codes)
    (7, 0.5, [1, 2, 3, 4] * 50),
    (12345, 3.0, [4, 4, 1, 2, 3, 3, 2]),
    (1, 0.0, [2, 1, 4, 3]),
    (4294967295, 0.25, [3] * 40),
    (0, 1.0, [1, 3] * 30),
]

_libc = ctypes.CDLL(None)
_libc.srand.argtypes = [ctypes.c_uint]


class SeededCodesAreThoseOfRandAfterSrand(unittest.TestCase):
    def test_a_seed_gives_the_codes_of_the_direct_c_call_after_srand(self):
        for seed, branch, codes in CASES:
            with self.subTest(seed=seed, branch=branch):
                self.assertEqual(tarnwick.simulate(codes, branch, seed=seed),
                                 direct_codes(seed, branch, codes))

    def test_the_golden_table_codes_come_back_for_their_seeds(self):
        for record in golden_records():
            if record[0] != "sim" or not set(record[3]) <= {1, 2, 3, 4}:
                continue
            _, seed, branch, ancestral, simulated = record
            with self.subTest(seed=seed, branch=branch):
                self.assertEqual(tarnwick.simulate(ancestral, branch, seed=seed), simulated)

    def test_one_seed_gives_one_sequence_and_another_seed_another(self):
        codes = [1, 2, 3, 4] * 100
        first = tarnwick.simulate(codes, 1.0, seed=11)
        tarnwick.simulate(codes, 1.0, seed=99)  # moves the generator on
        self.assertEqual(tarnwick.simulate(codes, 1.0, seed=11), first)
        self.assertNotEqual(tarnwick.simulate(codes, 1.0, seed=12), first)

    def test_without_a_seed_the_generator_goes_on_from_where_the_runtime_left_it(self):
        codes = [2, 4] * 60
        _libc.srand(31337)
        self.assertEqual(tarnwick.simulate(codes, 0.7), direct_codes(31337, 0.7, codes))


class TheSameKindComesBack(unittest.TestCase):
    CODES = [1, 2, 3, 4, 4, 3, 2, 1] * 8

    def reference(self):
        return tarnwick.simulate(self.CODES, 2.0, seed=5)

    def test_a_string_of_bases_gives_a_string_in_upper_case(self):
        text = "".join("ACGT"[c - 1] for c in self.CODES)
        expected = "".join("ACGT"[c - 1] for c in self.reference())
        self.assertEqual(tarnwick.simulate(text, 2.0, seed=5), expected)
        self.assertEqual(tarnwick.simulate(text.lower(), 2.0, seed=5), expected)
        self.assertEqual(tarnwick.simulate(text.encode(), 2.0, seed=5), expected.encode())

    def test_integer_arrays_give_arrays_of_their_shape_and_dtype(self):
        for dtype in (numpy.int8, numpy.uint16, numpy.intc, numpy.int64):
            with self.subTest(dtype=dtype):
                array = numpy.array(self.CODES, dtype=dtype).reshape(8, 8)
                result = tarnwick.simulate(array, 2.0, seed=5)
                self.assertIsInstance(result, numpy.ndarray)
                self.assertEqual((result.dtype, result.shape), (numpy.dtype(dtype), (8, 8)))
                self.assertEqual(result.reshape(-1).tolist(), self.reference())

    def test_other_iterables_give_lists_and_the_input_is_left_as_it_was(self):
        kept = list(self.CODES)
        array = numpy.array(self.CODES)
        self.assertEqual(tarnwick.simulate(tuple(kept), 2.0, seed=5), self.reference())
        self.assertEqual(tarnwick.simulate(iter(kept), 2.0, seed=5), self.reference())
        tarnwick.simulate(kept, 2.0, seed=5)
        tarnwick.simulate(array, 2.0, seed=5)
        self.assertEqual(kept, self.CODES)
        self.assertEqual(array.tolist(), self.CODES)
        self.assertEqual(tarnwick.simulate(range(1, 5), 0), [1, 2, 3, 4])
        self.assertEqual(tarnwick.simulate([], 1.0), [])
        self.assertEqual(tarnwick.simulate("", 1.0), "")

    def test_codes_of_numpy_integers_in_a_list_are_codes(self):
        self.assertEqual(tarnwick.simulate([numpy.int64(c) for c in self.CODES], 2.0, seed=5),
                         self.reference())


class ShortBranches(unittest.TestCase):
    def test_a_branch_the_draw_cannot_resolve_gets_a_warning_naming_it(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            tarnwick.simulate([1, 2], 1e-6, seed=1)
        self.assertEqual([w.category for w in caught], [tarnwick.DrawResolutionWarning])
        self.assertIn("branch = 1e-06", str(caught[0].message))

    def test_ordinary_branches_get_none(self):
        for branch in (0.0, 0.5, 3.0):
            with warnings.catch_warnings():
                warnings.simplefilter("error")
                tarnwick.simulate([1, 2], branch, seed=1)

    def test_draw_resolution_grows_as_the_branch_shortens(self):
        self.assertLess(tarnwick.draw_resolution(0.5), 0.01)
        self.assertGreater(tarnwick.draw_resolution(1e-6), 10)
        self.assertEqual(tarnwick.draw_resolution(0.0), 0.0)


class BadArgumentsNameTheArgument(unittest.TestCase):
    CASES = [
        # (arguments, keywords, exception, words the message must hold)
        ((5, 0.5), {}, TypeError, "seq must be a sequence of codes"),
        (([1, 2.0, 3], 0.5), {}, TypeError, "seq[1] must be an integer code 1 to 4, not float"),
        (([1, True], 0.5), {}, TypeError, "seq[1] must be an integer code 1 to 4, not bool"),
        (([1, 2, 0], 0.5), {}, ValueError, "seq[2] must be a code from 1 to 4, not 0"),
        (([5], 0.5), {}, ValueError, "seq[0] must be a code from 1 to 4, not 5"),
        (([1, 300], 0.5), {}, ValueError, "seq[1] must be a code from 1 to 4, not 300"),
        (([1, 2**40], 0.5), {}, ValueError, "seq[1] must be a code from 1 to 4"),
        (([1, -1], 0.5), {}, ValueError, "seq[1] must be a code from 1 to 4, not -1"),
        (("ACGN", 0.5), {}, ValueError, "seq[3] = 'N' is not one of the bases A, C, G, T"),
        (("AC\u00e9", 0.5), {}, ValueError, "seq[2] = '\u00e9' is not one of the bases"),
        ((numpy.array([1.0, 2.0]), 0.5), {}, TypeError, "seq must hold integer codes"),
        ((numpy.array([True]), 0.5), {}, TypeError, "seq must hold integer codes"),
        ((numpy.array([[1, 2, 3], [4, 2**33 + 1, 1]]), 0.5), {}, ValueError,
         "seq[1, 1] must be a code from 1 to 4"),
        (([1, 2], -0.5), {}, ValueError, "branch must not be negative, not -0.5"),
        (([1, 2], float("nan")), {}, ValueError, "branch must be finite, not NaN"),
        (([1, 2], float("inf")), {}, ValueError, "branch must be finite, not inf"),
        (([1, 2], "1"), {}, TypeError, "branch must be a real number"),
        (([1, 2], 0.5), {"seed": -1}, ValueError,
         "seed must be a whole number from 0 to 4294967295, not -1"),
        (([1, 2], 0.5), {"seed": 2**32}, ValueError, "seed must be a whole number from 0 to 4294967295"),
        (([1, 2], 0.5), {"seed": 1.5}, TypeError, "seed must be an integer, not float"),
        (([1, 2], 0.5), {"seed": True}, TypeError, "seed must be an integer, not bool"),
    ]

    def test_each_bad_argument_is_named(self):
        for arguments, keywords, exception, words in self.CASES:
            with self.subTest(arguments=arguments, keywords=keywords):
                with self.assertRaises(exception) as raised:
                    tarnwick.simulate(*arguments, **keywords)
                self.assertIn(words, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
