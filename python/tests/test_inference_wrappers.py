"""count, fit and symmetry_test as wrappers of the inference library: what
they pass to its entries, how they read its results and failures, and the
errors they raise themselves. The entries are replaced here by stand-ins
that record their arguments and write results laid out as the inference
header documents them, so these tests hold whatever the counter and the
fitter compute; their results are checked in inference_results.py."""

import contextlib
import ctypes
import os
import tempfile
import unittest
import warnings

import numpy

import tarnwick
from helpers import entries_replaced, report

NAN = float("nan")
ONE_THETA, FIXED_THETA, FIX_THETA_ROOT, FIX_THETA_INNER, FIX_T12, FIX_TAU = range(6)


def fit_result(mode, free):
    """A result array as tarnwick_fit writes it: parameters tau, t12,
    thetaRoot, thetaInner, m12 at indices 0-4; free the estimated ones."""
    r = [NAN] * 128
    for j in range(5):
        r[0 + j] = [0.002, 0.006, 0.004, 0.005, 0.008][j]  # estimates
        r[5 + j] = 1.0 if j in free else 0.0
        r[10 + j] = 1.0 if j in (1, 2, 3) else 0.0  # weak
        r[15 + j] = 1.0 if j == 3 else 0.0  # at a boundary
        if j in free:
            r[20 + j], r[25 + j] = 100.0 + j, 200.0 + j  # Wald, jackknife; no bootstrap
            r[35 + j], r[40 + j] = 300.0 + j, 400.0 + j
            r[45 + j], r[50 + j] = 500.0 + j, 600.0 + j
            r[55 + j], r[60 + j] = 700.0 + j, 800.0 + j
    for i in free:
        for j in free:
            r[75 + 5 * i + j] = 1.0 if i == j else (10 * i + j) / 100
    r[100:116] = [-123.5, 0.25, 0.0, 1000.0, 10.0, 12.5, 0.0002, 0.1, 0.3, 1.5, 7.0, 99.0,
                  0.0, 0.9, float(mode), 0.0]
    r[116:121] = [600.0, 200.0, 90.0, 80.0, 30.0]
    return r


class Recorder:
    """A stand-in's record of the arguments of its last call."""

    def __init__(self):
        self.calls = []


def fit_stand_in(recorder, result=None, status=0, message=""):
    def body(block_count, counts, mode, fixed, bootstrap, seed, level, trace, out, status_p,
             message_p, size_p):
        blocks = block_count[0]
        recorder.calls.append({
            "blocks": blocks, "counts": [counts[i] for i in range(5 * blocks)], "mode": mode[0],
            "fixed": fixed[0], "bootstrap": bootstrap[0], "seed": seed[0], "level": level[0],
            "trace": trace[0]})
        values = result if result is not None else fit_result(mode[0], (0, 1, 2, 4))
        for i, value in enumerate(values):
            out[i] = value
        report(status_p, message_p, size_p, status, message)
    return body


@contextlib.contextmanager
def stand_in_fit(result=None, status=0, message=""):
    recorder = Recorder()
    with entries_replaced(tarnwick_fit=fit_stand_in(recorder, result, status, message)):
        yield recorder


class FitReadsTheResultAsTheHeaderLaysItOut(unittest.TestCase):
    def test_one_theta_parameters_lead_with_tau_and_m12_and_theta_is_the_root_theta(self):
        with stand_in_fit():
            result = tarnwick.fit([600, 200, 90, 80, 30])
        self.assertEqual(list(result.parameters), ["tau", "m12", "t12", "theta"])
        self.assertEqual([p.estimate for p in result.parameters.values()],
                         [0.002, 0.008, 0.006, 0.004])
        theta = result["theta"]
        self.assertEqual((theta.name, theta.free, theta.weak, theta.boundary),
                         ("theta", True, True, False))
        self.assertEqual(theta.se, tarnwick.StandardErrors(wald=102.0, jackknife=202.0,
                                                           bootstrap=None))
        self.assertEqual(theta.ci, tarnwick.Intervals(wald=(302.0, 402.0), jackknife=(502.0, 602.0),
                                                      profile=(702.0, 802.0),
                                                      bootstrap=(None, None)))
        self.assertEqual(result["m12"].se.wald, 104.0)

    def test_the_other_modes_name_both_thetas_and_a_fixed_parameter_is_not_free(self):
        free = (0, 2, 3, 4)  # t12 fixed
        with stand_in_fit(fit_result(FIX_T12, free)):
            result = tarnwick.fit([600, 200, 90, 80, 30], t12=0.006)
        self.assertEqual(result.mode, "fixed-t12")
        self.assertEqual(list(result.parameters), ["tau", "m12", "t12", "thetaRoot", "thetaInner"])
        t12, inner = result["t12"], result["thetaInner"]
        self.assertEqual((t12.estimate, t12.free, t12.se.wald, t12.ci.profile),
                         (0.006, False, None, (None, None)))
        self.assertEqual((inner.estimate, inner.boundary, inner.se.jackknife), (0.005, True, 203.0))
        self.assertEqual(result.correlation.names, ("tau", "m12", "thetaRoot", "thetaInner"))
        self.assertEqual(result.correlation.matrix[2], (0.2, 0.24, 1.0, 0.23))

    def test_a_fixed_theta_is_the_one_theta_of_both_populations(self):
        with stand_in_fit(fit_result(FIXED_THETA, (0, 1, 4))):
            result = tarnwick.fit([600, 200, 90, 80, 30], theta=0.004)
        self.assertEqual(result.mode, "fixed-theta")
        self.assertEqual(list(result.parameters), ["tau", "m12", "t12", "theta"])
        self.assertEqual((result["theta"].estimate, result["theta"].free), (0.004, False))
        self.assertEqual(result.correlation.names, ("tau", "m12", "t12"))

    def test_the_correlation_matrix_follows_the_free_parameters_in_the_results_order(self):
        with stand_in_fit():
            result = tarnwick.fit([600, 200, 90, 80, 30])
        self.assertEqual(result.correlation.names, ("tau", "m12", "t12", "theta"))
        # Library indices in that order: tau 0, m12 4, t12 1, thetaRoot 2.
        self.assertEqual(result.correlation.matrix, (
            (1.0, 0.04, 0.01, 0.02),
            (0.40, 1.0, 0.41, 0.42),
            (0.10, 0.14, 1.0, 0.12),
            (0.20, 0.24, 0.21, 1.0)))

    def test_scalar_fields_flags_and_counts(self):
        with stand_in_fit():
            result = tarnwick.fit([600, 200, 90, 80, 30])
        self.assertEqual(result.counts, tarnwick.ClassCounts(600, 200, 90, 80, 30))
        self.assertEqual(
            (result.loglik, result.deviance, result.df, result.sites, result.blocks,
             result.level, result.iterations, result.evaluations, result.replicates),
            (-123.5, 0.25, 0, 1000, 10, 0.9, 7, 99, 0))
        self.assertEqual(result.tau0, tarnwick.Tau0Test(statistic=12.5, p=0.0002, p_adjusted=None))
        self.assertEqual(result.symmetry, tarnwick.Symmetry(D=0.1, p=0.3, z=1.5))
        self.assertEqual((result.mode, result.identifiable, result.warning),
                         ("one-theta", True, ""))
        self.assertTrue(all(type(v) is int for v in result.counts))

    def test_counts_that_are_not_whole_come_back_as_they_are(self):
        values = fit_result(ONE_THETA, (0, 1, 2, 4))
        values[116:121] = [972446.81, 11733.0, 7827.85, 7827.85, 164.43]
        values[103] = 1000000.0
        with stand_in_fit(values):
            result = tarnwick.fit([1, 2, 3, 4, 5])
        self.assertEqual(tuple(result.counts), (972446.81, 11733, 7827.85, 7827.85, 164.43))
        self.assertEqual((type(result.counts.nXXY), type(result.sites)), (int, int))

    def test_a_caveat_is_the_warning_field_and_a_fit_warning(self):
        values = fit_result(ONE_THETA, (0, 1, 2, 4))
        values[112] = 1.0  # not identifiable here
        with stand_in_fit(values, message="thetaInner is not identifiable where ..."):
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                result = tarnwick.fit([600, 200, 90, 80, 30])
        self.assertFalse(result.identifiable)
        self.assertEqual(result.warning, "theta_inner is not identifiable where ...")
        self.assertEqual([(w.category, str(w.message)) for w in caught],
                         [(tarnwick.FitWarning, result.warning)])

    def test_as_dict_has_the_json_names_and_nesting(self):
        with stand_in_fit():
            shown = tarnwick.fit([600, 200, 90, 80, 30]).as_dict()
        self.assertEqual(list(shown), [
            "counts", "mode", "parameters", "correlation", "loglik", "deviance", "df", "sites",
            "blocks", "level", "tau0", "symmetry", "gof", "inflation", "rooting", "iterations",
            "evaluations", "replicates", "identifiable", "warning"])
        self.assertEqual(list(shown["counts"]), ["nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"])
        tau = shown["parameters"][0]
        self.assertEqual(list(tau), ["name", "estimate", "free", "weak", "boundary", "se", "ci",
                                     "trusted"])
        self.assertEqual(list(tau["se"]), ["wald", "jackknife", "bootstrap"])
        self.assertEqual(tau["ci"], {"wald": [300.0, 400.0], "jackknife": [500.0, 600.0],
                                     "profile": [700.0, 800.0], "bootstrap": [None, None]})
        self.assertEqual(list(shown["correlation"]), ["names", "matrix"])
        self.assertEqual(shown["tau0"], {"statistic": 12.5, "p": 0.0002, "p_adjusted": None})
        self.assertEqual(shown["symmetry"], {"D": 0.1, "p": 0.3, "z": 1.5})


class FitPassesItsArguments(unittest.TestCase):
    def passed(self, *data, **keywords):
        with stand_in_fit() as recorder:
            tarnwick.fit(*data, **keywords)
        return recorder.calls[-1]

    def test_defaults(self):
        call = self.passed([600, 200, 90, 80, 30])
        self.assertEqual(call, {"blocks": 1, "counts": [600.0, 200.0, 90.0, 80.0, 30.0],
                                "mode": ONE_THETA, "fixed": 0.0, "bootstrap": 0, "seed": 0.0,
                                "level": 0.95, "trace": 0})

    def test_the_fixing_argument_chooses_the_mode_and_gives_the_value(self):
        for keyword, mode in (("theta", FIXED_THETA), ("theta_root", FIX_THETA_ROOT),
                              ("theta_inner", FIX_THETA_INNER), ("t12", FIX_T12),
                              ("tau", FIX_TAU)):
            with self.subTest(keyword=keyword):
                call = self.passed([600, 200, 90, 80, 30], **{keyword: 0.0125})
                self.assertEqual((call["mode"], call["fixed"]), (mode, 0.0125))

    def test_bootstrap_seed_level_and_trace(self):
        call = self.passed([600, 200, 90, 80, 30], bootstrap=1000, seed=2**53, level=0.9,
                           trace=True)
        self.assertEqual((call["bootstrap"], call["seed"], call["level"], call["trace"]),
                         (1000, 2.0**53, 0.9, 1))

    def test_a_bootstrap_needs_a_seed_and_none_needs_none(self):
        with self.assertRaisesRegex(ValueError, "^bootstrap needs a seed"):
            self.passed([600, 200, 90, 80, 30], bootstrap=10)
        call = self.passed([600, 200, 90, 80, 30], bootstrap=0)
        self.assertEqual((call["bootstrap"], call["seed"]), (0, 0.0))

    def test_rows_of_counts_are_blocks_one_after_another(self):
        rows = [[1, 2, 3, 4, 5], [6, 7, 8, 9, 10], [11, 12, 13, 14, 15]]
        flat = [float(x) for row in rows for x in row]
        for kind, data in (("lists", rows), ("tuples", tuple(map(tuple, rows))),
                           ("array", numpy.array(rows)),
                           ("float array", numpy.array(rows, dtype=float).T.copy().T),
                           ("class counts", [tarnwick.ClassCounts(*row) for row in rows])):
            with self.subTest(kind=kind):
                call = self.passed(data)
                self.assertEqual((call["blocks"], call["counts"]), (3, flat))

    def test_expected_counts_need_not_be_whole(self):
        call = self.passed([972446.81, 11733.054, 7827.8514, 7827.8514, 164.43319])
        self.assertEqual(call["counts"], [972446.81, 11733.054, 7827.8514, 7827.8514, 164.43319])

    def test_a_count_gives_its_blocks_or_else_its_totals(self):
        blocks = tuple(tarnwick.Block(tarnwick.ClassCounts(*row), tarnwick.Skipped(0, 0, 0))
                       for row in ([1, 2, 3, 4, 5], [6, 7, 8, 9, 10]))
        totals = tarnwick.ClassCounts(7, 9, 11, 13, 15)
        with_blocks = tarnwick.Count(("a", "b", "c"), totals, tarnwick.Skipped(0, 0, 0), blocks)
        call = self.passed(with_blocks)
        self.assertEqual((call["blocks"], call["counts"][5:]), (2, [6.0, 7.0, 8.0, 9.0, 10.0]))
        without = tarnwick.Count(("a", "b", "c"), totals, tarnwick.Skipped(0, 0, 0), None)
        call = self.passed(without)
        self.assertEqual((call["blocks"], call["counts"]), (1, [7.0, 9.0, 11.0, 13.0, 15.0]))


class FitRefusesBadArguments(unittest.TestCase):
    COUNTS = [600, 200, 90, 80, 30]
    CASES = [
        # (data, keywords, exception, words the message must hold)
        ((COUNTS,), {"theta": 0.004, "tau": 0.002}, ValueError,
         "fit fixes at most one parameter, not theta and tau"),
        ((COUNTS,), {"theta_root": "0.004"}, TypeError, "theta_root must be a real number"),
        ((COUNTS,), {"bootstrap": -1}, ValueError, "bootstrap must be a whole number from 0"),
        ((COUNTS,), {"bootstrap": True}, TypeError, "bootstrap must be an integer, not bool"),
        ((COUNTS,), {"seed": 2**53 + 1}, ValueError,
         "seed must be a whole number from 0 to 9007199254740992"),
        ((COUNTS,), {"level": "high"}, TypeError, "level must be a real number"),
        ((COUNTS,), {"trace": None}, TypeError, "trace must be True or False"),
        (([1, 2, 3, 4],), {}, ValueError, "counts must be five numbers (nXXX, nXXY, nYXX"),
        (([1, 2, 3, 4, -5],), {}, ValueError, "counts[4] = -5.0 is not a count"),
        (([1, 2, float("inf"), 4, 5],), {}, ValueError, "counts[2] = inf is not a count"),
        (([1, 2, NAN, 4, 5],), {}, ValueError, "counts[2] = nan is not a count"),
        (([1, 2, "3", 4, 5],), {}, TypeError, "counts[2] must be a real number"),
        (([[1, 2, 3, 4, 5], [1, 2, 3, 4]],), {}, ValueError, "counts[1] has 4 numbers, not five"),
        (([[1, 2, 3, 4, 5], [1, 2, 3, 4, -0.5]],), {}, ValueError, "counts[1][4] = -0.5"),
        ((numpy.array([[1, 2, 3, 4, 5], [1, 2, -3, 4, 5]]),), {}, ValueError,
         "counts[1][2] = -3.0 is not a count"),
        ((numpy.ones((2, 4)),), {}, ValueError, "not an array of shape (2, 4)"),
        (([[1, 2, 3, 4, 5], 6],), {}, TypeError, "not a mixture"),
        ((42,), {}, TypeError, "counts must be five numbers or rows of five, not int"),
        ((COUNTS,), {"block_length": 100}, ValueError, "block_length applies to an alignment"),
        ((COUNTS,), {"loci": True}, ValueError, "loci applies to an alignment"),
        ((COUNTS, COUNTS), {}, TypeError, "not 2 arguments"),
    ]

    def test_each_bad_argument_is_named_before_the_library_is_called(self):
        with stand_in_fit() as recorder:
            for data, keywords, exception, words in self.CASES:
                with self.subTest(data=data, keywords=keywords):
                    with self.assertRaises(exception) as raised:
                        tarnwick.fit(*data, **keywords)
                    self.assertIn(words, str(raised.exception))
        self.assertEqual(recorder.calls, [])


class FailuresOfTheLibraryRaise(unittest.TestCase):
    CASES = [
        # (status, exception)
        (1, ValueError),
        (2, tarnwick.DataError),
        (3, tarnwick.NoEstimate),
        (4, OSError),
    ]

    def test_each_status_raises_its_exception_with_the_message_in_python_names(self):
        for status, exception in self.CASES:
            with self.subTest(status=status):
                with stand_in_fit(status=status, message="thetaRoot = -1 is refused"):
                    with self.assertRaises(exception) as raised:
                        tarnwick.fit([600, 200, 90, 80, 30])
                self.assertEqual(str(raised.exception), "theta_root = -1 is refused")
        self.assertTrue(issubclass(tarnwick.DataError, ValueError))
        self.assertTrue(issubclass(tarnwick.NoEstimate, ValueError))


def write_blocks(blocks, capacity, counts, skipped, block_count, status_p, message_p, size_p):
    """Writes `blocks` blocks as the counter does, block b holding counts
    b + 1 .. b + 5 and skipped b, 2b, 3b; asks for room first when the
    capacity is short."""
    block_count[0] = blocks
    if capacity[0] < blocks:
        report(status_p, message_p, size_p, 5, "too small")
        return
    for b in range(blocks):
        for k in range(5):
            counts[5 * b + k] = b + k + 1
        for r in range(3):
            skipped[3 * b + r] = b * (r + 1)
    report(status_p, message_p, size_p, 0, "")


def count_sequences_stand_in(recorder, blocks):
    def body(sequences, block_length, capacity, counts, skipped, block_count, status_p,
             message_p, size_p):
        recorder.calls.append({"sequences": [sequences[i] for i in range(3)],
                               "block_length": block_length[0], "capacity": capacity[0]})
        write_blocks(blocks, capacity, counts, skipped, block_count, status_p, message_p, size_p)
    return body


def count_genome_stand_in(recorder, blocks, names=b"human\tchimp\tgorilla"):
    """tarnwick_count_genome writing `blocks` blocks as write_blocks does
    (ten skip reasons, the last seven 0), block b on chr1 at [10 b, 10 b + 10)."""
    def body(path, taxa, samples, region, callable_, keep_filtered, min_depth, min_gq, mask,
             force_samples, mode, length, capacity,
             counts, skipped, extent, chromosome, chromosomes, chromosomes_size, block_count,
             names_p, names_size, invariant_known, status_p, message_p, size_p):
        recorder.calls.append({"path": path[0], "taxa": taxa[0], "mode": mode[0],
                               "length": length[0], "samples": samples[0], "region": region[0],
                               "callable": callable_[0], "keep_filtered": keep_filtered[0]})
        block_count[0] = blocks
        if capacity[0] < blocks:
            report(status_p, message_p, size_p, 5, "too small")
            return
        for b in range(blocks):
            for k in range(5):
                counts[5 * b + k] = b + k + 1
            for r in range(10):
                skipped[10 * b + r] = b * (r + 1) if r < 3 else 0
            extent[2 * b], extent[2 * b + 1] = 10 * b, 10 * b + 10
            chromosome[b] = 0
        ctypes.memmove(chromosomes, b"chr1\0", 5)
        data = names[: names_size[0] - 1] + b"\0"
        ctypes.memmove(names_p, data, len(data))
        invariant_known[0] = 1
        report(status_p, message_p, size_p, 0, "")
    return body


def symmetry_stand_in(calls, values=(0.25, 0.01, 2.5, 0.1, 40.0, 25.0, 15.0, 0.0124)):
    def body(block_count, counts, out, status_p, message_p, size_p):
        calls.append((block_count[0], [counts[i] for i in range(5 * block_count[0])]))
        for i, value in enumerate(values):
            out[i] = value
        report(status_p, message_p, size_p, 0, "")
    return body


class CountPassesItsArgumentsAndReadsTheBlocks(unittest.TestCase):
    def setUp(self):
        handle, self.path = tempfile.mkstemp(suffix=".fa")
        os.close(handle)
        self.addCleanup(os.remove, self.path)

    def test_three_strings_are_passed_as_ascii_and_one_block_gives_no_blocks(self):
        recorder = Recorder()
        with entries_replaced(tarnwick_count_sequences=count_sequences_stand_in(recorder, 1)):
            result = tarnwick.count("ACGT", b"acgu", "AC\u00e9T")
        self.assertEqual(recorder.calls[-1]["sequences"], [b"ACGT", b"acgu", b"AC\x7fT"])
        self.assertEqual(recorder.calls[-1]["block_length"], 0)
        self.assertEqual(result, tarnwick.Count(("1", "2", "3"), tarnwick.ClassCounts(1, 2, 3, 4, 5),
                                                tarnwick.Skipped(0, 0, 0), None))

    def test_blocks_are_read_one_after_another_and_summed(self):
        recorder = Recorder()
        with entries_replaced(tarnwick_count_sequences=count_sequences_stand_in(recorder, 3)):
            result = tarnwick.count("AAAAAA", "AAAAAA", "AAAAAA", taxa="x,y,z", block_length=2)
        self.assertEqual(recorder.calls[-1]["block_length"], 2)
        self.assertEqual(result.taxa, ("x", "y", "z"))
        self.assertEqual([tuple(b.counts) for b in result.blocks],
                         [(1, 2, 3, 4, 5), (2, 3, 4, 5, 6), (3, 4, 5, 6, 7)])
        self.assertEqual(result.blocks[2].skipped, tarnwick.Skipped(2, 4, 6))
        self.assertEqual(result.counts, tarnwick.ClassCounts(6, 9, 12, 15, 18))
        self.assertEqual(result.skipped, tarnwick.Skipped(3, 6, 9))
        self.assertEqual(result.as_dict()["blocks"][0],
                         {"usable": 15,
                          "counts": {"nXXX": 1, "nXXY": 2, "nYXX": 3, "nXYX": 4, "nXYZ": 5},
                          "skipped": {"gap": 0, "ambiguous": 0, "other": 0, "missingSpecies": 0,
                                      "paralog": 0, "indel": 0, "symbolic": 0, "filtered": 0,
                                      "noCalledAllele": 0, "notCallable": 0}})

    def test_more_blocks_than_room_are_counted_again_with_room_for_all(self):
        recorder = Recorder()
        with entries_replaced(tarnwick_count_genome=count_genome_stand_in(recorder, 300)):
            result = tarnwick.count(self.path, loci=True)
        self.assertEqual(len(result.blocks), 300)
        self.assertEqual(len(recorder.calls), 2)
        self.assertEqual((result.blocks[3].chrom, result.blocks[3].start, result.blocks[3].end),
                         ("chr1", 30, 40))

    def test_a_file_gets_its_path_the_chosen_taxa_and_the_block_choice(self):
        cases = [
            ({}, b"", 0, b""),
            ({"taxa": ["chimp", "human", "gorilla"]}, b"chimp,human,gorilla", 0, b""),
            ({"taxa": "a,b,c", "block_length": 500}, b"a,b,c", 2, b"500"),
            ({"loci": True}, b"", 1, b""),
            ({"block_size": "5Mb"}, b"", 3, b"5Mb"),
            ({"block_size": 250}, b"", 3, b"250"),
        ]
        for keywords, taxa, mode, length in cases:
            with self.subTest(keywords=keywords):
                recorder = Recorder()
                with entries_replaced(tarnwick_count_genome=count_genome_stand_in(recorder, 1)):
                    result = tarnwick.count(self.path, **keywords)
                self.assertEqual(recorder.calls[-1], {
                    "path": os.fsencode(self.path), "taxa": taxa, "mode": mode,
                    "length": length, "samples": b"", "region": b"", "callable": b"",
                    "keep_filtered": 0})
                self.assertEqual(result.taxa, ("human", "chimp", "gorilla"))

    def test_the_genome_options_reach_the_library(self):
        recorder = Recorder()
        with entries_replaced(tarnwick_count_genome=count_genome_stand_in(recorder, 1)):
            tarnwick.count(self.path, samples="s.txt", region="chr1:1-100",
                           callable="c.bed", keep_filtered=True)
        self.assertEqual(
            {k: recorder.calls[-1][k] for k in ("samples", "region", "callable", "keep_filtered")},
            {"samples": b"s.txt", "region": b"chr1:1-100", "callable": b"c.bed",
             "keep_filtered": 1})

    def test_fit_of_an_alignment_asks_for_the_jackknifes_default_blocks(self):
        recorder = Recorder()
        with entries_replaced(tarnwick_count_genome=count_genome_stand_in(recorder, 4)):
            with stand_in_fit() as fitted:
                tarnwick.fit(self.path)
                tarnwick.fit(self.path, block_length=7)
        self.assertEqual([(c["mode"], c["length"]) for c in recorder.calls],
                         [(4, b""), (2, b"7")])
        self.assertEqual(fitted.calls[0]["blocks"], 4)

    def test_fit_of_three_strings_asks_for_the_jackknifes_default_blocks(self):
        recorder = Recorder()
        sequence = "AC GT\n" * 50  # 200 columns
        with entries_replaced(tarnwick_count_sequences=count_sequences_stand_in(recorder, 1),
                              tarnwick_symmetry_test=symmetry_stand_in([])):
            with stand_in_fit():
                tarnwick.fit(sequence, sequence, sequence)
                tarnwick.symmetry_test("A" * 250, "A" * 250, "A" * 250)
                tarnwick.fit("A" * 50, "A" * 50, "A" * 50)
        self.assertEqual([c["block_length"] for c in recorder.calls], [-2, -2, -2])


class CountRefusesBadArguments(unittest.TestCase):
    CASES = [
        # (data, keywords, exception, words)
        (("ACGT", "ACGT", 7), {}, TypeError, "sequence 3 must be a str of bases, not int"),
        (("ACGT", "AC\0T", "ACGT"), {}, ValueError, "sequence 2 holds a NUL character at 2"),
        (("A", "A", "A"), {"taxa": ("a", "b")}, ValueError, "taxa must name exactly three"),
        (("A", "A", "A"), {"taxa": "a,b,a"}, ValueError, "three different taxa"),
        (("A", "A", "A"), {"taxa": 3}, TypeError, "taxa must be three names"),
        (("A", "A", "A"), {"block_length": 0}, ValueError, "block_length must be a whole number from 1"),
        (("A", "A", "A"), {"block_length": 2.5}, TypeError, "block_length must be an integer"),
        (("A", "A", "A"), {"loci": True}, ValueError, "loci=True applies to a multi-locus file"),
        (("/nonexistent/x.fa",), {}, FileNotFoundError, "/nonexistent/x.fa"),
        (("x.fa",), {"block_length": 5, "loci": True}, ValueError, "not both"),
        ((["ACGT"],), {}, TypeError, "an alignment must be a path"),
        (("A", "A"), {}, TypeError, "one alignment path or three sequences, not 2"),
    ]

    def test_each_bad_argument_is_named(self):
        for data, keywords, exception, words in self.CASES:
            with self.subTest(data=data, keywords=keywords):
                with self.assertRaises(exception) as raised:
                    tarnwick.count(*data, **keywords)
                self.assertIn(words, str(raised.exception))

    def test_a_taxon_name_with_a_comma_is_refused(self):
        with self.assertRaises(ValueError) as raised:
            tarnwick.count("A", "A", "A", taxa=["a,b", "c", "d"])
        self.assertIn("'a,b' holds a comma", str(raised.exception))


class SymmetryTestReadsItsResult(unittest.TestCase):
    def test_fields_and_passed_counts(self):
        calls = []
        with entries_replaced(tarnwick_symmetry_test=symmetry_stand_in(calls)):
            result = tarnwick.symmetry_test([[1, 2, 13, 8, 0], [0, 1, 12, 7, 1]])
        self.assertEqual(calls, [(2, [1.0, 2.0, 13.0, 8.0, 0.0, 0.0, 1.0, 12.0, 7.0, 1.0])])
        self.assertEqual(result, tarnwick.SymmetryTest(D=0.25, p=0.01, z=2.5, se_jackknife=0.1,
                                                       m=40, nYXX=25, nXYX=15, p_jackknife=0.0124))
        self.assertIsInstance(result, tarnwick.Symmetry)

    def test_no_yxx_or_xyx_site_is_a_data_error(self):
        def body(block_count, counts, out, status_p, message_p, size_p):
            report(status_p, message_p, size_p, 2, "no site of class yxx or xyx")

        with entries_replaced(tarnwick_symmetry_test=body):
            with self.assertRaises(tarnwick.DataError):
                tarnwick.symmetry_test([5, 5, 0, 0, 0])


if __name__ == "__main__":
    unittest.main()
