"""Inputs that used to end the process, and Python with it: thousands of
loci, headers and size fields that promise more than the file holds, more
threads than the system starts. Each is now a result or an exception."""

import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import tarnwick

EXAMPLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "docs", "examples", "apes.maf.gz")


class InputsThatCrashed(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.directory.cleanup()

    def write(self, name, text):
        path = os.path.join(self.directory.name, name)
        with open(path, "w") as out:
            out.write(text)
        return path

    def test_thousands_of_loci_are_fitted_one_block_each(self):
        path = self.write("loci.fa", ">a\nAC\n>b\nAC\n>c\nAG\n>a\nAC\n>b\nAA\n>c\nAC\n" * 1100)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", tarnwick.FitWarning)
            result = tarnwick.fit(path)
        self.assertEqual(result.blocks, 2200)

    def test_promises_beyond_the_file_raise_data_error(self):
        cases = [
            ("taxa.phy", "2147483648 10\na ACGTACGTAC\nb ACGTACGTAC\nc ACGTACGTAC\n",
             "2147483648 records"),
            ("row.maf", "##maf\na\ns h.c 0 10 + 99 " + "A" * (3 << 20) +
             "\ns p.c 0 10 + 99 ACGTACGTAC\ns g.c 0 10 + 99 ACGTACGTAC\n",
             "more than the 10 bases its size field says"),
        ]
        for name, text, mentions in cases:
            with self.subTest(name):
                with self.assertRaises(tarnwick.DataError) as raised:
                    tarnwick.count(self.write(name, text))
                self.assertIn(mentions, str(raised.exception))

    def test_a_scan_short_of_threads_runs_on_those_it_has_and_warns(self):
        # In a child process with 400 MB of address space: a few threads
        # start, not 300 (each with a malloc arena of 64 MB).
        program = (
            "import resource, warnings, tarnwick\n"
            "resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))\n"
            "with warnings.catch_warnings(record=True) as caught:\n"
            "    warnings.simplefilter('always')\n"
            f"    rows = tarnwick.scan({EXAMPLE!r}, window='20kb', threads=300)\n"
            "print(len(rows['tau']), [str(w.message) for w in caught])\n")
        environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
        run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                             env=environment, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith("3 "), run.stdout)
        self.assertIn("threads=300: only", run.stdout)  # the argument as Python types it

    def test_a_scan_short_of_threads_never_ends_the_process_at_any_address_space_limit(self):
        # Where the threads fill the address space depends on the limit: once
        # every 40 MB or so, a scan that started threads until the system
        # refused one ended the process from the C library (its thread-local
        # data had no room). A limit every 15 MB from 300 MB to 525 MB.
        program = (
            "import resource, sys, warnings, tarnwick\n"
            "limit = int(sys.argv[1]) << 20\n"
            "resource.setrlimit(resource.RLIMIT_AS, (limit, limit))\n"
            "with warnings.catch_warnings(record=True) as caught:\n"
            "    warnings.simplefilter('always')\n"
            f"    rows = tarnwick.scan({EXAMPLE!r}, window='20kb', threads=300)\n"
            "print(len(rows['tau']), [str(w.message) for w in caught])\n")
        environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
        for megabytes in range(300, 526, 15):
            with self.subTest(megabytes=megabytes):
                run = subprocess.run([sys.executable, "-c", program, str(megabytes)],
                                     capture_output=True, text=True, env=environment, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(run.stdout.startswith("3 "), run.stdout)
                self.assertIn("threads=300: only", run.stdout)


if __name__ == "__main__":
    unittest.main()
