// The classes of one aligned column of three species, each species one or
// several rows (samples) of the alignment, and the runs such columns form
// along the reference's positions.
#ifndef TARNWICK_INFERENCE_SAMPLE_COLUMNS_HPP
#define TARNWICK_INFERENCE_SAMPLE_COLUMNS_HPP

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "readers/coordinates.hpp"
#include "readers/site_runs.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

// --samples FILE: lines of a sample (a record name of FASTA or PHYLIP, a
// species or full source name of MAF, a sample of VCF) and its species,
// separated by blanks (or by commas in a line without blanks: a CSV sheet);
// further columns are ignored, and so are blank lines, lines starting with
// '#' and a first line of column names (sample, id, name or individual, then
// species, population, pop, group or taxon). A line of fewer than two
// columns or a sample listed twice is a bad-data failure naming the file
// and the line.
struct SampleSpecies {
    std::vector<std::string> order;  // the samples in the order of the file
    std::unordered_map<std::string, std::string> species;
    std::string path;
};
SampleSpecies readSampleSpecies(const std::string &path);

// The three species of `taxa` (or, when taxa is empty, the first three
// species of the samples file in order of appearance), each with its samples
// in the order of the file. A species without a sample is a bad-argument
// failure naming it and the file.
std::array<std::vector<std::string>, 3> samplesOfSpecies(const SampleSpecies &samples,
                                                         std::vector<std::string> &taxa);

// The bytes of one column of the rows of each species: row r of species s
// is rows[s][r]. Where each species has one row this is a column of three
// sequences, classified as tarnwick_count_file does (a base in either case,
// U as T; a gap, ambiguity or other character skips the column by that
// precedence). With several rows a species' base is drawn at random from
// its rows that hold a base (A, C, G, T or U), and the classes are the
// expected counts of that draw:
//   P(xxx) = sum_b p1(b) p2(b) p3(b),
//   P(xxy) = sum_b p1(b) p2(b) (1 - p3(b)), P(yxx) and P(xyx) alike,
//   P(xyz) = 1 - the four,
// with ps(b) the share of species s's base-holding rows with base b. A
// column where some species has no row with a base is skipped under the
// precedence (gap, ambiguous, other) of the characters of the species
// without a base; with one row per species this is the rule above.
struct ColumnOutcome {
    std::array<double, 5> classes{};
    SkipReason reason = SkipReason::Usable;
};

// Classes of single bytes: what countColumnsOneByOne computes, one column.
// Returns a class (0..4) or 5 + the reason (0 gap, 1 ambiguous, 2 other).
int classOfColumn(unsigned char a, unsigned char b, unsigned char c);

class RunBuilder;

// Adds the n columns (a[i], b[i], c[i]) of three single rows, a being the
// reference row, to `builder` in order of increasing i, or of decreasing i
// when `backwards` (a '-' strand reference). Sixteen columns at a time are
// tested for one base in all three rows, the common case, and the others
// classified one by one by classOfColumn.
void addColumns(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                std::size_t n, bool backwards, RunBuilder &builder);

// addColumns with soft-masking: a column with a lowercase letter (a base a
// repeat masker marked) in any of the three rows is skipped as NotCallable,
// with its position or its lack of one; the others as addColumns adds them.
void addColumnsSoftMasked(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, bool backwards, RunBuilder &builder);

// How many of the n bytes are gaps ('-' or '.'), sixteen at a time.
std::size_t countGaps(const unsigned char *bytes, std::size_t n);

// Whether a byte is a gap ('-' or '.'): a column the reference row lacks.
inline bool isGapByte(unsigned char byte) { return byte == '-' || byte == '.'; }

// The expected classes of a column of several rows per species: the bytes
// bytes[s][r] of species s, row r.
ColumnOutcome expectedClasses(const std::array<std::vector<unsigned char>, 3> &bytes);

// Whether a byte is a lowercase letter: soft-masked.
inline bool isSoftMasked(unsigned char byte) { return byte >= 'a' && byte <= 'z'; }

// Whether any row of a column of several rows per species is soft-masked,
// and the outcome of such a column under soft-masking.
bool anySoftMasked(const std::array<std::vector<unsigned char>, 3> &bytes);
inline constexpr ColumnOutcome kSoftMasked{{}, SkipReason::NotCallable};

// Gathers columns in order of increasing position into runs (merging equal
// neighbours), starting at `position` on `chromosome`; a column without a
// position (a gap in the reference row) leaves the position where it is.
// Runs outside `region` are dropped and runs across its ends cut.
class RunBuilder {
public:
    RunBuilder(std::vector<SiteRun> &runs, const Interval &region) : runs_(runs), region_(region) {}
    void start(std::int64_t position) {
        position_ = position;
        runs_.clear();
        lastKey_ = -1;
    }
    std::int64_t position() const { return position_; }
    std::size_t runCount() const { return runs_.size(); }

    // A column of three single rows: key from classOfColumn.
    void addKey(int key, bool positioned) {
        if (key == lastKey_ && positioned == lastPositioned_) {
            SiteRun &run = runs_.back();
            ++run.columns;
            if (positioned) {
                ++run.end;
                ++position_;
            }
            return;
        }
        // Built in place: runs are many where sites vary.
        SiteRun &run = runs_.emplace_back();
        if (key < 5) {
            run.classes[static_cast<std::size_t>(key)] = 1.0;
        } else {
            run.reason = static_cast<SkipReason>(key - 5);
        }
        run.start = position_;
        run.end = position_ + (positioned ? 1 : 0);
        run.columns = 1;
        position_ = run.end;
        lastPositioned_ = positioned;
        lastKey_ = key;
    }
    // `n` columns of class xxx, each with a position.
    void addSameBases(std::int64_t n) {
        if (lastKey_ == TARNWICK_CLASS_XXX && lastPositioned_) {
            SiteRun &run = runs_.back();
            run.columns += n;
            run.end += n;
            position_ += n;
            return;
        }
        SiteRun &run = runs_.emplace_back();
        run.classes[TARNWICK_CLASS_XXX] = 1.0;
        run.start = position_;
        run.end = position_ + n;
        run.columns = n;
        position_ = run.end;
        lastKey_ = TARNWICK_CLASS_XXX;
        lastPositioned_ = true;
    }
    // A column of several rows per species.
    void addOutcome(const ColumnOutcome &outcome, bool positioned) {
        if (lastKey_ == kExpected && positioned == lastPositioned_ &&
            runs_.back().reason == outcome.reason && runs_.back().classes == outcome.classes) {
            SiteRun &run = runs_.back();
            ++run.columns;
            if (positioned) {
                ++run.end;
                ++position_;
            }
            return;
        }
        SiteRun run;
        run.classes =
            outcome.reason == SkipReason::Usable ? outcome.classes : std::array<double, 5>{};
        run.reason = outcome.reason;
        push(run, positioned);
        lastKey_ = kExpected;
    }
    // `columns` columns skipped for `reason`, `positions` of them with a
    // position.
    void addSkipped(SkipReason reason, std::int64_t positions, std::int64_t columns);

    // Cuts the runs to the region (call once, after the last column).
    void clip();

private:
    static constexpr int kExpected = 1000;
    void push(SiteRun run, bool positioned) {
        run.start = position_;
        run.end = position_ + (positioned ? 1 : 0);
        run.columns = 1;
        position_ = run.end;
        runs_.push_back(run);
        lastPositioned_ = positioned;
    }

    std::vector<SiteRun> &runs_;
    const Interval &region_;
    std::int64_t position_ = 0;
    int lastKey_ = -1;
    bool lastPositioned_ = false;
};

}  // namespace tarnwick_inference

#endif
