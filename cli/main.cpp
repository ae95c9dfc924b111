// tarnwick: the command-line host of the tarnwick module and its inference
// library. probs, simulate and demo load the module by name at run time, as
// any host does; count, fit and scan call the inference library.
#include <cstdio>
#include <exception>
#include <string>

#include "command_line.hpp"
#include "counting.hpp"
#include "failure.hpp"
#include "fitting.hpp"
#include "output.hpp"
#include "probabilities.hpp"
#include "scanning.hpp"
#include "simulation.hpp"
#include "standard_descriptors.hpp"
#include "text.hpp"
#include "usage.hpp"

namespace {

int run(int argc, char **argv) {
    const tarnwick_cli::CommandLine c(argc, argv);
    const std::string &command = c.command();
    // Help and version are answered before c.check(), so a command line it would reject can still
    // ask for them.
    if (c.helpAsked() || command == "help") {
        // "tarnwick help fit" takes the topic from the first argument, while "tarnwick fit --help"
        // takes it from the command.
        const std::string about =
            command == "help" && !c.arguments().empty() ? c.arguments()[0] : command;
        // An empty topic and "help" itself skip the command test and go straight to helpText.
        if (about != "help" && !about.empty() && !tarnwick_cli::knownCommand(about)) {
            throw tarnwick_cli::badInput("no help on " + tarnwick_cli::quoted(about) +
                                         ": not a command; see tarnwick --help");
        }
        tarnwick_cli::writeStandardOutput(tarnwick_cli::helpText(about), "the help");
        return 0;
    }
    if (c.versionAsked()) {
        tarnwick_cli::writeStandardOutput("tarnwick " TARNWICK_VERSION "\n", "the version");
        return 0;
    }
    c.check();
    if (command == "probs") {
        return tarnwick_cli::runProbabilities(c);
    }
    if (command == "simulate") {
        return tarnwick_cli::runSimulation(c);
    }
    if (command == "demo") {
        return tarnwick_cli::runDemonstration(c);
    }
    if (command == "count") {
        return tarnwick_cli::runCount(c);
    }
    if (command == "scan") {
        return tarnwick_cli::runScan(c);
    }
    // Whatever matched no branch above runs as fit, so a new command needs its own branch before
    // this line.
    return tarnwick_cli::runFit(c);
}

}  // namespace

int main(int argc, char **argv) {
    // Comes before anything can open a file: POSIX gives out the lowest free descriptor, so a file
    // opened while 1 or 2 is closed would receive what is meant for standard output or error.
    tarnwick_cli::openClosedStandardDescriptors();
    try {
        return run(argc, argv);
    } catch (const tarnwick_cli::Failure &failure) {
        // A Failure brings its own exit status; other standard exceptions, such as std::bad_alloc,
        // end with kExitFailure.
        std::fprintf(stderr, "tarnwick: %s\n", failure.what());
        return failure.status();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnwick: %s\n", error.what());
        return tarnwick_cli::kExitFailure;
    }
}
