"""Builds the package's native library: one shared library holding the
module's seventeen exports and the inference library's entries, compiled
from the tarnwick source tree this directory belongs to with the options of
the CMake build, so that every result has the bits of the CMake-built module.

The source files are the ones the CMake targets `tarnwick` and
`tarnwick_inference` list (read from src/CMakeLists.txt and
inference/CMakeLists.txt, objects of another target of the same file
included), so a file added there is built here as well. The counting
kernels' AVX2 versions (inference/src/readers/*_avx2.cpp) are built on x86-64 only,
with -mavx2, and every inference source then sees TARNWICK_AVX2_KERNELS, as
in the CMake build, which chooses among the versions at run time. Used by
setup.py; the tests compare these options and files with what the CMake
build compiles.
"""

import concurrent.futures
import glob
import os
import platform
import re
import shlex
import subprocess
import sys

# The file the package loads through ctypes. The hyphen keeps Python's
# import system from taking it for an extension module.
LIBRARY_NAME = "libtarnwick-python.so"

# The floating-point options of the module's CMake target: binary64
# operations rounded one by one in source order, no contraction into fused
# multiply-adds, no fast-math in any of its parts. They come after the
# builder's own CXXFLAGS, so they win over anything there.
FLOATING_POINT_OPTIONS = (
    "-ffp-contract=off",
    "-fno-fast-math",
    "-fno-associative-math",
    "-fno-reciprocal-math",
    "-fno-finite-math-only",
    "-fsigned-zeros",
)

COMMON_OPTIONS = (
    "-std=c++17",
    "-O2",
    "-DNDEBUG",
    "-fPIC",
    "-fvisibility=hidden",
    "-fvisibility-inlines-hidden",
) + FLOATING_POINT_OPTIONS

# The module needs no C++ runtime: no exceptions, no run-time type information.
MODULE_OPTIONS = COMMON_OPTIONS + (
    "-fno-exceptions",
    "-fno-rtti",
    "-DTARNWICK_BUILDING_MODULE",
)

INFERENCE_OPTIONS = COMMON_OPTIONS + ("-pthread", "-DTARNWICK_BUILDING_INFERENCE")

# zlib reads gzip-compressed alignments where its headers are installed (as
# in the CMake build, which defines TARNWICK_HAVE_ZLIB then); without them
# the library reads plain files only.
ZLIB_DEFINITION = "-DTARNWICK_HAVE_ZLIB"
ZLIB_LIBRARY = "-lz"

# htslib (Debian: libhts-dev) reads variant calls (VCF, BCF) where its
# headers are installed; without them such input is reported as unsupported.
HTSLIB_DEFINITION = "-DTARNWICK_HAVE_HTSLIB"
HTSLIB_LIBRARY = "-lhts"

# The counting kernels' AVX2 versions, and what they and the sources that
# choose among the versions are compiled with.
AVX2_SOURCES = os.path.join("**", "*_avx2.cpp")
AVX2_OPTIONS = ("-mavx2",)
AVX2_DEFINITION = "-DTARNWICK_AVX2_KERNELS"

LINK_LIBRARIES = ("-pthread", "-lm")

SOURCE_EXTENSIONS = (".c", ".cc", ".cpp", ".cxx")


class NativeBuildError(RuntimeError):
    """The native library cannot be built; the message says why."""


def source_root(here=None):
    """The top of the tarnwick source tree: the parent of this file's directory."""
    here = here or os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    for needed in ("src/CMakeLists.txt", "inference/CMakeLists.txt", "include/tarnwick.h"):
        if not os.path.isfile(os.path.join(root, needed)):
            raise NativeBuildError(
                f"{os.path.join(root, needed)} is missing: the package builds from the "
                "tarnwick source tree, with python/ inside it (pip install ./python)"
            )
    return root


def _without_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def target_sources(cmake_lists, target):
    """The C and C++ sources that add_library(target ...) and
    target_sources(target ...) name in one CMakeLists.txt, with those of a
    target of the same file whose objects it takes ($<TARGET_OBJECTS:name>),
    as absolute paths in the order given. Other files (a .def), variables
    and other generator expressions are left out."""
    with open(cmake_lists, encoding="utf-8") as stream:
        text = _without_comments(stream.read())
    directory = os.path.dirname(os.path.abspath(cmake_lists))

    def named(name, seen):
        pattern = (r"\b(?:add_library|target_sources)\s*\(\s*" + re.escape(name)
                   + r"\s+((?:[^()]|\([^()]*\))*)\)")
        sources = []
        for block in re.findall(pattern, text):
            for word in block.split():
                objects = re.fullmatch(r"\$<TARGET_OBJECTS:([\w.-]+)>", word)
                if objects and objects.group(1) not in seen:
                    found = named(objects.group(1), seen | {objects.group(1)})
                elif word.endswith(SOURCE_EXTENSIONS) and "$" not in word:
                    found = [os.path.normpath(os.path.join(directory, word))]
                else:
                    continue
                sources.extend(s for s in found if s not in sources)
        return sources

    sources = named(target, {target})
    if not sources:
        raise NativeBuildError(f"{cmake_lists} names no sources of the target {target}")
    return sources


def has_avx2_kernels():
    return platform.machine().lower() in ("x86_64", "amd64")


_headers = {}


def _has_header(header):
    """True when the compiler finds `header` (its preprocessor is asked)."""
    if header not in _headers:
        try:
            run = subprocess.run(_compiler() + ["-E", "-x", "c++", "-", "-o", os.devnull],
                                 input=f"#include <{header}>\n", capture_output=True, text=True)
            _headers[header] = run.returncode == 0
        except OSError:
            _headers[header] = False
    return _headers[header]


def has_zlib():
    """True when the compiler finds zlib's header."""
    return _has_header("zlib.h")


def has_htslib():
    """True when the compiler finds htslib's header of variant calls."""
    return _has_header("htslib/vcf.h")


def exported_module_names(root):
    """The seventeen names the module's version script exports."""
    with open(os.path.join(root, "src", "module", "tarnwick.map"), encoding="utf-8") as stream:
        text = stream.read()
    block = re.search(r"global:(.*?)local:", text, re.S)
    if block is None:
        raise NativeBuildError("src/module/tarnwick.map has no global: block")
    return [name.strip() for name in block.group(1).split(";") if name.strip()]


def version_script(root):
    """A version script exporting the module's names and the inference
    library's entries (all named tarnwick_*), and nothing else."""
    names = exported_module_names(root) + ["tarnwick_*"]
    return "{\n  global:\n" + "".join(f"    {n};\n" for n in names) + "  local:\n    *;\n};\n"


def compile_units(root):
    """(source, options) for every source of the module and the inference library."""
    includes = ("-I" + os.path.join(root, "include"),)
    inference_includes = includes + (
        "-I" + os.path.join(root, "src"),
        "-I" + os.path.join(root, "inference", "include"),
        "-I" + os.path.join(root, "inference", "src"),
    )
    module = target_sources(os.path.join(root, "src", "CMakeLists.txt"), "tarnwick")
    inference = target_sources(
        os.path.join(root, "inference", "CMakeLists.txt"), "tarnwick_inference"
    )
    units = [(s, MODULE_OPTIONS + includes) for s in module]
    inference_options = INFERENCE_OPTIONS + ((ZLIB_DEFINITION,) if has_zlib() else ())
    inference_options += (HTSLIB_DEFINITION,) if has_htslib() else ()
    if has_avx2_kernels():
        inference_options += (AVX2_DEFINITION,) + inference_includes
        avx2 = sorted(glob.glob(os.path.join(root, "inference", "src", AVX2_SOURCES), recursive=True))
        units += [(s, inference_options) for s in inference if s not in avx2]
        units += [(s, inference_options + AVX2_OPTIONS) for s in avx2]
    else:
        units += [(s, inference_options + inference_includes) for s in inference]
    return units


def _compiler():
    return shlex.split(os.environ.get("CXX", "") or "c++")


def _run(command, log):
    log(" ".join(shlex.quote(part) for part in command))
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise NativeBuildError(
            f"{command[0]} failed (status {run.returncode}):\n{run.stdout}{run.stderr}"
        )


def compile_command(source, options, target):
    """The command compiling one source: the builder's CXX and CXXFLAGS,
    then the unit's options, which so win over anything in CXXFLAGS."""
    user_flags = shlex.split(os.environ.get("CXXFLAGS", ""))
    return _compiler() + user_flags + list(options) + ["-c", source, "-o", target]


def build(output_directory, temporary_directory, log=print, root=None):
    """Compiles and links the native library into output_directory and
    returns its path. The builder's CXX, CXXFLAGS and LDFLAGS are honoured;
    the floating-point options come last."""
    if not sys.platform.startswith("linux"):
        raise NativeBuildError(
            f"the package's native build supports Linux only, not {sys.platform}; "
            "build the libraries with CMake instead"
        )
    root = root or source_root()
    compiler = _compiler()
    user_flags = shlex.split(os.environ.get("CXXFLAGS", ""))
    os.makedirs(output_directory, exist_ok=True)
    objects_directory = os.path.join(temporary_directory, "tarnwick-native")
    os.makedirs(objects_directory, exist_ok=True)

    jobs = []
    for source, options in compile_units(root):
        relative = os.path.relpath(source, root)
        target = os.path.join(objects_directory, relative.replace(os.sep, "_") + ".o")
        jobs.append((target, compile_command(source, options, target)))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        for future in [pool.submit(_run, command, log) for _, command in jobs]:
            future.result()

    script = os.path.join(objects_directory, "exports.map")
    with open(script, "w", encoding="utf-8") as stream:
        stream.write(version_script(root))
    output = os.path.join(output_directory, LIBRARY_NAME)
    link = (
        compiler
        + user_flags
        + ["-shared", "-o", output]
        + [target for target, _ in jobs]
        + [
            "-Wl,--version-script=" + script,
            "-Wl,-Bsymbolic",
            "-Wl,--no-undefined",
            "-Wl,-soname," + LIBRARY_NAME,
        ]
        + shlex.split(os.environ.get("LDFLAGS", ""))
        + ([ZLIB_LIBRARY] if has_zlib() else [])
        + ([HTSLIB_LIBRARY] if has_htslib() else [])
        + list(LINK_LIBRARIES)
    )
    if not has_zlib():
        log("zlib's header was not found (Debian: zlib1g-dev): gzip-compressed alignments "
            "cannot be read")
    if not has_htslib():
        log("htslib's headers were not found (Debian: libhts-dev): VCF and BCF input "
            "cannot be read")
    _run(link, log)
    return output


if __name__ == "__main__":
    # python3 native_library.py OUTPUT_DIRECTORY: builds the library there.
    import tempfile

    if len(sys.argv) != 2:
        sys.exit("usage: native_library.py OUTPUT_DIRECTORY")
    with tempfile.TemporaryDirectory() as scratch:
        print(build(sys.argv[1], scratch))
