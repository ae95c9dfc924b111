"""Builds the tarnwick package: the Python sources and one native library
(the module and the inference library, compiled by native_library.py),
placed inside the package where tarnwick loads it through ctypes."""

import os
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

# A wheel is built by setuptools' own bdist_wheel from setuptools 70.1 on,
# by the wheel package's before. pip install --no-build-isolation builds with
# what the environment holds, so say what it lacks rather than let setuptools
# fail later with "invalid command 'bdist_wheel'".
try:
    from setuptools.command.bdist_wheel import bdist_wheel  # noqa: F401
except ImportError:
    try:
        import wheel  # noqa: F401
    except ImportError:
        raise SystemExit(
            "tarnwick: building the package needs the 'wheel' package (or setuptools 70.1 or "
            "later) in the environment that builds it; pip install --no-build-isolation builds "
            "in this one (docs/python.md: Install)") from None

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import native_library  # noqa: E402


class BuildPyWithNativeLibrary(build_py):
    """Copies the Python sources, then compiles the native library beside them."""

    def run(self):
        super().run()
        build_temp = os.path.join(os.path.dirname(self.build_lib), "temp-tarnwick")
        output = os.path.join(self.build_lib, "tarnwick")
        try:
            self._native = native_library.build(output, build_temp, log=self.announce_command)
        except native_library.NativeBuildError as error:
            raise SystemExit(f"tarnwick: {error}") from None

    def announce_command(self, text):
        self.announce(text, level=2)

    def get_outputs(self, include_bytecode=1):
        outputs = super().get_outputs(include_bytecode)
        return outputs + [os.path.join(self.build_lib, "tarnwick", native_library.LIBRARY_NAME)]


class NativeDistribution(Distribution):
    """A distribution with native code: its wheel is tagged for this
    platform and installs where platform-specific packages go."""

    def has_ext_modules(self):
        return True


setup(distclass=NativeDistribution, cmdclass={"build_py": BuildPyWithNativeLibrary})
