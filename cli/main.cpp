// tarnwick: the command-line host of the tarnwick module. It loads the
// module by name at run time, as any host does, and calls its exports.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "failure.hpp"
#include "module.hpp"
#include "probabilities.hpp"
#include "simulation.hpp"

namespace {

constexpr const char kUsage[] =
    "usage: tarnwick [--library PATH] COMMAND ...\n"
    "\n"
    "Site-pattern probabilities and sequence simulation for three taxa on the\n"
    "species tree ((1,2),3): gene trees from the coalescent, substitutions under\n"
    "Jukes-Cantor. Times and population sizes are in expected substitutions per site.\n"
    "\n"
    "commands:\n"
    "  probs TAU T12 THETA_ROOT THETA_INNER\n"
    "      The probabilities of the five site-pattern classes xxx, xxy, yxx, xyx\n"
    "      and xyz of one site (letters name the bases of taxa 1, 2, 3), for inner\n"
    "      branch TAU >= 0, split age T12 >= 0 of taxa 1 and 2, and population sizes\n"
    "      THETA_ROOT, THETA_INNER > 0. Prints a header and one tab-separated row.\n"
    "  probs --table FILE\n"
    "      The same for every row of four tab- or comma-separated parameters in\n"
    "      FILE ('-' for standard input; a header line is allowed).\n"
    "  simulate --branch B [--seed S] [--sites N | --fasta FILE]\n"
    "      Evolves a sequence along a branch of length B and writes FASTA: the\n"
    "      cycle ACGT... of N sites (default 1000), or the first record of FILE.\n"
    "      --seed seeds the C runtime's generator; without it the seed used is shown.\n"
    "  demo\n"
    "      The module's demonstration: 2000 lines from its entry point 'main'.\n"
    "\n"
    "options:\n"
    "  --library PATH  the module to load (also TARNWICK_LIBRARY); by default the\n"
    "                  one beside this program, then the installed one\n"
    "  --keep-trace    (probs) keep the module's trace lines on standard output,\n"
    "                  ahead of the results; by default they go to standard error\n"
    "  --help          this text\n"
    "\n"
    "Bad input exits with status 2; a module that cannot be used or output that\n"
    "cannot be written, with 1.\n";

struct CommandLine {
    std::string library;
    bool keepTrace = false;
    std::string command;
    std::vector<std::string> args;
};

CommandLine parseCommandLine(int argc, char **argv) {
    CommandLine c;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--library" || arg == "--keep-trace") {
            if (arg == "--keep-trace") {
                c.keepTrace = true;
            } else if (i + 1 < argc) {
                c.library = argv[++i];
            } else {
                throw tarnwick_cli::badInput("--library needs a path");
            }
        } else if (c.command.empty() && arg.rfind("--", 0) == 0 && arg != "--help") {
            throw tarnwick_cli::badInput("unknown option '" + arg + "'");
        } else if (c.command.empty()) {
            c.command = arg;
        } else {
            c.args.push_back(arg);
        }
    }
    return c;
}

int run(int argc, char **argv) {
    const CommandLine c = parseCommandLine(argc, argv);
    for (const std::string &arg : c.args) {
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (c.command == "--help" || c.command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (c.command.empty()) {
        throw tarnwick_cli::badInput("no command given; see tarnwick --help");
    }
    if (c.command != "probs" && c.command != "simulate" && c.command != "demo") {
        throw tarnwick_cli::badInput("unknown command '" + c.command + "'; see tarnwick --help");
    }
    const tarnwick_cli::Module module(c.library);
    if (c.command == "probs") {
        return tarnwick_cli::runProbabilities(module, c.args, c.keepTrace);
    }
    if (c.command == "simulate") {
        return tarnwick_cli::runSimulation(module, c.args);
    }
    return tarnwick_cli::runDemonstration(module, c.args);
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const tarnwick_cli::Failure &failure) {
        std::fprintf(stderr, "tarnwick: %s\n", failure.what());
        return failure.status();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnwick: %s\n", error.what());
        return tarnwick_cli::kExitNoModule;
    }
}
