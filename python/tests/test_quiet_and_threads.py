"""The module's trace lines stay off the process's standard output unless
trace=True lets them through, in order with what Python prints; calls from
several threads get the results of one thread."""

import concurrent.futures
import unittest

import numpy

import tarnwick
from helpers import run_python

TRACE_LINE = "P 0.300000 0.100000 0.500000 0.200000 {} -2.666667 -2.666667 {}"
TRACE_LINES = [TRACE_LINE.format(0, "0.379309"), TRACE_LINE.format(1, "0.004123"),
               TRACE_LINE.format(1, "0.004123")]


class TraceLines(unittest.TestCase):
    def run_printing(self, calls):
        """Standard output of a fresh interpreter that prints 'before' without
        flushing, makes the calls, then prints 'after'."""
        run = run_python("import tarnwick, sys\n"
                         "sys.stdout.write('before\\n')\n" + calls + "\nprint('after')\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.splitlines()

    def test_calls_are_quiet_by_default_and_output_around_them_is_kept(self):
        lines = self.run_printing("tarnwick.probs(0.3, [0.1, 0.2], 0.5, 0.2)\n"
                                  "tarnwick.probs(0.3, 0.1, 0.5, 0.2, trace=False)\n"
                                  "tarnwick.simulate([1, 2, 3], 0.5, seed=1)\n"
                                  "print('between')\n"
                                  "tarnwick.probs(0.3, 0.1, 0.5, 0.2)\n")
        self.assertEqual(lines, ["before", "between", "after"])

    def test_trace_true_lets_the_three_lines_a_set_through_in_their_place(self):
        lines = self.run_printing("tarnwick.probs(0.3, 0.1, 0.5, 0.2, trace=True)\n"
                                  "print('between')\n"
                                  "tarnwick.probs(0.3, [0.1], 0.5, 0.2, trace=True)\n")
        self.assertEqual(lines, ["before"] + TRACE_LINES + ["between"] + TRACE_LINES + ["after"])


class ConcurrentCalls(unittest.TestCase):
    THREADS = 8

    def test_probability_grids_from_several_threads_give_the_bits_of_one_thread(self):
        grids = [numpy.linspace(0.01 * (k + 1), 3.0, 2000) for k in range(self.THREADS)]
        serial = [tarnwick.probs(0.3, grid, 0.5, 0.2)["pxxy"] for grid in grids]
        with concurrent.futures.ThreadPoolExecutor(self.THREADS) as pool:
            for _ in range(3):
                parallel = list(pool.map(lambda g: tarnwick.probs(0.3, g, 0.5, 0.2)["pxxy"], grids))
                for one, other in zip(serial, parallel):
                    self.assertEqual(one.tobytes(), other.tobytes())

    def test_seeded_simulations_from_several_threads_each_get_their_whole_sequence(self):
        codes = [1, 2, 3, 4] * 5000
        serial = [tarnwick.simulate(codes, 1.0, seed=seed) for seed in range(self.THREADS)]
        with concurrent.futures.ThreadPoolExecutor(self.THREADS) as pool:
            for _ in range(3):
                parallel = list(pool.map(lambda s: tarnwick.simulate(codes, 1.0, seed=s),
                                         range(self.THREADS)))
                # (a list comparison: a difference report of the sequences takes minutes)
                self.assertTrue(parallel == serial, "a thread's sequence differs from its serial run")

    def test_what_another_thread_writes_meanwhile_reaches_standard_output(self):
        run = run_python(
            "import os, threading, time, tarnwick\n"
            "def write():\n"
            "    for _ in range(200):\n"
            "        os.write(1, b'line\\n')\n"
            "        time.sleep(0.0005)\n"
            "writer = threading.Thread(target=write)\n"
            "writer.start()\n"
            "while writer.is_alive():\n"
            "    tarnwick.probs(0.3, [0.1] * 20000, 0.5, 0.2)\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "line\n" * 200)

    def test_standard_output_works_after_quiet_calls_from_several_threads(self):
        run = run_python(
            "import concurrent.futures, tarnwick\n"
            "with concurrent.futures.ThreadPoolExecutor(8) as pool:\n"
            "    list(pool.map(lambda k: tarnwick.probs(0.3, [0.1] * 500, 0.5, 0.2), range(64)))\n"
            "print('after')\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "after\n")


if __name__ == "__main__":
    unittest.main()
