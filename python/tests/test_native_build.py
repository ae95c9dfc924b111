"""The package's native build compiles what the CMake build compiles, with
the module's floating-point options, and exports the module's names and the
inference entries only."""

import json
import os
import re
import shlex
import sys
import tempfile
import unittest

from helpers import PYTHON_DIRECTORY

sys.path.insert(0, PYTHON_DIRECTORY)
import native_library  # noqa: E402

ROOT = os.path.realpath(native_library.source_root())
COMPILE_COMMANDS = os.environ.get("TARNWICK_COMPILE_COMMANDS", "")
# Options a sanitized or instrumented CMake build, or its builder's own
# flags, add that the package's build has no business copying.
NOT_COPIED = ("-fsanitize", "-fno-sanitize", "-fno-omit-frame-pointer", "-fprofile",
              "-fcoverage", "-march", "-mtune", "-fdiagnostics")


def cmake_units():
    """{source: options} of the CMake build's module and inference sources."""
    with open(COMPILE_COMMANDS, encoding="utf-8") as stream:
        entries = json.load(stream)
    units = {"module": {}, "inference": {}}
    for entry in entries:
        words = entry.get("arguments") or shlex.split(entry["command"])
        source = os.path.realpath(entry["file"])
        for target, directory in (("module", "src"), ("inference", os.path.join("inference", "src"))):
            if source.startswith(os.path.join(ROOT, directory) + os.sep):
                units[target][source] = words
    return units


def code_options(words):
    """The options that decide the code: -f, -m and -D (but not the -D of
    CMake's own <target>_EXPORTS)."""
    return {w for w in words if w.startswith(("-f", "-m", "-D")) and not w.startswith(NOT_COPIED)
            and not w.endswith("_EXPORTS")}


def floating_point(options):
    return {o for o in options if re.search(r"math|fp-|signed-zeros|rounding|trapping", o)}


class TheSameSourcesAndOptionsAsTheCMakeBuild(unittest.TestCase):
    def setUp(self):
        self.assertTrue(COMPILE_COMMANDS, "TARNWICK_COMPILE_COMMANDS must name the CMake "
                        "build's compile_commands.json")
        self.cmake = cmake_units()
        self.package = {"module": {}, "inference": {}}
        for source, options in native_library.compile_units(ROOT):
            target = "module" if "-DTARNWICK_BUILDING_MODULE" in options else "inference"
            self.package[target][os.path.realpath(source)] = options
        self.assertTrue(self.cmake["module"] and self.cmake["inference"],
                        "the CMake build compiles no module or inference source")

    def test_every_source_of_the_module_and_the_inference_library_is_compiled(self):
        for target in ("module", "inference"):
            with self.subTest(target=target):
                self.assertTrue(self.cmake[target])
                self.assertEqual(sorted(self.package[target]), sorted(self.cmake[target]))

    def test_each_source_gets_every_code_generation_option_and_definition_cmake_gives_it(self):
        for target in ("module", "inference"):
            for source, words in self.cmake[target].items():
                with self.subTest(source=os.path.relpath(source, ROOT)):
                    missing = code_options(words) - set(self.package[target][source])
                    self.assertEqual(missing, set())

    def test_every_source_gets_exactly_the_modules_floating_point_options(self):
        module_options = set()
        for words in self.cmake["module"].values():
            module_options |= floating_point(code_options(words))
        self.assertIn("-ffp-contract=off", module_options)
        for target in ("module", "inference"):
            for source, options in self.package[target].items():
                with self.subTest(source=os.path.relpath(source, ROOT)):
                    self.assertEqual(floating_point(options), module_options)

    def test_the_builders_cxxflags_cannot_turn_the_floating_point_options_off(self):
        saved = os.environ.get("CXXFLAGS")
        os.environ["CXXFLAGS"] = "-O3 -ffp-contract=fast -ffast-math"
        try:
            command = native_library.compile_command("a.cpp", native_library.MODULE_OPTIONS, "a.o")
        finally:
            if saved is None:
                del os.environ["CXXFLAGS"]
            else:
                os.environ["CXXFLAGS"] = saved
        self.assertIn("-O3", command)
        self.assertGreater(command.index("-ffp-contract=off"), command.index("-ffp-contract=fast"))
        self.assertGreater(command.index("-fno-fast-math"), command.index("-ffast-math"))


class Exports(unittest.TestCase):
    def test_the_version_script_exports_the_module_names_and_the_inference_entries(self):
        script = native_library.version_script(ROOT)
        globals_ = re.search(r"global:(.*?)local:", script, re.S).group(1)
        names = [n.strip() for n in globals_.split(";") if n.strip()]
        with open(os.path.join(ROOT, "src", "module", "tarnwick.map"), encoding="utf-8") as f:
            module_map = f.read()
        module_names = re.findall(r"^\s+(\w+);", module_map.split("local:")[0], re.M)
        self.assertEqual(len(module_names), 17)
        self.assertEqual(names, module_names + ["tarnwick_*"])
        self.assertIn("local:\n    *;", script)
        with open(os.path.join(ROOT, "inference", "include", "tarnwick_inference.h"),
                  encoding="utf-8") as f:
            entries = re.findall(r"TARNWICK_INFERENCE_API\s+void\s+(\w+)\s*\(", f.read())
        self.assertTrue(entries)
        self.assertTrue(all(e.startswith("tarnwick_") for e in entries), entries)


class ReadingTheSourceLists(unittest.TestCase):
    def test_sources_come_from_add_library_and_target_sources_of_the_target_only(self):
        text = """
add_library(kernels OBJECT k.cpp)
target_sources(kernels PRIVATE ${avx2_kernels})
add_library(tarnwick SHARED  # the module
  module/a.cpp
  # module/commented_out.cpp
  patterns/b.cpp
  $<TARGET_OBJECTS:kernels>)
add_library(other SHARED other.cpp)
if(WIN32)
  target_sources(tarnwick PRIVATE module/tarnwick.def)
endif()
target_sources(tarnwick PRIVATE $<$<BOOL:X>:gen.cpp> simulate/c.cpp)
"""
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "CMakeLists.txt")
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(text)
            sources = native_library.target_sources(path, "tarnwick")
            self.assertEqual([os.path.relpath(s, directory) for s in sources],
                             ["module/a.cpp", "patterns/b.cpp", "k.cpp", "simulate/c.cpp"])
            with self.assertRaises(native_library.NativeBuildError):
                native_library.target_sources(path, "absent")


if __name__ == "__main__":
    unittest.main()
