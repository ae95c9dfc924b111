// Writes the golden table (see golden.hpp) from the module built beside it:
//
//   golden_generate OUTPUT [MODULE]
//
// Run it only when the recorded bits are meant to change, and commit the new
// table together with the change that explains it. The parameter sets and
// the seeds live here; the tests read them back from the table.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "golden.hpp"

namespace {

using tarnwick_golden::hex;
using tarnwick_golden::Params;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The least positive double, 2^-1074 (about 4.9e-324): still above 0, so a branch of this length
// is not the same input as one of length 0.
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();

// R's NA: a signalling NaN with the payload 1954, as R hosts pass it.
double rNA() {
    const std::uint64_t bits = 0x7ff00000000007a2;
    double x = 0.0;
    // The bits are copied rather than computed, because arithmetic on a signalling NaN sets its
    // quiet bit: 0x7ff00000000007a2 would become 0x7ff80000000007a2, a different input row.
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A run of rows under one heading. The heading must stay on one line: main puts a single '#'
// before it, and readTable would take a second line for a record and reject the table.
struct Group {
    const char *comment;
    std::vector<Params> params;
};

// Each row is tau, t12, thetaRoot, thetaInner. Groups and rows reach the table in the order given
// here, and the sign of -0.0 survives because hex() writes it.
std::vector<Group> parameterGroups() {
    std::vector<Group> groups = {
        {"the host's example and other ordinary trees",
         {{0.3, 0.1, 0.5, 0.2},
          {1.0, 1.0, 1.0, 1.0},
          {2.0, 2.0, 2.0, 2.0},
          {0.01, 0.01, 0.01, 0.01},
          {0.75, 0.375, 0.003, 0.75}}},
        {"no inner branch: every case I value is 0",
         {{0.0, 0.0, 0.9, 0.9}, {0.0, 0.5, 1.0, 2.0}, {-0.0, 0.0, 1.0, 1.0}}},
        {"a very short tree: pxyz rounds to -2^-53",  //
         {{0.0, 0.0, 1e-9, 1e-9}}},
        {"case II weight exactly 0 (q at or below 2^-54)",
         {{20.0, 0.1, 1.0, 1.0}, {20.0, 0.0, 0.5, 1.0}}},
        {"deep split: close to 1/16, 3/16, 3/16, 3/16, 6/16",  //
         {{0.2, 50.0, 1.0, 1.0}}},
        {"corners of the range where the five add up to 1",
         {{1000.0, 1000.0, 1e6, 1e6},
          {1000.0, 1000.0, 1e-9, 1e-9},
          {1000.0, 0.0, 1e6, 1e-9},
          {0.0, 1000.0, 1e-9, 1e6},
          {1e-6, 1e-6, 1e6, 1e-9},
          {0.1, 0.2, 1e-9, 1e6}}},
        {"tiny and subnormal branch lengths",
         {{1e-300, 0.0, 1.0, 1.0},
          {kSmallestSubnormal, 0.0, 1.0, 1.0},
          {0.5, kSmallestSubnormal, 1.0, 1.0}}},
        {"outside the model's range: IEEE infinities, NaNs and negative values",
         {{0.3, 0.1, 0.0, 0.2},
          {0.3, 0.1, 0.5, 0.0},
          {0.3, 0.1, 0.0, 0.0},
          {-0.5, 0.1, 0.5, 0.2},
          {0.3, -0.1, 0.5, 0.2},
          {0.3, 0.1, -0.5, 0.2},
          {0.3, 0.1, -0.75, 0.2},
          {0.3, 0.1, 0.5, -0.75},
          {kInf, 0.1, 0.5, 0.2},
          {0.3, kInf, 0.5, 0.2},
          {0.3, 0.1, kInf, kInf},
          {kNaN, 0.1, 0.5, 0.2},
          {0.3, 0.1, 1e300, 1e300}}},
        {"R's NA in one parameter comes out as NA (quieted) in every result",
         {{rNA(), 0.1, 0.5, 0.2},
          {0.3, rNA(), 0.5, 0.2},
          {0.3, 0.1, rNA(), 0.2},
          {0.3, 0.1, 0.5, rNA()}}},
    };
    Group grid{"a grid over tau, t12 and two population sizes", {}};
    // 4 values of tau by 2 of t12 by 2 theta pairs give 16 rows, with the theta pair changing
    // fastest; a pair is (thetaRoot, thetaInner).
    for (double tau : {0.01, 0.2, 1.5, 12.0}) {
        for (double t12 : {0.05, 0.7}) {
            for (const auto &thetas : {std::pair{0.002, 0.01}, std::pair{0.5, 0.05}}) {
                grid.params.push_back({tau, t12, thetas.first, thetas.second});
            }
        }
    }
    groups.push_back(grid);
    return groups;
}

// Codes 1 to 4 in the demonstration's cycle, and a mix with codes that match
// no base (0, 5 to 9), each repeated to 64 sites.
std::vector<int> repeated(const std::string &pattern) {
    // The pattern must not be empty, since its length is the divisor of the index. "1234" fits 16
    // times into 64 sites, and a pattern of 16 digits 4 times.
    std::vector<int> codes;
    for (std::size_t i = 0; i < 64; ++i) {
        codes.push_back(pattern[i % pattern.size()] - '0');
    }
    return codes;
}

// Besides ordinary branch lengths, the cases hold a length of 0, a negative one and a NaN, so the
// table also fixes what the module gives for those.
std::vector<tarnwick_golden::SequenceCase> sequenceCases() {
    const std::vector<int> cycle = repeated("1234");
    const std::vector<int> mixed = repeated("1234051239876543");
    return {
        {1u, 1.0, cycle},  {42u, 0.05, cycle}, {2024u, 0.75, mixed},     {7u, 30.0, cycle},
        {99u, 0.0, mixed}, {5u, -0.25, mixed}, {123456789u, 3.0, mixed}, {11u, kNaN, mixed},
    };
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: golden_generate OUTPUT [MODULE]\n");
        return 2;
    }
    const char *modulePath = argc == 3 ? argv[2] : TARNWICK_MODULE_PATH;
    // RTLD_NOW binds every function at load, so a module with an unresolved symbol fails here and
    // not halfway through the table. A path without a slash is looked up in the loader's search
    // directories, not in the current one.
    void *handle = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "golden_generate: %s\n", dlerror());
        return 1;
    }
    const tarnwick_golden::Exports exports = tarnwick_golden::resolveExports(handle);
    if (!exports.complete()) {
        std::fprintf(stderr, "golden_generate: %s lacks an export\n", modulePath);
        return 1;
    }
    // Mode "w" empties an existing table at once, so the file is opened only after the module has
    // loaded and shown all its exports; a wrong MODULE leaves the old table as it was.
    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }

    std::fprintf(
        out,
        "# Golden table of tarnwick: written by golden_generate (tests/golden/generate.cpp)\n"
        "# from the module; every build must reproduce it bit for bit.\n"
        "#\n"
        "# probs TAU T12 THETAROOT THETAINNER PXXX PXXY PYXX PXYX PXYZ\n");
    {
        // Only descriptor 1 is redirected; the table has its own stream and is still written. The
        // enclosing block restores standard output before the sim records.
        tarnwick_golden::SilencedStdout silenced;
        for (const Group &g : parameterGroups()) {
            std::fprintf(out, "\n# %s\n", g.comment);
            for (const Params &p : g.params) {
                // The expected values come from the five single exports; tripleProb must be
                // present but is not called here.
                const tarnwick_golden::Five r = tarnwick_golden::singleResults(exports, p);
                std::string line = "probs";
                for (double x : {p.tau, p.t12, p.thetaRoot, p.thetaInner}) {
                    line += " " + hex(x);
                }
                // This only widens the gap between the 4 parameters and the 5 results. readTable
                // splits at any white space and counts 9 fields.
                line += " ";
                for (double x : r) {
                    line += " " + hex(x);
                }
                // The rounded %g values are for human readers: readTable cuts the line at '#', so
                // only the hex fields count.
                std::fprintf(out, "%s  # %g %g %g %g\n", line.c_str(), p.tau, p.t12, p.thetaRoot,
                             p.thetaInner);
            }
        }
    }

    std::fprintf(out,
                 "\n# sim SEED BRANCHLENGTH ANCESTRAL SIMULATED: srand(SEED), then one\n"
                 "# simnucleotides call; one digit a site\n");
    for (const tarnwick_golden::SequenceCase &s : sequenceCases()) {
        // simulate() calls srand for each case, so a record's draws do not continue those of the
        // record before it.
        const std::vector<int> simulated = tarnwick_golden::simulate(exports, s);
        // A simulated code outside 0 to 9 would be written as '?', which readTable refuses as a
        // malformed sim record.
        std::fprintf(out, "sim %u %s %s %s\n", s.seed, hex(s.branchLength).c_str(),
                     tarnwick_golden::digits(s.ancestral).c_str(),
                     tarnwick_golden::digits(simulated).c_str());
    }
    // Buffered text may reach the disk only now, so a full disk can first show up as a failure of
    // this call.
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The pointers in exports lead into the module, so it is unloaded only after the last call
    // through them.
    dlclose(handle);
    return 0;
}
