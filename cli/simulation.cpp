#include "simulation.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "failure.hpp"
#include "fasta.hpp"
#include "module.hpp"
#include "output.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

constexpr char kBases[] = "ACGT";  // codes 1, 2, 3, 4
constexpr size_t kFastaWidth = 60;
constexpr long long kDefaultSites = 1000;
// simnucleotides counts sites in an int.
constexpr long long kMaxSites = INT_MAX;
// The cycle is simulated in pieces of whole FASTA lines: the module draws
// once per site in index order, so the pieces give the codes of one call.
constexpr size_t kPieceSites = kFastaWidth * 1024;
// A transition probability moved by more than this part of its value by the
// draw's resolution is worth a warning.
constexpr double kResolutionLimit = 0.01;

// A seed for a run that names none: the clock and the process, mixed.
unsigned freshSeed() {
    const unsigned long long mix =
        static_cast<unsigned long long>(std::time(nullptr)) * 2654435761u ^
        static_cast<unsigned long long>(getpid());
    return static_cast<unsigned>(mix ^ (mix >> 32));
}

std::string percent(double fraction) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, fraction >= 0.1 ? "%.0f %%" : "%.2g %%", fraction * 100);
    return buffer;
}

// The module draws r / 32768, so on a short branch the chance of a change is
// rounded to a few steps of 2^-15: say so (or refuse, with --strict) when
// that moves a transition probability by more than 1 % of its value.
void checkDrawResolution(double branch, bool strict) {
    double error = 0.0;
    tarnwick_draw_resolution(&branch, &error);
    if (!(error > kResolutionLimit)) {
        return;
    }
    const std::string text =
        "at branch length " + shortestText(branch) +
        " the module's 15-bit draw (steps of 2^-15) moves a transition probability by " +
        percent(error) + " of its Jukes-Cantor value";
    if (strict) {
        throw badInput(text + " (more than 1 %, refused under --strict)");
    }
    std::fprintf(stderr, "tarnwick: warning: %s\n", text.c_str());
}

// The FASTA lines of `codes`, `column` bases already on the current line.
std::string fastaLines(const std::vector<int> &codes, size_t &column) {
    std::string text;
    text.reserve(codes.size() + codes.size() / kFastaWidth + 1);
    for (const int code : codes) {
        if (code < 1 || code > 4) {
            throw hostFailure("the module returned the code " + std::to_string(code) +
                              ", not 1 to 4");
        }
        text.push_back(kBases[code - 1]);
        if (++column == kFastaWidth) {
            text.push_back('\n');
            column = 0;
        }
    }
    return text;
}

void simulate(const Module &module, std::vector<int> &codes, double branch) {
    const int count = static_cast<int>(codes.size());
    module.exports().simnucleotides(codes.data(), &count, &branch, codes.data());
}

}  // namespace

int runSimulation(const CommandLine &c) {
    if (!c.arguments().empty()) {
        throw badInput("simulate takes no argument " + quoted(c.arguments()[0]) +
                       "; see tarnwick simulate --help");
    }
    const auto branchText = c.value("--branch");
    if (!branchText) {
        throw badInput("simulate needs --branch B");
    }
    const double branch = parseLength("--branch", *branchText);
    const auto seedText = c.value("--seed");
    const unsigned seed =
        seedText ? static_cast<unsigned>(parseWhole("--seed", *seedText, UINT_MAX)) : freshSeed();
    const auto sitesText = c.value("--sites");
    const auto fasta = c.value("--fasta");
    if (sitesText && fasta) {
        throw badInput("simulate takes --sites N or --fasta FILE, not both");
    }
    const long long sites =
        sitesText ? parsePositiveCount("--sites", *sitesText, kMaxSites) : kDefaultSites;
    checkDrawResolution(branch, c.has("--strict"));

    FastaRecord record;
    if (fasta) {
        record = readFirstRecord(*fasta, kMaxSites);
    }
    const Module module(c.value("--library").value_or(""));
    const Output out(stdout, "the simulated sequence");
    const std::string name = !fasta ? "cycle" : record.name.empty() ? "sequence" : record.name;
    out.write(">" + name + " simulated branch=" + shortestText(branch) +
              " seed=" + std::to_string(seed) + "\n");

    std::srand(seed);
    size_t column = 0;
    if (fasta) {
        simulate(module, record.codes, branch);
        out.write(fastaLines(record.codes, column));
    } else {
        std::vector<int> piece;
        for (long long start = 0; start < sites; start += static_cast<long long>(kPieceSites)) {
            const long long end = std::min(sites, start + static_cast<long long>(kPieceSites));
            piece.resize(static_cast<size_t>(end - start));
            for (long long i = start; i < end; ++i) {
                piece[static_cast<size_t>(i - start)] = static_cast<int>(i % 4) + 1;
            }
            simulate(module, piece, branch);
            out.write(fastaLines(piece, column));
        }
    }
    if (column != 0) {
        out.write("\n");
    }
    out.flush();
    return 0;
}

int runDemonstration(const CommandLine &c) {
    if (!c.arguments().empty()) {
        throw badInput("demo takes no arguments");
    }
    const Module module(c.value("--library").value_or(""));
    errno = 0;
    module.exports().demonstration();
    const int printError = errno;
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        throwWriteFailure("the demonstration", errno != 0 ? errno : printError);
    }
    return 0;
}

}  // namespace tarnwick_cli
