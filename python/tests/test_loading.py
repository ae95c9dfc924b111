"""Which native library the package loads: the one inside the package when
it is there, else the CMake build's libraries the environment names, else
an error that lists what was tried."""

import os
import shutil
import tempfile
import unittest

import tarnwick
from tarnwick import _library
from helpers import PYTHON_DIRECTORY, run_python

INFERENCE = os.environ.get(_library.INFERENCE_VARIABLE, "")
MODULE = os.environ.get(_library.MODULE_VARIABLE, "")


class FindingTheNativeLibrary(unittest.TestCase):
    def setUp(self):
        self.assertTrue(INFERENCE and MODULE, "the tests need the CMake build's two libraries")

    def copy_of_the_package(self):
        """A copy of the package's sources in a scratch directory, and its path."""
        directory = tempfile.mkdtemp(prefix="tarnwick-python-")
        self.addCleanup(shutil.rmtree, directory)
        shutil.copytree(os.path.join(PYTHON_DIRECTORY, "tarnwick"),
                        os.path.join(directory, "tarnwick"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        return directory

    def test_the_sources_load_the_inference_library_the_environment_names(self):
        self.assertEqual(tarnwick.library_path(), INFERENCE)

    def test_the_module_the_environment_names_is_the_one_the_inference_library_uses(self):
        directory = self.copy_of_the_package()
        module_copy = os.path.join(directory, os.path.basename(MODULE))
        shutil.copy(MODULE, module_copy)
        run = run_python_at(directory, (
            "import tarnwick; tarnwick.probs(0.3, 0.1, 0.5, 0.2)\n"
            "maps = open('/proc/self/maps').read()\n"
            f"print({module_copy!r} in maps, {os.path.realpath(MODULE)!r} in maps)\n"),
            {_library.MODULE_VARIABLE: module_copy})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.split(), ["True", "False"])

    def test_a_library_inside_the_package_comes_before_the_environment(self):
        directory = self.copy_of_the_package()
        inside = os.path.join(directory, "tarnwick", _library.LIBRARY_NAME)
        shutil.copy(INFERENCE, inside)
        run = run_python_at(directory, "import tarnwick; tarnwick.probs(0.3, 0.1, 0.5, 0.2); "
                                       "print(tarnwick.library_path())",
                            {_library.INFERENCE_VARIABLE: os.path.join(directory, "missing.so")})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.strip(), inside)

    def test_without_either_the_error_lists_what_was_tried_and_what_to_do(self):
        directory = self.copy_of_the_package()
        run = run_python_at(directory, "import tarnwick; tarnwick.probs(0.3, 0.1, 0.5, 0.2)",
                            {_library.INFERENCE_VARIABLE: None, _library.MODULE_VARIABLE: None})
        self.assertNotEqual(run.returncode, 0)
        message = run.stderr.strip().splitlines()[-1]
        self.assertTrue(message.startswith("tarnwick.ModuleNotLoaded: cannot load the tarnwick "
                                           "native library; tried: "), message)
        self.assertIn(os.path.join(directory, "tarnwick", _library.LIBRARY_NAME), message)
        self.assertIn("TARNWICK_INFERENCE_LIBRARY (not set)", message)
        self.assertIn("pip install --no-build-isolation ./python", message)

    def test_a_missing_library_the_environment_names_is_named_in_the_error(self):
        directory = self.copy_of_the_package()
        missing = os.path.join(directory, "no", "libtarnwick_inference.so.0")
        run = run_python_at(directory, "import tarnwick; tarnwick.probs(0.3, 0.1, 0.5, 0.2)",
                            {_library.INFERENCE_VARIABLE: missing})
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(missing, run.stderr.strip().splitlines()[-1])

    def test_importing_loads_nothing_yet(self):
        directory = self.copy_of_the_package()
        run = run_python_at(directory, "import tarnwick; print(tarnwick.__name__)",
                            {_library.INFERENCE_VARIABLE: None})
        self.assertEqual((run.returncode, run.stdout), (0, "tarnwick\n"), run.stderr)


def run_python_at(directory, code, environment):
    """run_python with directory, not the source tree, first on the path."""
    code = f"import sys; sys.path.insert(0, {directory!r})\n" + code
    return run_python(code, environment, cwd=directory)


if __name__ == "__main__":
    unittest.main()
