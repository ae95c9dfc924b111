"""The command line, the Python package and the R package refuse the same
bad value with the same message: for each case of a table, the line the
command line writes after "tarnwick: ", the Python exception's text and R's
condition message are compared, less the name of the file read (quoted or
not) that may lead a message about its content, each host's spelling of a
name (--theta-root, theta_root, thetaRoot) read as one, a name with its value
as each host types it (--theta -1, theta = -1, theta=-1) as one, and a value
quoted by the command line ('-1') as the value.

    python3 same_messages.py --cli TARNWICK [--rscript RSCRIPT]

Run from the top of the source tree, with the Python package importable
(PYTHONPATH and the libraries' variables, as the package's tests run) and the
R package on R_LIBS.
"""

import argparse
import re
import subprocess
import sys
import warnings

import tarnwick

COUNTS = "600,200,90,80,30"
ALIGNMENT = "docs/examples/apes.fa.gz"

# (what is refused, the command line's arguments, the Python call, the R call,
#  the file name a host may put ahead of the message)
CASES = [
    ("a parameter outside the region", ["probs", "0.3", "0.1", "1e-200", "0.2"],
     "tarnwick.probs(0.3, 0.1, 1e-200, 0.2)", "tarnwick_probs(0.3, 0.1, 1e-200, 0.2)", None),
    ("a confidence level outside (0, 1)", ["fit", "--counts", COUNTS, "--level", "2"],
     f"tarnwick.fit([{COUNTS}], level=2)", f"tarnwick_fit(c({COUNTS}), level = 2)", None),
    ("a fixed theta that is not positive", ["fit", "--counts", COUNTS, "--theta", "-1"],
     f"tarnwick.fit([{COUNTS}], theta=-1)", f"tarnwick_fit(c({COUNTS}), theta = -1)", None),
    ("a fixed tau that is negative, in a scan",
     ["scan", "docs/examples/scan_example.maf.gz", "--window", "100kb", "--tau", "-1"],
     "tarnwick.scan('docs/examples/scan_example.maf.gz', window='100kb', tau=-1)",
     "tarnwick_scan('docs/examples/scan_example.maf.gz', window = '100kb', fix = c(tau = -1))",
     None),
    ("two fixed parameters", ["fit", "--counts", COUNTS, "--theta", "0.01", "--tau", "0.1"],
     f"tarnwick.fit([{COUNTS}], theta=0.01, tau=0.1)",
     f"tarnwick_fit(c({COUNTS}), theta = 0.01, fix = c(tau = 0.1))", None),
    ("a bootstrap seed below 0",
     ["fit", "--counts", COUNTS, "--bootstrap", "10", "--seed", "-1"],
     f"tarnwick.fit([{COUNTS}], bootstrap=10, seed=-1)",
     f"tarnwick_fit(c({COUNTS}), bootstrap = 10, seed = -1)", None),
    ("a bootstrap without a seed", ["fit", "--counts", COUNTS, "--bootstrap", "10"],
     f"tarnwick.fit([{COUNTS}], bootstrap=10)", f"tarnwick_fit(c({COUNTS}), bootstrap = 10)",
     None),
    ("a simulation seed above 2^32 - 1", ["simulate", "--branch", "1", "--seed", "4294967296"],
     "tarnwick.simulate('ACGT', 1, seed=2**32)", "tarnwick_simulate('ACGT', 1, seed = 2^32)", None),
    ("a negative branch", ["simulate", "--branch", "-1", "--seed", "1"],
     "tarnwick.simulate('ACGT', -1, seed=1)", "tarnwick_simulate('ACGT', -1, seed = 1)", None),
    ("a taxon the alignment lacks", ["count", ALIGNMENT, "--taxa", "pan,homo,x"],
     f"tarnwick.count('{ALIGNMENT}', taxa=('pan', 'homo', 'x'))",
     f"tarnwick_count('{ALIGNMENT}', taxa = c('pan', 'homo', 'x'))", ALIGNMENT),
    ("an alignment that is not there", ["count", "no/such/alignment.fa"],
     "tarnwick.count('no/such/alignment.fa')", "tarnwick_count('no/such/alignment.fa')",
     "no/such/alignment.fa"),
]


def camel(words, separator):
    first, *rest = words.split(separator)
    return first + "".join(word[:1].upper() + word[1:] for word in rest)


def canonical(message):
    """One spelling of every name and value."""
    message = re.sub(r"--([a-z0-9]+(?:-[a-z0-9]+)*)", lambda m: camel(m.group(1), "-"), message)
    message = re.sub(r"\b([a-z0-9]+(?:_[a-z0-9]+)+)\b", lambda m: camel(m.group(1), "_"), message)
    message = re.sub(r"\b([A-Za-z0-9]+) ?= ?(?=\S)", r"\1 ", message)
    return re.sub(r"\bnot '([^' ]*)'", r"not \1", message)


def command_line(cli, arguments):
    result = subprocess.run([cli, *arguments], capture_output=True, text=True)
    lines = result.stderr.splitlines()
    if result.returncode != 2 or len(lines) != 1 or not lines[0].startswith("tarnwick: "):
        return f"<status {result.returncode}: {result.stderr!r}>"
    return lines[0][len("tarnwick: "):]


def without_file_name(message, file_name):
    for named in (f"{file_name}: ", f"'{file_name}': "):
        if file_name and message.startswith(named):
            return message[len(named):]
    return message


def python_message(call):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            eval(call, {"tarnwick": tarnwick})
        except Exception as error:  # each host's own exception classes
            return str(error)
    return "<no error>"


def r_messages(rscript):
    program = "library(tarnwick)\n" + "".join(
        f"cat(tryCatch({{{call}; '<no error>'}}, error = conditionMessage), '\\n', sep = '')\n"
        for _, _, _, call, _ in CASES)
    result = subprocess.run([rscript, "--vanilla", "-e", program], capture_output=True,
                            text=True)
    if result.returncode != 0:
        sys.exit(f"R failed: {result.stderr}")
    return result.stdout.splitlines()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0].replace("\n", " "))
    parser.add_argument("--cli", required=True, help="the tarnwick program")
    parser.add_argument("--rscript", help="Rscript, to compare the R package too")
    arguments = parser.parse_args()
    in_r = r_messages(arguments.rscript) if arguments.rscript else [None] * len(CASES)
    failures = 0
    for (what, cli_arguments, python_call, _, file_name), r_message in zip(CASES, in_r):
        messages = {"command line": command_line(arguments.cli, cli_arguments),
                    "Python": python_message(python_call)}
        if r_message is not None:
            messages["R"] = r_message
        if len({canonical(without_file_name(m, file_name)) for m in messages.values()}) != 1:
            failures += 1
            shown = "\n".join(f"  {host}: {message}" for host, message in messages.items())
            print(f"{what}: the hosts say different things\n{shown}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"{len(CASES)} refusals, the same message in {', '.join(messages)}")


if __name__ == "__main__":
    main()
