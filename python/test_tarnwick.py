"""The ctypes wrapper as its users meet it: the module's own bits, the C
runtime's draws, clear errors for bad arguments, and the documented search
for the module.

Run by CTest with TARNWICK_LIBRARY naming the built module and
TARNWICK_DIRECT_CALL naming a small C program that calls the module
directly, whose results these are compared with.
"""

import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import tarnwick

DIRECT_CALL = os.environ.get("TARNWICK_DIRECT_CALL", "")

# Parameter sets (tau, t12, theta_root, theta_inner) across the model's range:
# a typical tree, no inner branch, a long inner branch that leaves case II
# nothing, a very short tree whose pxyz rounds below zero, and a deep split
# where every probability has reached its limit.
PARAMETER_SETS = [
    (0.3, 0.1, 0.5, 0.2),
    (0.0, 0.0, 0.9, 0.4),
    (20.0, 0.5, 0.7, 1.0),
    (0.0, 0.0, 1e-9, 1e-9),
    (0.01, 50.0, 2.0, 3.0),
    (1.25, 0.003, 1e6, 1e-3),
]


def direct_call(*arguments):
    """The named result lines of the C reference program, as a dict."""
    run = subprocess.run(
        [DIRECT_CALL, *map(str, arguments)], capture_output=True, text=True, check=True
    )
    named = {}
    for line in run.stdout.splitlines():
        name, _, value = line.partition(" ")
        if name in tarnwick.PATTERNS or name == "codes":
            named[name] = value
    return named


def run_python(code, directory, environment_variable=None):
    """Runs code in a fresh interpreter with directory first on its path and
    TARNWICK_LIBRARY set to environment_variable, or unset when None."""
    environment = {k: v for k, v in os.environ.items() if k != tarnwick.ENVIRONMENT_VARIABLE}
    if environment_variable is not None:
        environment[tarnwick.ENVIRONMENT_VARIABLE] = environment_variable
    environment["PYTHONPATH"] = directory
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=environment, cwd=directory
    )


class ResultsAreTheModulesOwnBits(unittest.TestCase):
    def setUp(self):
        self.assertTrue(DIRECT_CALL, "TARNWICK_DIRECT_CALL must name the C reference program")

    def test_probs_gives_the_bits_of_the_direct_c_call(self):
        for parameters in PARAMETER_SETS:
            with self.subTest(parameters=parameters):
                expected = direct_call("probs", *map(float.hex, parameters))
                result = tarnwick.probs(*parameters)
                self.assertEqual(list(result), list(tarnwick.PATTERNS))
                self.assertEqual({k: float.hex(v) for k, v in result.items()},
                                 {k: float.hex(float.fromhex(v)) for k, v in expected.items()})

    def test_simulate_gives_the_codes_of_the_direct_c_call_from_the_same_seed(self):
        srand = ctypes.CDLL(None).srand
        srand.argtypes = [ctypes.c_uint]
        cases = [
            (7, 0.5, [1, 2, 3, 4] * 50),
            (12345, 3.0, [4, 4, 1, 2, 3, 3, 2]),
            (1, 0.0, [2, 1, 4, 3]),
            (99, 1e-6, [3]),
        ]
        for seed, branch, codes in cases:
            with self.subTest(seed=seed, branch=branch):
                expected = direct_call("simulate", seed, float.hex(branch), *codes)["codes"]
                srand(seed)
                result = tarnwick.simulate(codes, branch)
                self.assertEqual(result, [int(c) for c in expected.split()])
                self.assertEqual(len(result), len(codes))


class SimulationShape(unittest.TestCase):
    def test_an_empty_sequence_gives_an_empty_list(self):
        self.assertEqual(tarnwick.simulate([], 1.0), [])

    def test_the_input_sequence_is_left_as_it_was(self):
        codes = (1, 2, 3, 4) * 10
        kept = list(codes)
        result = tarnwick.simulate(kept, 5.0)
        self.assertEqual(kept, list(codes))
        self.assertTrue(set(result) <= {1, 2, 3, 4})

    def test_any_iterable_of_codes_is_accepted(self):
        self.assertEqual(tarnwick.simulate(iter([1, 2, 3]), 0.0), [1, 2, 3])
        self.assertEqual(tarnwick.simulate(range(1, 5), 0), [1, 2, 3, 4])


class BadArgumentsRaiseBeforeReachingTheModule(unittest.TestCase):
    PROBS_CASES = [
        # (arguments, exception, words the message must hold)
        (("0.3", 0.1, 0.5, 0.2), TypeError, "tau must be a real number"),
        ((0.3, None, 0.5, 0.2), TypeError, "t12 must be a real number"),
        ((True, 0.1, 0.5, 0.2), TypeError, "tau must be a real number"),
        ((0.3, 0.1, 1j, 0.2), TypeError, "theta_root must be a real number"),
        ((-0.1, 0.1, 0.5, 0.2), ValueError, "tau must be >= 0"),
        ((0.3, -1e-300, 0.5, 0.2), ValueError, "t12 must be >= 0"),
        ((0.3, 0.1, 0.0, 0.2), ValueError, "theta_root must be > 0"),
        ((0.3, 0.1, 0.5, -2), ValueError, "theta_inner must be > 0"),
        ((float("nan"), 0.1, 0.5, 0.2), ValueError, "tau must be finite"),
        ((0.3, float("inf"), 0.5, 0.2), ValueError, "t12 must be finite"),
        ((0.3, 10**400, 0.5, 0.2), ValueError, "t12 must be finite"),
        ((0.3, 0.1, 0.5, float("inf")), ValueError, "theta_inner must be finite"),
    ]

    SIMULATE_CASES = [
        (("ACGT", 0.5), TypeError, "not a string"),
        ((5, 0.5), TypeError, "seq must be a sequence"),
        (([1, 2.0, 3], 0.5), TypeError, "seq[1] must be an integer code"),
        (([1, True], 0.5), TypeError, "seq[1] must be an integer code"),
        (([1, 2, 0], 0.5), ValueError, "seq[2] must be a code from 1 to 4"),
        (([5], 0.5), ValueError, "seq[0] must be a code from 1 to 4"),
        (([1, 2], -0.5), ValueError, "branch must be >= 0"),
        (([1, 2], float("nan")), ValueError, "branch must be finite"),
        (([1, 2], "1"), TypeError, "branch must be a real number"),
    ]

    def check(self, function, cases):
        for arguments, exception, words in cases:
            with self.subTest(arguments=arguments):
                with self.assertRaises(exception) as raised:
                    function(*arguments)
                self.assertIn(words, str(raised.exception))

    def test_probs_names_the_bad_parameter(self):
        self.check(tarnwick.probs, self.PROBS_CASES)

    def test_simulate_names_the_bad_argument(self):
        self.check(tarnwick.simulate, self.SIMULATE_CASES)


class FindingTheModule(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tarnwick-python-")
        self.addCleanup(shutil.rmtree, self.directory)
        shutil.copy(tarnwick.__file__, self.directory)

    def test_the_module_named_by_tarnwick_library_is_loaded(self):
        built = tarnwick.module_path()
        run = run_python("import tarnwick; print(tarnwick.module_path())", self.directory, built)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.strip(), built)

    def test_a_missing_tarnwick_library_is_named_in_the_error(self):
        missing = os.path.join(self.directory, "no", "libtarnwick.so.0")
        run = run_python("import tarnwick; tarnwick.probs(0.3, 0.1, 0.5, 0.2)",
                         self.directory, missing)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("tarnwick.ModuleNotLoaded: cannot load the tarnwick module; tried: "
                      + missing, run.stderr)
        self.assertIn("TARNWICK_LIBRARY", run.stderr)

    def test_without_tarnwick_library_the_module_beside_the_wrapper_is_loaded(self):
        beside = os.path.join(self.directory, tarnwick._FILE_NAMES[0])
        shutil.copy(tarnwick.module_path(), beside)
        run = run_python("import sys, tarnwick; p = tarnwick.probs(0.3, 0.1, 0.5, 0.2); "
                         "print(tarnwick.module_path(), file=sys.stderr)", self.directory)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr.strip(), beside)

    def test_with_nothing_beside_it_the_system_search_comes_last_and_every_try_is_named(self):
        run = run_python("import tarnwick; print(tarnwick.module_path())", self.directory)
        candidates = [os.path.join(self.directory, name) for name in tarnwick._FILE_NAMES]
        if run.returncode == 0:
            # A module installed where the system's search looks was found.
            self.assertEqual(run.stdout.strip(), tarnwick._FILE_NAMES[0])
        else:
            message = run.stderr.strip().splitlines()[-1]
            positions = [message.find(path + " (") for path in candidates]
            positions.append(message.find("; " + tarnwick._FILE_NAMES[0] + " ("))
            self.assertTrue(all(p >= 0 for p in positions), message)
            self.assertEqual(positions, sorted(positions), message)


if __name__ == "__main__":
    unittest.main()
