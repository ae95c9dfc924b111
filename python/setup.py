"""Builds the tarnwick package: the Python sources and one native library
(the module and the inference library, compiled by native_library.py),
placed inside the package where tarnwick loads it through ctypes."""

import os
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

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
