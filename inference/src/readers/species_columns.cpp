// Columns of three species of one or several rows each: their classes, exact
// expected counts over a base drawn from each species, and runs of them.
#include "readers/species_columns.hpp"

#include <fstream>
#include <sstream>

#include "common/report.hpp"

namespace tarnwick_inference {
namespace {

// A byte as a base code 0..3, or a flag: the flags of a column or-ed
// together give its reason by precedence, the highest flag winning.
constexpr unsigned char kOtherFlag = 4;
// Each flag is a single bit above the base codes 0 to 3, so or-ing codes keeps every flag, while
// or-ing bases alone stays below 4.
constexpr unsigned char kAmbiguousFlag = 8;
constexpr unsigned char kGapFlag = 16;
constexpr unsigned char kBases = 4;
// Keys 0 to 4 are site-pattern classes and the reasons follow, so Gap becomes 5, Ambiguous 6 and
// Other 7.
constexpr int kFirstReasonKey = 5;

// Lookup table built at compile time. Every byte starts as Other and the listed characters then
// overwrite their entries, so a byte that no list names stays Other. U shares the code of T.
struct Codes {
    unsigned char code[256] = {};
    constexpr Codes() {
        for (unsigned char &c : code) {
            c = kOtherFlag;
        }
        const char *const bases[kBases] = {"Aa", "Cc", "Gg", "TtUu"};
        for (unsigned char base = 0; base < kBases; ++base) {
            for (const char *p = bases[base]; *p != '\0'; ++p) {
                code[static_cast<unsigned char>(*p)] = base;
            }
        }
        for (const char *p = "NRYSWKMBDHVnryswkmbdhv?"; *p != '\0'; ++p) {
            code[static_cast<unsigned char>(*p)] = kAmbiguousFlag;
        }
        code[static_cast<unsigned char>('-')] = kGapFlag;
        code[static_cast<unsigned char>('.')] = kGapFlag;
    }
};
constexpr Codes kCodes;

// The class from which of the pairs (1,2), (1,3), (2,3) agree (bits 0, 1, 2).
constexpr int kClassOfAgreement[8] = {TARNWICK_CLASS_XYZ, TARNWICK_CLASS_XXY, TARNWICK_CLASS_XYX,
                                      TARNWICK_CLASS_XYZ, TARNWICK_CLASS_YXX, TARNWICK_CLASS_XYZ,
                                      TARNWICK_CLASS_XYZ, TARNWICK_CLASS_XXX};

// Expects at least one flag to be set: whatever is neither gap nor ambiguous is reported as Other.
int reasonKey(unsigned flags) {
    if ((flags & kGapFlag) != 0) {
        return kFirstReasonKey + static_cast<int>(SkipReason::Gap);
    }
    if ((flags & kAmbiguousFlag) != 0) {
        return kFirstReasonKey + static_cast<int>(SkipReason::Ambiguous);
    }
    return kFirstReasonKey + static_cast<int>(SkipReason::Other);
}

// Splits at whitespace; a blank line gives an empty vector, which readSampleSpecies uses to skip
// it.
std::vector<std::string> fields(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

// Returns a class, or a reason key from 5 up. The bytes A, '-' and N give 0 | 16 | 8 = 24, whose
// gap bit wins: key 5.
int classOfColumn(unsigned char a, unsigned char b, unsigned char c) {
    const unsigned ca = kCodes.code[a];
    const unsigned cb = kCodes.code[b];
    const unsigned cc = kCodes.code[c];
    const unsigned flags = ca | cb | cc;
    if (flags < kBases) {
        // A, A, G have codes 0, 0, 2, so only the first pair agrees and index 1 gives XXY. Indices
        // 3, 5 and 6 cannot occur, since two agreeing pairs force the third.
        const unsigned agreement = static_cast<unsigned>(ca == cb) |
                                   static_cast<unsigned>(ca == cc) << 1 |
                                   static_cast<unsigned>(cb == cc) << 2;
        return kClassOfAgreement[agreement];
    }
    return reasonKey(flags);
}

ColumnOutcome expectedClasses(const std::array<std::vector<unsigned char>, 3> &bytes) {
    ColumnOutcome outcome;
    std::array<std::array<double, kBases>, 3> share{};
    unsigned missingFlags = 0;
    for (std::size_t s = 0; s < 3; ++s) {
        int held = 0;
        unsigned flags = 0;
        for (const unsigned char byte : bytes[s]) {
            const unsigned code = kCodes.code[byte];
            if (code < kBases) {
                share[s][code] += 1.0;
                ++held;
            } else {
                flags |= code;
            }
        }
        // A species without a base makes the whole column unusable; one without any byte counts as
        // a gap. Skipping it here also avoids dividing by zero below.
        if (held == 0) {
            missingFlags |= flags == 0 ? kGapFlag : flags;
            continue;
        }
        for (double &p : share[s]) {
            p /= held;
        }
    }
    if (missingFlags != 0) {
        outcome.reason = static_cast<SkipReason>(reasonKey(missingFlags) - kFirstReasonKey);
        return outcome;
    }
    double xxx = 0, xxy = 0, yxx = 0, xyx = 0;
    for (std::size_t b = 0; b < kBases; ++b) {
        const double p1 = share[0][b], p2 = share[1][b], p3 = share[2][b];
        xxx += p1 * p2 * p3;
        xxy += p1 * p2 * (1.0 - p3);
        yxx += p2 * p3 * (1.0 - p1);
        xyx += p1 * p3 * (1.0 - p2);
    }
    // The remainder can fall slightly below zero by rounding, so it is clamped.
    const double xyz = 1.0 - xxx - xxy - yxx - xyx;
    outcome.classes = {xxx, xxy, yxx, xyx, xyz > 0.0 ? xyz : 0.0};
    return outcome;
}

// Columns beyond `positions` have no reference position and go into a run of zero width after the
// positioned one. From position 100, 3 positions and 5 columns give [100, 103) with 3 columns and
// then [103, 103) with 2.
void RunBuilder::addSkipped(SkipReason reason, std::int64_t positions, std::int64_t columns) {
    if (positions > 0) {
        SiteRun run;
        run.reason = reason;
        run.start = position_;
        run.end = position_ + positions;
        run.columns = positions;
        position_ = run.end;
        runs_.push_back(run);
    }
    if (columns > positions) {
        SiteRun run;
        run.reason = reason;
        run.start = run.end = position_;
        run.columns = columns - positions;
        runs_.push_back(run);
    }
    // No column key equals -1, so the key of an earlier column no longer stands for the last run.
    lastKey_ = -1;
}

void RunBuilder::clip() {
    if (region_.chromosome.empty()) {
        return;
    }
    std::size_t kept = 0;
    // Compacts in place: `kept` never passes the run being read, and the run is a copy. For region
    // [100, 200), a run [90, 110) becomes [100, 110) with 10 columns; a zero-width run is kept at
    // 100 but dropped at 200.
    for (SiteRun run : runs_) {
        if (run.start == run.end) {
            if (run.start < region_.start || run.start >= region_.end) {
                continue;
            }
        } else {
            if (run.end <= region_.start || run.start >= region_.end) {
                continue;
            }
            run.start = run.start > region_.start ? run.start : region_.start;
            run.end = run.end < region_.end ? run.end : region_.end;
            run.columns = run.end - run.start;
        }
        runs_[kept++] = run;
    }
    runs_.resize(kept);
    lastKey_ = -1;
}

// Keeps the file order of the samples beside the map, because samplesOfSpecies picks default taxa
// by first appearance.
SampleSpecies readSampleSpecies(const std::string &path) {
    SampleSpecies samples;
    samples.path = path;
    std::ifstream in(path);
    if (!in) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot open samples file '" + path + "'");
    }
    std::string line;
    // Blank and comment lines are counted too, so messages give the line's true number in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> words = fields(line);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        const std::string where = "samples file '" + path + "' line " + std::to_string(number);
        if (words.size() != 2) {
            throw badData(where + ": expected two columns, sample and species; found " +
                          std::to_string(words.size()));
        }
        if (!samples.species.emplace(words[0], words[1]).second) {
            throw badData(where + ": sample '" + words[0] + "' is listed twice");
        }
        samples.order.push_back(words[0]);
    }
    if (samples.order.empty()) {
        throw badData("samples file '" + path + "' lists no sample");
    }
    return samples;
}

// `taxa` is both input and output: left empty, it receives the first three distinct species of the
// file; otherwise it must hold three names. Samples of any further species are ignored.
std::array<std::vector<std::string>, 3> samplesOfSpecies(const SampleSpecies &samples,
                                                         std::vector<std::string> &taxa) {
    if (taxa.empty()) {
        for (const std::string &sample : samples.order) {
            const std::string &species = samples.species.at(sample);
            bool seen = false;
            for (const std::string &t : taxa) {
                seen = seen || t == species;
            }
            // Species listed in the order H, C, H, G, O give the taxa H, C, G.
            if (!seen && taxa.size() < 3) {
                taxa.push_back(species);
            }
        }
        if (taxa.size() < 3) {
            throw badData("samples file '" + samples.path + "' names " +
                          std::to_string(taxa.size()) + " species; three are needed");
        }
    }
    std::array<std::vector<std::string>, 3> bySpecies;
    for (const std::string &sample : samples.order) {
        const std::string &species = samples.species.at(sample);
        for (std::size_t s = 0; s < 3; ++s) {
            if (taxa[s] == species) {
                bySpecies[s].push_back(sample);
            }
        }
    }
    for (std::size_t s = 0; s < 3; ++s) {
        if (bySpecies[s].empty()) {
            throw badArgument("species '" + taxa[s] +
                              "' of --taxa has no sample in samples file '" + samples.path + "'");
        }
    }
    return bySpecies;
}

}  // namespace tarnwick_inference
