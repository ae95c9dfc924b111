#include "simulation.hpp"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "arguments.hpp"
#include "failure.hpp"
#include "input.hpp"

namespace tarnwick_cli {
namespace {

constexpr const char kBases[] = "ACGT";  // codes 1, 2, 3, 4
constexpr size_t kFastaWidth = 60;
// simnucleotides counts sites in an int.
constexpr long long kMaxSites = INT_MAX;

int codeOf(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'A':
            return 1;
        case 'C':
            return 2;
        case 'G':
            return 3;
        case 'T':
            return 4;
        default:
            return 0;
    }
}

struct Sequence {
    std::string name;
    std::vector<int> codes;
};

std::vector<int> allocateCodes(long long count) {
    try {
        std::vector<int> codes;
        codes.reserve(static_cast<size_t>(count));
        return codes;
    } catch (const std::bad_alloc &) {
        throw badInput("cannot allocate " + std::to_string(count) + " sites");
    } catch (const std::length_error &) {
        throw badInput("cannot allocate " + std::to_string(count) + " sites");
    }
}

Sequence demonstrationCycle(long long sites) {
    Sequence s{"cycle", allocateCodes(sites)};
    for (long long i = 0; i < sites; ++i) {
        s.codes.push_back(static_cast<int>(i % 4) + 1);
    }
    return s;
}

// The first record of a FASTA file: its name (the header up to the first
// blank) and its bases; blanks within sequence lines are ignored.
Sequence readFirstRecord(const std::string &path) {
    Input input(path);
    std::istream &in = input.stream();
    const std::string &where = input.name();

    std::string line;
    while (std::getline(in, line) && line.find_first_not_of(" \t\r") == std::string::npos) {
    }
    input.checkRead();
    if (line.empty() || line[0] != '>') {
        throw badInput(where + ": not FASTA: the first record must start with '>'");
    }
    Sequence s;
    s.name = line.substr(1, line.find_first_of(" \t\r", 1) - 1);
    const std::string record =
        s.name.empty() ? std::string("the first record") : "record " + s.name;
    long long position = 0;
    while (std::getline(in, line) && (line.empty() || line[0] != '>')) {
        for (const char letter : line) {
            if (letter == ' ' || letter == '\t' || letter == '\r') {
                continue;
            }
            ++position;
            const int code = codeOf(letter);
            if (code == 0) {
                const std::string shown =
                    std::isprint(static_cast<unsigned char>(letter)) != 0
                        ? std::string(1, letter)
                        : "byte " + std::to_string(static_cast<unsigned char>(letter));
                throw badInput(where + ": " + record + ", position " + std::to_string(position) +
                               ": letter '" + shown + "' is not A, C, G or T");
            }
            if (position > kMaxSites) {
                throw badInput(where + ": " + record + " is longer than " +
                               std::to_string(kMaxSites) + " sites");
            }
            try {
                s.codes.push_back(code);
            } catch (const std::bad_alloc &) {
                throw badInput(where + ": " + record + " is too long to hold in memory");
            }
        }
    }
    input.checkRead();
    if (s.codes.empty()) {
        throw badInput(where + ": " + record + " is empty");
    }
    return s;
}

// A seed for a run that names none: the clock and the process, mixed.
unsigned freshSeed() {
    const unsigned long long mix =
        static_cast<unsigned long long>(std::time(nullptr)) * 2654435761u ^
        static_cast<unsigned long long>(getpid());
    return static_cast<unsigned>(mix ^ (mix >> 32));
}

struct SimulateOptions {
    std::optional<double> branch;
    std::optional<unsigned> seed;
    std::optional<long long> sites;
    std::optional<std::string> fasta;
};

SimulateOptions parseOptions(const std::vector<std::string> &args) {
    SimulateOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &flag = args[i];
        if (flag != "--branch" && flag != "--seed" && flag != "--sites" && flag != "--fasta") {
            throw badInput("simulate: unknown argument '" + flag + "'");
        }
        if (i + 1 == args.size()) {
            throw badInput("simulate: " + flag + " needs a value");
        }
        const std::string &value = args[++i];
        if (flag == "--branch") {
            o.branch = parseLength("--branch", value);
        } else if (flag == "--seed") {
            o.seed = parseSeed(value);
        } else if (flag == "--sites") {
            o.sites = parsePositiveCount("--sites", value, kMaxSites);
        } else {
            o.fasta = value;
        }
    }
    if (!o.branch) {
        throw badInput("simulate needs --branch B");
    }
    if (o.sites && o.fasta) {
        throw badInput("simulate takes --sites N or --fasta FILE, not both");
    }
    return o;
}

}  // namespace

int runSimulation(const Module &module, const std::vector<std::string> &args) {
    const SimulateOptions o = parseOptions(args);
    Sequence s = o.fasta ? readFirstRecord(*o.fasta) : demonstrationCycle(o.sites.value_or(1000));
    const unsigned seed = o.seed ? *o.seed : freshSeed();
    const int count = static_cast<int>(s.codes.size());
    const double branch = *o.branch;

    std::srand(seed);
    module.exports().simnucleotides(s.codes.data(), &count, &branch, s.codes.data());

    std::printf(">%s simulated branch=%s seed=%u\n", s.name.empty() ? "sequence" : s.name.c_str(),
                shortestText(branch).c_str(), seed);
    std::string line;
    for (size_t start = 0; start < s.codes.size(); start += kFastaWidth) {
        line.clear();
        for (size_t i = start; i < s.codes.size() && i < start + kFastaWidth; ++i) {
            const int code = s.codes[i];
            if (code < 1 || code > 4) {
                throw Failure(kExitNoModule, "the module returned the code " +
                                                 std::to_string(code) + ", not 1 to 4");
            }
            line.push_back(kBases[code - 1]);
        }
        line.push_back('\n');
        std::fputs(line.c_str(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        throw Failure(kExitNoModule, "cannot write the simulated sequence");
    }
    return 0;
}

int runDemonstration(const Module &module, const std::vector<std::string> &args) {
    if (!args.empty()) {
        throw badInput("demo takes no arguments");
    }
    module.exports().demonstration();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        throw Failure(kExitNoModule, "cannot write the demonstration");
    }
    return 0;
}

}  // namespace tarnwick_cli
