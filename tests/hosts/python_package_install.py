"""Installs the Python package as docs/python.md says, into a scratch virtual
environment, offline, from a copy of the source tree; checks that the
installed package loads its own native library (with no environment
variable, and whatever the variables say), reproduces the module's bits and
the seeded codes, exports only the module's names and the inference
entries, and runs the examples the manual shows; then uninstalls it and
checks that nothing is left.

    python3 python_package_install.py --source ROOT --work DIR
        --direct-call PROGRAM --golden TABLE --examples FILE...

Each example FILE must print exactly the text of FILE.out.
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys

# What the copy of the source tree holds: the package and the native
# sources it compiles, nothing else.
TREE = ("python", "src", "include", "inference")
# Where Debian's python3-setuptools-whl and python3-wheel-whl put their wheels.
SYSTEM_WHEELS = "/usr/share/python-wheels"
PARAMETER_SETS = [(0.3, 0.1, 0.5, 0.2), (0.0, 0.0, 0.9, 0.4), (20.0, 0.5, 0.7, 1.0),
                  (0.01, 50.0, 2.0, 3.0), (0.002, 0.006, 0.004, 0.004)]

# Run by the installed package's interpreter: the results as JSON.
CHECK = r"""
import gzip, json, os, sys, tempfile
import tarnwick
parameters, sims = json.load(sys.stdin)
alignment = os.path.join(tempfile.mkdtemp(), "three.fa.gz")
with gzip.open(alignment, "wt") as stream:
    stream.write(">a\nACGTA\n>b\nACGTT\n>c\nACCTA\n")
probs = []
for p in parameters:
    try:
        probs.append([float.hex(v) for v in tarnwick.probs(*p).values()])
    except ValueError as error:
        probs.append(str(error))
codes = [tarnwick.simulate(a, b, seed=s) for s, b, a in sims]
json.dump({"file": tarnwick.__file__, "library": tarnwick.library_path(),
           "region": tarnwick.region(), "probs": probs, "codes": codes,
           "counts": list(tarnwick.count(alignment).counts)}, sys.stdout)
"""


class Failure(Exception):
    pass


def run(command, **options):
    shown = " ".join(command)
    print(f"-- {shown}", flush=True)
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise Failure(f"{shown}: status {result.returncode}\n--- stdout\n{result.stdout}"
                      f"\n--- stderr\n{result.stderr}")
    return result


def expect(condition, message):
    if not condition:
        raise Failure(message)


def golden(path):
    probs, sims = [], []
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            words = line.split("#", 1)[0].split()
            if words and words[0] == "probs":
                values = [float("nan") if "nan" in w else float.fromhex(w) for w in words[1:10]]
                probs.append((values[:4], values[4:]))
            elif words and words[0] == "sim" and set(words[3]) <= set("1234"):
                sims.append((int(words[1]), float.fromhex(words[2]), [int(c) for c in words[3]],
                             [int(c) for c in words[4]]))
    return probs, sims


def direct_probabilities(program, parameters):
    out = run([program, "probs", *(float.hex(float(p)) for p in parameters)]).stdout
    patterns = ("pxxx", "pxxy", "pyxx", "pxyx", "pxyz")
    named = {}
    for line in out.splitlines():  # the named results among the module's trace lines
        name, _, value = line.partition(" ")
        if name in patterns:
            named[name] = value
    return [float.hex(float.fromhex(named[n])) for n in patterns]


def clean_environment(**extra):
    environment = {k: v for k, v in os.environ.items()
                   if not k.startswith(("TARNWICK_", "PYTHON", "PIP_", "VIRTUAL_ENV"))}
    environment.update(extra)
    return environment


def main():
    parser = argparse.ArgumentParser()
    for name in ("source", "work", "direct-call", "golden"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--examples", nargs="+", required=True)
    arguments = parser.parse_args()

    shutil.rmtree(arguments.work, ignore_errors=True)
    tree = os.path.join(arguments.work, "source")
    ignore = shutil.ignore_patterns("build", "*.egg-info", "__pycache__")
    for part in TREE:
        shutil.copytree(os.path.join(arguments.source, part), os.path.join(tree, part),
                        ignore=ignore)
    venv = os.path.join(arguments.work, "venv")
    python = os.path.join(venv, "bin", "python")
    environment = clean_environment()

    # The manual's offline commands: a virtual environment that sees Debian's
    # setuptools and NumPy, and pip without build isolation (and, here,
    # without an index: nothing may come from the network).
    run([sys.executable, "-m", "venv", "--system-site-packages", venv], env=environment)
    run([os.path.join(venv, "bin", "pip"), "install", "--no-build-isolation", "--no-index",
         "./python"], cwd=tree, env=environment)

    # Loaded from inside the package, whatever the variables name.
    probs, sims = golden(arguments.golden)
    parameters = [p for p, _ in probs] + [list(p) for p in PARAMETER_SETS]
    misleading = clean_environment(TARNWICK_LIBRARY="/nonexistent/libtarnwick.so.0",
                                   TARNWICK_INFERENCE_LIBRARY="/nonexistent/libinference.so")
    checked = run([python, "-c", CHECK], input=json.dumps([parameters, [s[:3] for s in sims]]),
                  cwd=arguments.work, env=misleading)
    result = json.loads(checked.stdout)
    site = run([python, "-c", "import sysconfig; print(sysconfig.get_paths()['platlib'])"],
               env=environment).stdout.strip()
    package = os.path.join(site, "tarnwick")
    expect(result["file"] == os.path.join(package, "__init__.py"), f"imported {result['file']}")
    expect(result["library"] == os.path.join(package, "libtarnwick-python.so"),
           f"loaded {result['library']}")

    # The module's bits: the golden table and the direct C call.
    inside = 0
    for (given, expected), got in zip(probs, result["probs"]):
        if isinstance(got, str):
            expect(result["region"] in got, f"{given}: refused without the region: {got}")
            continue
        inside += 1
        expect(got == [float.hex(v) for v in expected], f"{given}: {got} != {expected}")
    expect(inside > 0, "every golden parameter set was refused")
    for given, got in zip(PARAMETER_SETS, result["probs"][len(probs):]):
        expect(got == direct_probabilities(arguments.direct_call, given),
               f"{given}: {got} differs from the direct C call")
    for (seed, branch, _, simulated), got in zip(sims, result["codes"]):
        expect(got == simulated, f"seed {seed}, branch {branch}: {got} != {simulated}")

    # A gzip-compressed alignment is read: xxx, xxx, xxy, xxx, xyx.
    expect(result["counts"] == [3, 1, 0, 1, 0], f"counts of the gzip alignment: {result['counts']}")

    # Exactly the module's seventeen names and the inference entries.
    symbols = run(["nm", "-D", "--defined-only", os.path.join(package, "libtarnwick-python.so")])
    exported = sorted(line.split()[-1] for line in symbols.stdout.splitlines() if line.strip())
    with open(os.path.join(arguments.source, "src", "module", "tarnwick.map")) as stream:
        module = re.findall(r"^\s+(\w+);", stream.read().split("local:")[0], re.M)
    with open(os.path.join(arguments.source, "inference", "include", "tarnwick_inference.h")) as f:
        entries = re.findall(r"TARNWICK_INFERENCE_API\s+void\s+(\w+)\s*\(", f.read())
    expect(len(module) == 17 and entries, "cannot read the export lists")
    expect(exported == sorted(module + entries), f"exports: {exported}")

    # The examples of the manual.
    for example in arguments.examples:
        printed = run([python, example], cwd=arguments.work, env=environment).stdout
        with open(example + ".out", encoding="utf-8") as stream:
            expected_output = stream.read()
        expect(printed == expected_output,
               f"{example} printed\n{printed}instead of\n{expected_output}")

    # Uninstalled: nothing left, and nothing to import.
    run([os.path.join(venv, "bin", "pip"), "uninstall", "-y", "tarnwick"], env=environment)
    expect(not os.path.exists(package), f"{package} is still there after uninstalling")
    left = [n for n in os.listdir(site) if n.lower().startswith("tarnwick")]
    expect(not left, f"left in {site} after uninstalling: {left}")
    gone = subprocess.run([python, "-c", "import tarnwick"], capture_output=True, text=True,
                          cwd=arguments.work, env=environment)
    expect(gone.returncode != 0 and "No module named 'tarnwick'" in gone.stderr,
           f"tarnwick still imports after uninstalling: {gone.stderr}")
    plain_environment(arguments, tree, environment)
    print("installed, checked and uninstalled; installed offline in a plain environment")


def plain_environment(arguments, tree, environment):
    """The manual's offline commands for a Python whose environments lack
    wheel: a plain virtual environment refuses to build, saying what it
    lacks; given wheel (and setuptools, where the environment has none) from
    Debian's wheel files, it builds the package with the module's bits."""
    venv = os.path.join(arguments.work, "plain-venv")
    python = os.path.join(venv, "bin", "python")
    pip = os.path.join(venv, "bin", "pip")
    run([sys.executable, "-m", "venv", venv], env=environment)
    has = {name: subprocess.run([python, "-c", f"import {name}"], capture_output=True,
                                env=environment).returncode == 0
           for name in ("setuptools", "wheel")}
    expect(not has["wheel"], "a plain virtual environment already has wheel: nothing to check")
    if has["setuptools"]:
        refused = subprocess.run([pip, "install", "--no-build-isolation", "--no-index", "./python"],
                                 capture_output=True, text=True, cwd=tree, env=environment)
        expect(refused.returncode != 0 and "needs the 'wheel' package" in refused.stdout
               + refused.stderr, f"without wheel the build did not say so:\n{refused.stdout}"
               f"{refused.stderr}")
    wheels = []
    for name in [n for n, present in has.items() if not present]:
        found = glob.glob(os.path.join(SYSTEM_WHEELS, f"{name}-*.whl"))
        expect(found, f"no {name} wheel in {SYSTEM_WHEELS}: install python3-{name}-whl")
        wheels.append(found[0])
    run([pip, "install", "--no-index", *wheels], env=environment)
    run([pip, "install", "--no-build-isolation", "--no-index", "./python"], cwd=tree,
        env=environment)
    parameters = PARAMETER_SETS[0]
    got = run([python, "-c", "import sys, tarnwick; print(*(v.hex() for v in "
               "tarnwick.probs(*map(float, sys.argv[1:])).values()))", *map(str, parameters)],
              cwd=arguments.work, env=environment).stdout.split()
    expect(got == direct_probabilities(arguments.direct_call, parameters),
           f"{parameters}: {got} differs from the direct C call")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(failure, file=sys.stderr)
        sys.exit(1)
