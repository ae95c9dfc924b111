// Columns of three species of one or several rows each: their classes, exact
// expected counts over a base drawn from each species, and runs of them.
#include "readers/sample_columns.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "common/report.hpp"
#include "common/spelling.hpp"

namespace tarnwick_inference {
namespace {

// A byte as a base code 0..3, or a flag: the flags of a column or-ed
// together give its reason by precedence, the highest flag winning.
constexpr unsigned char kOtherFlag = 4;
constexpr unsigned char kAmbiguousFlag = 8;
constexpr unsigned char kGapFlag = 16;
// Base codes are 0 to 3 and every flag is a higher bit, so the or of a column's codes is below 4
// exactly when all its bytes are bases.
constexpr unsigned char kBases = 4;
// Keys share one number line: 0 to 4 are the classes, and from 5 on a key is 5 plus a SkipReason.
constexpr int kFirstReasonKey = 5;

// Filled at compile time. Every byte starts as kOtherFlag and the known characters then overwrite
// it, so any of the 256 byte values can be looked up without a range check. The characters listed
// here and those compared in columnKeys() must stay the same, or a column's key would depend on
// whether it fell into a group of sixteen.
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

// Expects at least one flag to be set; base codes or-ed in do no harm, as they lie in the two
// lowest bits. A base T (3) beside an N (8) and a gap (16) gives 27, which tests as a gap first.
int reasonKey(unsigned flags) {
    if ((flags & kGapFlag) != 0) {
        return kFirstReasonKey + static_cast<int>(SkipReason::Gap);
    }
    if ((flags & kAmbiguousFlag) != 0) {
        return kFirstReasonKey + static_cast<int>(SkipReason::Ambiguous);
    }
    return kFirstReasonKey + static_cast<int>(SkipReason::Other);
}

// Any run of white space separates words, so the CR of a CRLF line end disappears as well, and a
// blank line gives no words.
std::vector<std::string> fields(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

inline int classify(unsigned char a, unsigned char b, unsigned char c) {
    const unsigned ca = kCodes.code[a];
    const unsigned cb = kCodes.code[b];
    const unsigned cc = kCodes.code[c];
    const unsigned flags = ca | cb | cc;
    if (flags < kBases) {
        // For A, A, C only the first pair agrees, which gives index 1 and the class XXY. The
        // indexes 3, 5 and 6 cannot arise, since two agreeing pairs force the third to agree; the
        // table just needs some entry there.
        const unsigned agreement = static_cast<unsigned>(ca == cb) |
                                   static_cast<unsigned>(ca == cc) << 1 |
                                   static_cast<unsigned>(cb == cc) << 2;
        return kClassOfAgreement[agreement];
    }
    return reasonKey(flags);
}

// Sixteen bytes side by side (GCC's vector extensions, SSE2 on x86-64).
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);

// Copying through memcpy lets p have any alignment; sixteen bytes must be readable from it.
Lanes load(const unsigned char *p) {
    Lanes v;
    std::memcpy(&v, p, kLanes);
    return v;
}

// Lanes (0xFF where it holds) in which the three bytes are one base: upper
// case (bit 5 cleared) equal in all three, and one of A, C, G, T.
Lanes sameBase(const unsigned char *a, const unsigned char *b, const unsigned char *c) {
    // Clearing bit 5 turns 'a' (0x61) into 'A' (0x41). U is not among the bases tested here, so a
    // column holding a U is left to columnKeys(), which reads it as T.
    const Lanes ua = load(a) & 0xDF;
    const Lanes ub = load(b) & 0xDF;
    const Lanes uc = load(c) & 0xDF;
    const Lanes base = (ua == 'A') | (ua == 'C') | (ua == 'G') | (ua == 'T');
    return reinterpret_cast<Lanes>((ua == ub) & (ub == uc)) & reinterpret_cast<Lanes>(base);
}

// Bit i set where lane i holds (lanes 0x00 or 0xFF).
unsigned laneBits(Lanes v) {
#if defined(__SSE2__)
    // The builtin gathers the top bit of each byte while the loop below tests for non-zero; the
    // two agree because a lane is either 0x00 or 0xFF.
    return static_cast<unsigned>(
        __builtin_ia32_pmovmskb128(reinterpret_cast<__attribute__((vector_size(16))) char &>(v)));
#else
    unsigned bits = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        bits |= (v[lane] != 0 ? 1u : 0u) << lane;
    }
    return bits;
#endif
}

// The classOfColumn keys of sixteen columns at once: a class (0 to 4) where
// the three bytes are bases (A, C, G, T or U in either case), else 5 + the
// reason (gap before ambiguity code before anything else).
Lanes columnKeys(const unsigned char *a, const unsigned char *b, const unsigned char *c) {
    const Lanes raw[3] = {load(a), load(b), load(c)};
    Lanes upper[3], base[3], gap[3], ambiguous[3];
    for (int t = 0; t < 3; ++t) {
        Lanes u = raw[t] & 0xDF;
        // A true comparison is 0xFF in its lane, which added to a byte is the same as subtracting
        // 1.
        u += reinterpret_cast<Lanes>(u == 'U');  // U as T: 'T' is 'U' - 1
        upper[t] = u;
        base[t] = reinterpret_cast<Lanes>((u == 'A') | (u == 'C') | (u == 'G') | (u == 'T'));
        // Gaps and '?' are compared in the raw byte, because clearing bit 5 changes them too: '-'
        // (0x2D) would become 0x0D.
        gap[t] = reinterpret_cast<Lanes>((raw[t] == '-') | (raw[t] == '.'));
        const Lanes v = raw[t] & 0xDF;
        ambiguous[t] = reinterpret_cast<Lanes>(
            (v == 'N') | (v == 'R') | (v == 'Y') | (v == 'S') | (v == 'W') | (v == 'K') |
            (v == 'M') | (v == 'B') | (v == 'D') | (v == 'H') | (v == 'V') | (raw[t] == '?'));
    }
    // These also compare bytes that are no bases; such lanes are thrown away at the end, where
    // `bases` picks between class and reason.
    const Lanes e12 = reinterpret_cast<Lanes>(upper[0] == upper[1]);
    const Lanes e13 = reinterpret_cast<Lanes>(upper[0] == upper[2]);
    const Lanes e23 = reinterpret_cast<Lanes>(upper[1] == upper[2]);
    constexpr unsigned char kXxy = TARNWICK_CLASS_XXY, kYxx = TARNWICK_CLASS_YXX,
                            kXyx = TARNWICK_CLASS_XYX, kXyz = TARNWICK_CLASS_XYZ;
    // xxx (all three agree) is 0; agreement is transitive, so at most one
    // pair agrees otherwise.
    const Lanes classes = (~(e12 | e13 | e23) & kXyz) | (e12 & ~e13 & kXxy) | (e23 & ~e12 & kYxx) |
                          (e13 & ~e12 & kXyx);
    const Lanes anyGap = gap[0] | gap[1] | gap[2];
    const Lanes anyAmbiguous = ambiguous[0] | ambiguous[1] | ambiguous[2];
    constexpr unsigned char kGapKey = kFirstReasonKey + static_cast<int>(SkipReason::Gap);
    constexpr unsigned char kAmbiguousKey =
        kFirstReasonKey + static_cast<int>(SkipReason::Ambiguous);
    constexpr unsigned char kOtherKey = kFirstReasonKey + static_cast<int>(SkipReason::Other);
    // At most one of the three terms is non-zero in a lane, so or-ing them picks a single key, in
    // the same precedence as reasonKey().
    const Lanes reasons = (anyGap & kGapKey) | (~anyGap & anyAmbiguous & kAmbiguousKey) |
                          (~anyGap & ~anyAmbiguous & kOtherKey);
    const Lanes bases = base[0] & base[1] & base[2];
    return (bases & classes) | (~bases & reasons);
}

}  // namespace

// Sixteen bytes at a time, then the rest one by one. For n = 5000 the first pass takes 255 rounds
// (4080 bytes), the second 57 rounds (912 bytes), and 8 bytes are left to the last loop.
std::size_t countGaps(const unsigned char *bytes, std::size_t n) {
    // Byte counters, each added to at most 255 times before they are summed.
    constexpr std::size_t kRounds = 255;
    std::size_t gaps = 0;
    std::size_t k = 0;
    while (k + kLanes <= n) {
        Lanes counters = {};
        for (std::size_t round = 0; round < kRounds && k + kLanes <= n; ++round, k += kLanes) {
            const Lanes v = load(bytes + k);
            // A matching lane is 0xFF, that is -1, so subtracting it adds 1 to the counter. A
            // 256th round before summing could wrap a counter from 255 to 0.
            counters -= reinterpret_cast<Lanes>((v == '-') | (v == '.'));
        }
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            gaps += counters[lane];
        }
    }
    for (; k < n; ++k) {
        gaps += isGapByte(bytes[k]) ? 1 : 0;
    }
    return gaps;
}

// The stretches without a soft-masked column go to addColumns whole; each
// masked column is one NotCallable key.
void addColumnsSoftMasked(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, bool backwards, RunBuilder &builder) {
    // One soft-masked row is enough to take out the whole column, whatever the other two hold.
    const auto masked = [&](std::size_t i) {
        return isSoftMasked(a[i]) || isSoftMasked(b[i]) || isSoftMasked(c[i]);
    };
    const int key = 5 + static_cast<int>(SkipReason::NotCallable);
    // Columns [from, to) of the arrays, in the order of the reference.
    const auto plain = [&](std::size_t from, std::size_t to) {
        if (to > from) {
            addColumns(a + from, b + from, c + from, to - from, backwards, builder);
        }
    };
    // Forwards, `start` is the first column not yet handed on. With n = 10 and columns 3 and 4
    // masked, the calls are plain(0,3), a key, an empty stretch that plain() ignores, a key, and
    // plain(5,10).
    if (!backwards) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (masked(i)) {
                plain(start, i);
                // The second argument tells whether the column has a position: a gap in the first
                // row means it has none, even when the column is masked.
                builder.addKey(key, !isGapByte(a[i]));
                start = i + 1;
            }
        }
        plain(start, n);
        return;
    }
    // The mirror image: `end` is one past the last column not yet handed on. With n = 10 and
    // column 3 masked, [4,10) goes first, then the key, then [0,3), each stretch itself walked
    // from its top. The index runs one above the column, since an unsigned i could not count down
    // past 0.
    std::size_t end = n;
    for (std::size_t i = n; i > 0; --i) {
        if (masked(i - 1)) {
            plain(i, end);
            builder.addKey(key, !isGapByte(a[i - 1]));
            end = i - 1;
        }
    }
    plain(0, end);
}

// Stops at the first soft-masked byte; species without rows count as having none.
bool anySoftMasked(const std::array<std::vector<unsigned char>, 3> &bytes) {
    for (const std::vector<unsigned char> &rows : bytes) {
        if (std::any_of(rows.begin(), rows.end(), isSoftMasked)) {
            return true;
        }
    }
    return false;
}

// Hands every column to the builder once, in the order of the reference, which matters because
// positions are given out as columns arrive. Groups of sixteen whose three rows agree throughout
// take one call; only the others pay for columnKeys(). Going backwards needs no complementing, as
// a class depends on which rows agree and not on the bases themselves.
void addColumns(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                std::size_t n, bool backwards, RunBuilder &builder) {
    constexpr unsigned kAll = (1u << kLanes) - 1;
    const auto one = [&](std::size_t i) {
        builder.addKey(classify(a[i], b[i], c[i]), !isGapByte(a[i]));
    };
    // The columns that fill whole groups: for n = 37 this is 32, and the last five are classified
    // one at a time.
    const std::size_t whole = n / kLanes * kLanes;
    if (!backwards) {
        for (std::size_t k = 0; k < whole; k += kLanes) {
            const unsigned same = laneBits(sameBase(a + k, b + k, c + k));
            if (same == kAll) {
                builder.addSameBases(static_cast<std::int64_t>(kLanes));
                continue;
            }
            // Lanes from the bottom: a run of ones is columns of one base,
            // the others take their keys.
            const Lanes keys = columnKeys(a + k, b + k, c + k);
            const unsigned refGaps =
                laneBits(reinterpret_cast<Lanes>((load(a + k) == '-') | (load(a + k) == '.')));
            for (std::size_t lane = 0; lane < kLanes;) {
                // With same = 0xFFF6, lane 0 takes its key, lanes 1 and 2 are a run of two (rest
                // is 0x7FFB, whose lowest zero is bit 2), lane 3 takes its key, and lanes 4 to 15
                // are a run of twelve, as rest is then 0xFFF, all that is left. No gap test is
                // needed for a run, because all its bytes are bases.
                const unsigned rest = same >> lane;
                if ((rest & 1u) != 0) {
                    const unsigned run = rest == (kAll >> lane)
                                             ? static_cast<unsigned>(kLanes - lane)
                                             : static_cast<unsigned>(__builtin_ctz(~rest));
                    builder.addSameBases(run);
                    lane += run;
                } else {
                    builder.addKey(keys[lane], ((refGaps >> lane) & 1u) == 0);
                    ++lane;
                }
            }
        }
        for (std::size_t i = whole; i < n; ++i) {
            one(i);
        }
        return;
    }
    // Backwards: the columns after the last whole group of sixteen first,
    // then each group from its top lane down.
    for (std::size_t i = n; i > whole; --i) {
        one(i - 1);
    }
    for (std::size_t k = whole; k > 0; k -= kLanes) {
        const std::size_t from = k - kLanes;
        const unsigned same = laneBits(sameBase(a + from, b + from, c + from));
        if (same == kAll) {
            builder.addSameBases(static_cast<std::int64_t>(kLanes));
            continue;
        }
        const Lanes keys = columnKeys(a + from, b + from, c + from);
        const unsigned refGaps =
            laneBits(reinterpret_cast<Lanes>((load(a + from) == '-') | (load(a + from) == '.')));
        for (std::size_t lane = kLanes; lane > 0;) {
            // Lane lane - 1 moved to bit 31, the lanes below it after it.
            const unsigned rest = same << (32 - lane);
            if ((rest >> 31) != 0) {
                const unsigned below = kAll >> (kLanes - lane);
                const unsigned run = (same & below) == below
                                         ? static_cast<unsigned>(lane)
                                         : static_cast<unsigned>(__builtin_clz(~rest));
                builder.addSameBases(run);
                lane -= run;
            } else {
                builder.addKey(keys[lane - 1], ((refGaps >> (lane - 1)) & 1u) == 0);
                --lane;
            }
        }
    }
}

// Must give the same key as the matching lane of columnKeys(), since addColumns() mixes both ways
// within one stretch.
int classOfColumn(unsigned char a, unsigned char b, unsigned char c) { return classify(a, b, c); }

// Turns the rows of each species into base shares and sums the chance of each class over
// independent draws, one per species. Rows without a base are left out of the shares. For rows A,A
// and A,C and C, the second species is A or C with 0.5 each, so xxy and yxx both come to 0.5 and
// the other classes to 0.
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
        if (held == 0) {
            // A species with no rows at all counts as a gap; otherwise the flags of its rows stand
            // for it.
            missingFlags |= flags == 0 ? kGapFlag : flags;
            // The remaining species are still looked at, because a later one may add a flag of
            // higher precedence.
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
        // Base b in species 1 and 2 and anything else in 3; the other two pairs work the same way.
        xxy += p1 * p2 * (1.0 - p3);
        yxx += p2 * p3 * (1.0 - p1);
        xyx += p1 * p3 * (1.0 - p2);
    }
    // Taken as the remainder so that the five sum to 1; rounding can push it slightly below 0,
    // hence the floor in the next statement.
    const double xyz = 1.0 - xxx - xxy - yxx - xyx;
    outcome.classes = {xxx, xxy, yxx, xyx, xyz > 0.0 ? xyz : 0.0};
    return outcome;
}

// Splits a skipped stretch into a run with positions and a run of no width for the columns beyond
// them. From position 100, with 10 positions and 12 columns, it adds [100,110) with 10 columns and
// then 2 columns at 110. Nothing is added when both counts are 0.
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
    // No key is negative, so -1 keeps the last key from being taken for that of the run just
    // added.
    lastKey_ = -1;
}

// Cuts the runs gathered so far to the region; an empty chromosome name means there is none and
// all are kept. position_ stays as it is, so later columns keep their coordinates.
void RunBuilder::clip() {
    if (region_.chromosome.empty()) {
        return;
    }
    std::size_t kept = 0;
    for (SiteRun run : runs_) {
        // A run of no width is kept or dropped whole by its position: for the region [100,200) one
        // at 100 stays and one at 200 goes.
        if (run.start == run.end) {
            if (run.start < region_.start || run.start >= region_.end) {
                continue;
            }
        } else {
            if (run.end <= region_.start || run.start >= region_.end) {
                continue;
            }
            // For the region [100,200), a run [90,120) becomes [100,120) and its columns go from
            // 30 to 20.
            run.start = run.start > region_.start ? run.start : region_.start;
            run.end = run.end < region_.end ? run.end : region_.end;
            run.columns = run.end - run.start;
        }
        // Compacts in place: `kept` never passes the run being read, and `run` is a copy, so no
        // unread run is overwritten.
        runs_[kept++] = run;
    }
    runs_.resize(kept);
    lastKey_ = -1;
}

// The columns of a samples-file line: blank-separated, or comma-separated
// where the line has commas and no blank between its words (a CSV sheet).
std::vector<std::string> sheetColumns(const std::string &line) {
    std::vector<std::string> words = fields(line);
    if (words.size() != 1 || words[0].find(',') == std::string::npos) {
        return words;
    }
    std::vector<std::string> cells;
    std::istringstream in(words[0]);
    std::string cell;
    // An empty cell between commas comes out as an empty string, which readSampleSpecies() then
    // rejects if it is one of the first two.
    while (std::getline(in, cell, ',')) {
        cells.push_back(cell);
    }
    return cells;
}

// A header line as sheets begin: sample (or id, name, individual) and
// species (or population, pop, group, taxon), in any case.
bool isHeaderLine(const std::vector<std::string> &words) {
    const auto lower = [](std::string word) {
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return word;
    };
    if (words.size() < 2) {
        return false;
    }
    const std::string first = lower(words[0]);
    const std::string second = lower(words[1]);
    const auto among = [](const std::string &word, std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char *name) { return word == name; });
    };
    // Both words must match, so a first sample that happens to be called "id" is still read as
    // data unless its species is a header word too.
    return among(first, {"sample", "samples", "id", "name", "individual"}) &&
           among(second, {"species", "population", "pop", "group", "taxon"});
}

SampleSpecies readSampleSpecies(const std::string &path) {
    SampleSpecies samples;
    samples.path = path;
    std::ifstream in(path);
    if (!in) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR, "cannot open samples file '" + path + "'");
    }
    std::string line;
    bool first = true;
    // Counts every line, comments and blanks included, so that messages give the line as an editor
    // shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> words = sheetColumns(line);
        // An empty first cell is fine to index: a std::string gives '\0' at its size, and the line
        // goes on to the check of its columns.
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        // The flag is cleared by the first line that is neither blank nor a comment, header or
        // not, so a line further down that looks like a header is read as a sample.
        if (std::exchange(first, false) && isHeaderLine(words)) {
            continue;
        }
        const std::string where = "samples file '" + path + "' line " + std::to_string(number);
        // Columns after the second are ignored.
        if (words.size() < 2 || words[0].empty() || words[1].empty()) {
            throw badData(where +
                          ": expected two columns, sample and species (separated by "
                          "blanks or commas); found " +
                          std::to_string(words.size()) + ": '" + line + "'");
        }
        // The map refuses a second entry for a sample, even one with the same species. `order`
        // keeps the sequence of the file for samplesOfSpecies().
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

// Groups the samples by the three taxa, each group in file order. An empty `taxa` is filled for
// the caller with the first three species to appear: species A, B, A, C, D give A, B, C, and the
// samples of D are left out. Otherwise `taxa` must already hold three names, as its first three
// entries are read without a check.
std::array<std::vector<std::string>, 3> samplesOfSpecies(const SampleSpecies &samples,
                                                         std::vector<std::string> &taxa) {
    if (taxa.empty()) {
        for (const std::string &sample : samples.order) {
            const std::string &species = samples.species.at(sample);
            bool seen = false;
            for (const std::string &t : taxa) {
                seen = seen || t == species;
            }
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
        // Can arise only with taxa given by the caller, since those picked above come from the
        // samples themselves.
        if (bySpecies[s].empty()) {
            std::vector<std::string> listed;
            for (const std::string &sample : samples.order) {
                const std::string &species = samples.species.at(sample);
                if (std::find(listed.begin(), listed.end(), species) == listed.end()) {
                    listed.push_back(species);
                }
            }
            std::string list;
            // Names at most eight species, so ten give eight names "and 2 more".
            for (std::size_t i = 0; i < listed.size() && i < 8; ++i) {
                list += (i == 0 ? "" : ", ") + listed[i];
            }
            if (listed.size() > 8) {
                list += " and " + std::to_string(listed.size() - 8) + " more";
            }
            throw badArgument("species '" + taxa[s] + "' of " + named(Argument::Taxa) +
                              " has no sample in samples file '" + samples.path +
                              "', whose species are " + list);
        }
    }
    return bySpecies;
}

}  // namespace tarnwick_inference
