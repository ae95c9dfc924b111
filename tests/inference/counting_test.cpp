// Site-pattern counting through the inference library's C entries, as the
// hosts call them: classes and skip reasons worked out by hand, blocks,
// FASTA and PHYLIP (sequential and interleaved), plain and gzip-compressed,
// choosing taxa, the errors and their messages, and the capacity protocol.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarnwick_inference.h"

namespace {

using Classes = std::array<double, TARNWICK_CLASSES>;
using Skips = std::array<double, TARNWICK_SKIP_REASONS>;

// Room for this many blocks in the buffers the helpers pass. It has to stay above the largest
// block count a test asks for, 701 in LongFilesCountAsTheirSequencesInMemory. A call that needs
// more blocks comes back as TARNWICK_STATUS_TOO_SMALL and the helper then returns no counts.
constexpr int kCapacity = 2000;

// What one call into the library wrote, copied out of the raw buffers. The starting values of -1
// are neither a block count nor the expected status of any test, so a test can tell an output the
// call left alone from one it set. The two vectors stay empty unless the call succeeded.
struct Counts {
    int status = -1;
    std::string message;
    int blockCount = -1;
    std::vector<Classes> classes;  // per block
    std::vector<Skips> skipped;
    std::string names;

    // Sums over the blocks, so the result does not depend on how the columns were divided. The
    // counts are whole numbers far below 2^53, which doubles add exactly, and the tests can
    // therefore compare the sums with EXPECT_EQ. With no blocks the sum is all zeros.
    Classes total() const {
        Classes sum{};
        for (const Classes &block : classes) {
            for (int k = 0; k < TARNWICK_CLASSES; ++k) {
                sum[k] += block[k];
            }
        }
        return sum;
    }
    Skips totalSkipped() const {
        Skips sum{};
        for (const Skips &block : skipped) {
            for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
                sum[r] += block[r];
            }
        }
        return sum;
    }
};

// Splits the caller's buffers into blocks when the call succeeded.
void unpack(Counts &c, const std::vector<double> &counts, const std::vector<double> &skipped) {
    // This guard keeps the loop inside the buffers. After TARNWICK_STATUS_TOO_SMALL blockCount
    // holds the number of blocks needed, which is larger than the capacity, and reading that many
    // rows would run past the end.
    if (c.status != TARNWICK_OK) {
        return;
    }
    for (int b = 0; b < c.blockCount; ++b) {
        Classes k{};
        Skips s{};
        for (int i = 0; i < TARNWICK_CLASSES; ++i) {
            // The counts lie block by block, five classes to a row: class 1 of block 2 is at 5 * 2
            // + 1 = 11. The skip reasons below are laid out the same way in rows of three.
            k[i] = counts[TARNWICK_CLASSES * b + i];
        }
        for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
            s[r] = skipped[TARNWICK_SKIP_REASONS * b + r];
        }
        c.classes.push_back(k);
        c.skipped.push_back(s);
    }
}

Counts countSequences(const std::string &first, const std::string &second, const std::string &third,
                      int blockLength = TARNWICK_BLOCK_NONE) {
    // The library receives plain C strings without lengths, so a NUL inside a sequence would end
    // it early. The pointers belong to the arguments, which outlive the call.
    const char *const sequences[3] = {first.c_str(), second.c_str(), third.c_str()};
    std::vector<double> counts(TARNWICK_CLASSES * kCapacity),
        skipped(TARNWICK_SKIP_REASONS * kCapacity);
    // The entry takes its scalars by address as well, so each one needs a named variable here.
    const int capacity = kCapacity, messageSize = TARNWICK_MESSAGE_SIZE;
    // The placeholder shows whether the call wrote a message. A success has to replace it with an
    // empty string, which the hand-worked test checks.
    char message[TARNWICK_MESSAGE_SIZE] = "unset";
    Counts c;
    tarnwick_count_sequences(sequences, &blockLength, &capacity, counts.data(), skipped.data(),
                             &c.blockCount, &c.status, message, &messageSize);
    c.message = message;
    unpack(c, counts, skipped);
    return c;
}

// Counts a file through the C entry with the same buffers as countSequences. A null `taxa` still
// reaches the library as a valid address that holds a null pointer, and the library then takes the
// first three records. On failure `names` may still read "unset".
Counts countFile(const std::string &path, const char *taxa = nullptr,
                 int blockLength = TARNWICK_BLOCK_NONE) {
    // The entry wants the address of a string pointer, and c_str() returns a temporary whose
    // address cannot be taken.
    const char *const file = path.c_str();
    std::vector<double> counts(TARNWICK_CLASSES * kCapacity),
        skipped(TARNWICK_SKIP_REASONS * kCapacity);
    const int capacity = kCapacity, messageSize = TARNWICK_MESSAGE_SIZE,
              namesSize = TARNWICK_MESSAGE_SIZE;
    char message[TARNWICK_MESSAGE_SIZE] = "unset";
    char names[TARNWICK_MESSAGE_SIZE] = "unset";
    Counts c;
    tarnwick_count_file(&file, &taxa, &blockLength, &capacity, counts.data(), skipped.data(),
                        &c.blockCount, names, &namesSize, &c.status, message, &messageSize);
    c.message = message;
    c.names = names;
    unpack(c, counts, skipped);
    return c;
}

// The classes and skip reasons of every column, by hand:
//
//   column  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19
//   taxon 1 A c U G a T u A A g  A  N  R  A  X  .  ?  y  A
//   taxon 2 A C T G a C c G C t  -  A  -  X  N  X  A  a  A
//   taxon 3 A c t C g C c A G c  A  A  A  A  A  N  C  a  *
//
//   1-3 xxx (lower case and U as T), 4-5 xxy, 6-7 yxx, 8 xyx, 9-10 xyz;
//   gaps 11, 13 (over R) and 16 (over X and N); ambiguous 12, 15 (over X),
//   17 (?) and 18 (lower-case y); other 14 and 19.
const std::string kTaxon1 = "AcUGaTuAAgANRAX.?yA";
const std::string kTaxon2 = "ACTGaCcGCt-A-XNXAaA";
const std::string kTaxon3 = "ActCgCcAGcAAAAANCa*";
// In the order xxx, xxy, yxx, xyx, xyz, and below it gap, ambiguous, other. The two add up to the
// whole alignment, 10 usable and 9 skipped columns making 19, so any change to the taxa above has
// to keep that sum.
const Classes kFixtureClasses = {3, 2, 2, 1, 2};
const Skips kFixtureSkipped = {3, 4, 2};

std::string repeated(const std::string &s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += s;
    }
    return out;
}

// Scales hand-worked counts to an alignment of k copies. The initializer names five classes, so it
// has to grow with TARNWICK_CLASSES, or a new class would silently be expected to be zero.
Classes times(const Classes &c, double k) {
    return {c[0] * k, c[1] * k, c[2] * k, c[3] * k, c[4] * k};
}
Skips times(const Skips &s, double k) { return {s[0] * k, s[1] * k, s[2] * k}; }

// Compares totals over the blocks, not the blocks themselves. The ASSERT leaves just this helper
// when it fails, so the calling test goes on with its next line and must not rely on success after
// this call.
void expectCounts(const Counts &c, const Classes &classes, const Skips &skipped) {
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    EXPECT_EQ(c.total(), classes);
    EXPECT_EQ(c.totalSkipped(), skipped);
}

TEST(CountSequences, HandWorkedAlignmentGivesItsClassesAndSkipReasons) {
    const Counts c = countSequences(kTaxon1, kTaxon2, kTaxon3);
    expectCounts(c, kFixtureClasses, kFixtureSkipped);
    EXPECT_EQ(c.blockCount, 1);
    EXPECT_EQ(c.message, "");
}

// Since 19 is odd, each copy starts at another offset within a run of 16 or 32 columns, and after
// that many copies each column of the fixture has stood in each position of a run. The three sizes
// are 38, 703 and 5700 columns.
TEST(CountSequences, LongAlignmentsCountAsTheSumOfTheirParts) {
    // 37 copies pass through the vector paths of the counting, not only the
    // column-by-column tail.
    for (int k : {2, 37, 300}) {
        SCOPED_TRACE(std::to_string(k) + " copies");
        expectCounts(
            countSequences(repeated(kTaxon1, k), repeated(kTaxon2, k), repeated(kTaxon3, k)),
            times(kFixtureClasses, k), times(kFixtureSkipped, k));
    }
}

TEST(CountSequences, BlanksAreNotColumns) {
    // The blanks stand at different places in each sequence, and the raw lengths are 24, 20 and
    // 26. The texts match again at 19 columns once each sequence has dropped its own blanks, so
    // neither the length check nor the pairing of columns may use raw positions.
    expectCounts(countSequences(" AcUGa TuAAg\nANRAX.?yA\r\n", "\tACTGaCcGCt-A-XNXAaA",
                                "ActCg\tCcAGcAAA\n\nAANCa*  \r\n"),
                 kFixtureClasses, kFixtureSkipped);
}

// One column per case: its class (0..4) or skip reason (5 + reason).
struct ColumnCase {
    std::string column;  // bases of taxa 1, 2, 3
    int slot;
};

// Skip reasons are shifted past the classes so that one number can name either. A slot below
// TARNWICK_CLASSES is a class, and expectColumn subtracts TARNWICK_CLASSES to get the reason back.
constexpr int kGapSlot = TARNWICK_CLASSES + TARNWICK_SKIP_GAP;
constexpr int kAmbiguousSlot = TARNWICK_CLASSES + TARNWICK_SKIP_AMBIGUOUS;
constexpr int kOtherSlot = TARNWICK_CLASSES + TARNWICK_SKIP_OTHER;

// Counts an alignment of a single column and checks where it went. A usable column shows up in the
// counts. A skipped one makes the whole call fail, so its reason has to be read from the error
// message instead.
void expectColumn(const ColumnCase &test) {
    SCOPED_TRACE("column '" + test.column + "'");
    const Counts c = countSequences(test.column.substr(0, 1), test.column.substr(1, 1),
                                    test.column.substr(2, 1));
    if (test.slot < TARNWICK_CLASSES) {
        ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
        // The full arrays are compared, so a column counted in a second class or also as skipped
        // fails too.
        Classes want{};
        want[test.slot] = 1;
        EXPECT_EQ(c.total(), want);
        EXPECT_EQ(c.totalSkipped(), (Skips{}));
    } else {
        // A single skipped column leaves no usable column.
        ASSERT_EQ(c.status, TARNWICK_STATUS_BAD_DATA);
        // Indexed by skip reason, so the texts must stay in the order gap, ambiguous, other. The
        // ambiguous slot, 5 + 1 = 6, picks reasons[1].
        const char *const reasons[] = {"1 with a gap, 0 ambiguous, 0 other",
                                       "0 with a gap, 1 ambiguous, 0 other",
                                       "0 with a gap, 0 ambiguous, 1 other"};
        EXPECT_NE(c.message.find(reasons[test.slot - TARNWICK_CLASSES]), std::string::npos)
            << c.message;
    }
}

TEST(CountSequences, EachColumnFallsInItsClass) {
    // The class depends on which taxa agree after upper-casing and reading U as T. In "aUT" taxa 2
    // and 3 are both T while taxon 1 is A, which is yxx; in "TGu" taxa 1 and 3 agree, which is
    // xyx.
    const ColumnCase cases[] = {
        {"AAA", TARNWICK_CLASS_XXX}, {"ggG", TARNWICK_CLASS_XXX}, {"UtT", TARNWICK_CLASS_XXX},
        {"uuu", TARNWICK_CLASS_XXX}, {"AAC", TARNWICK_CLASS_XXY}, {"ttg", TARNWICK_CLASS_XXY},
        {"CAA", TARNWICK_CLASS_YXX}, {"aUT", TARNWICK_CLASS_YXX}, {"ACA", TARNWICK_CLASS_XYX},
        {"TGu", TARNWICK_CLASS_XYX}, {"ACG", TARNWICK_CLASS_XYZ}, {"tgc", TARNWICK_CLASS_XYZ},
        {"UCA", TARNWICK_CLASS_XYZ},
    };
    for (const ColumnCase &test : cases) {
        expectColumn(test);
    }
}

TEST(CountSequences, SkippedColumnsTakeTheReasonOfHighestPrecedence) {
    // A gap wins over an ambiguity code, and that wins over any other character, whichever taxon
    // holds it: "X*-" is a gap although the gap comes last, and "X?*" is ambiguous. The \x80 and
    // \x01 cases are split into two literals because the A's after them are hex digits and would
    // be read as part of the escape.
    std::vector<ColumnCase> cases = {
        {"-AA", kGapSlot},
        {"A.A", kGapSlot},
        {"AA-", kGapSlot},
        {"N-X", kGapSlot},
        {"?.R", kGapSlot},
        {"X*-", kGapSlot},
        {"NXA", kAmbiguousSlot},
        {"X?*", kAmbiguousSlot},
        {"AAX", kOtherSlot},
        {"*AA", kOtherSlot},
        {"AeA", kOtherSlot},
        {"1AA", kOtherSlot},
        {"\x80"
         "AA",
         kOtherSlot},
        {"\x01"
         "AA",
         kOtherSlot},
    };
    // Every ambiguity code in either case, in each taxon; letters that are
    // no code count as other characters.
    for (const char code : std::string("NRYSWKMBDHVnryswkmbdhv?")) {
        // The other two taxa hold the usable bases A and C, so the code alone causes the skip. The
        // 23 characters in three positions add 69 cases.
        cases.push_back({std::string(1, code) + "AC", kAmbiguousSlot});
        cases.push_back({std::string("A") + code + "C", kAmbiguousSlot});
        cases.push_back({std::string("AC") + code, kAmbiguousSlot});
    }
    // These ten letters, with the five bases and the eleven ambiguity codes above, make up the
    // whole alphabet, so each letter is tested as a base, a code or another character.
    for (const char letter : std::string("EFIJLOPQXZefijlopqxz")) {
        cases.push_back({std::string("AC") + letter, kOtherSlot});
    }
    for (const ColumnCase &test : cases) {
        expectColumn(test);
    }
}

TEST(CountSequences, BlocksOfAGivenLengthIncludeTheSkippedColumns) {
    // Columns 1-5, 6-10, 11-15 and 16-19 of the hand-worked alignment.
    const Counts c = countSequences(kTaxon1, kTaxon2, kTaxon3, 5);
    // Blocks 3 and 4 hold nothing but skipped columns and the call still succeeds. The refusal for
    // want of a usable column applies to the alignment as a whole, and such blocks are returned
    // with zero classes.
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    ASSERT_EQ(c.blockCount, 4);
    EXPECT_EQ(c.classes[0], (Classes{3, 2, 0, 0, 0}));
    EXPECT_EQ(c.classes[1], (Classes{0, 0, 2, 1, 2}));
    EXPECT_EQ(c.classes[2], (Classes{}));
    EXPECT_EQ(c.skipped[2], (Skips{2, 2, 1}));
    EXPECT_EQ(c.classes[3], (Classes{}));
    EXPECT_EQ(c.skipped[3], (Skips{1, 2, 1}));
    EXPECT_EQ(c.skipped[0], (Skips{}));
    // A block as long as the alignment, or longer, is the one block.
    for (int length : {19, 1000}) {
        EXPECT_EQ(countSequences(kTaxon1, kTaxon2, kTaxon3, length).blockCount, 1);
    }
    // Blocks of one column give 19 blocks, not 10, because skipped columns take up places in
    // blocks too.
    EXPECT_EQ(countSequences(kTaxon1, kTaxon2, kTaxon3, 1).blockCount, 19);
    // The three texts are one locus.
    EXPECT_EQ(countSequences(kTaxon1, kTaxon2, kTaxon3, TARNWICK_BLOCK_PER_LOCUS).blockCount, 1);
}

// The jackknife's default: 100 blocks whose lengths (in columns, skipped
// ones included) differ by at most a tenth, fewer for a short alignment.
TEST(CountSequences, DefaultBlocksAreAHundredOfNearlyEqualLength) {
    // The lengths are 19, 1140, 19000 and 95000 columns. The first is shorter than the 100 blocks
    // wanted, so it gets one block per column, 19 in all.
    for (const int copies : {1, 60, 1000, 5000}) {
        SCOPED_TRACE(copies);
        const std::size_t columns = kTaxon1.size() * copies;
        const Counts c = countSequences(repeated(kTaxon1, copies), repeated(kTaxon2, copies),
                                        repeated(kTaxon3, copies), TARNWICK_BLOCK_DEFAULT);
        ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
        EXPECT_EQ(c.total(), times(kFixtureClasses, copies));
        const int expected = columns < 100 ? static_cast<int>(columns) : 100;
        ASSERT_EQ(c.blockCount, expected);
        // Starts above any possible block length, so the first block always replaces it.
        double shortest = 1e300;
        double longest = 0;
        for (int b = 0; b < c.blockCount; ++b) {
            // A block's length is not returned, so it is rebuilt as its usable columns plus its
            // skipped ones.
            double length = 0;
            for (const double n : c.classes[b]) {
                length += n;
            }
            for (const double n : c.skipped[b]) {
                length += n;
            }
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        // Whole columns cannot always be shared out evenly: 1140 columns in 100 blocks average
        // 11.4, so some blocks must have at least one column more than others. The floor of 1.0
        // allows that difference where a tenth of the longest block is less than one column.
        EXPECT_LE(longest - shortest, std::max(1.0, 0.1 * longest)) << shortest << " " << longest;
    }
}

TEST(CountSequences, RefusesUnequalLengthsNoUsableColumnAndBadArguments) {
    // Lengths are compared after blanks are dropped. In the second call "AC GT" counts as 4 bases
    // and matches sequence 2, so the message names sequence 3.
    Counts c = countSequences("ACGT", "ACG", "ACGT");
    EXPECT_EQ(c.status, TARNWICK_STATUS_BAD_DATA);
    EXPECT_EQ(c.message, "sequence 2 has 3 bases, sequence 1 4");
    c = countSequences("AC GT", "ACGT", "ACGTA");
    EXPECT_EQ(c.message, "sequence 3 has 5 bases, sequence 1 4");

    // Read downwards, the columns are A A -, then - C C, then N ? X: two gaps and one ambiguous,
    // since the N and ? outrank the X.
    c = countSequences("A-N", "AC?", "-CX");
    EXPECT_EQ(c.status, TARNWICK_STATUS_BAD_DATA);
    EXPECT_EQ(c.message,
              "no usable column: all 3 columns are skipped (2 with a gap, 1 ambiguous, 0 other)");
    // Sequences of blanks alone have equal lengths of zero and pass the length check. They are
    // refused for having no columns, with a message of their own.
    c = countSequences("", " ", "\n");
    EXPECT_EQ(c.status, TARNWICK_STATUS_BAD_DATA);
    EXPECT_EQ(c.message, "no usable column: the sequences have no columns");

    c = countSequences("A", "A", "A", -3);
    EXPECT_EQ(c.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(c.message.find("blockLength"), std::string::npos) << c.message;

    // Calls the entry directly, because countSequences takes std::string and cannot pass a null
    // pointer. This message counts from zero as in C, sequences[1], while the messages about the
    // data count sequences from one.
    const char *const missing[3] = {"A", nullptr, "A"};
    const int blockLength = 0, capacity = 1, messageSize = TARNWICK_MESSAGE_SIZE;
    double counts[5], skipped[3];
    int blockCount = 0, status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    tarnwick_count_sequences(missing, &blockLength, &capacity, counts, skipped, &blockCount,
                             &status, message, &messageSize);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_STREQ(message, "sequences[1] is missing");
}

// The protocol lets a caller ask for the size first and allocate afterwards. The test goes through
// no room, one block too few, an exact fit and a negative capacity, using the four blocks of
// length 5.
TEST(CountSequences, TooSmallAnOutputGetsTheBlockCountAndNothingElse) {
    const char *const sequences[3] = {kTaxon1.c_str(), kTaxon2.c_str(), kTaxon3.c_str()};
    const int blockLength = 5, messageSize = TARNWICK_MESSAGE_SIZE;
    char message[TARNWICK_MESSAGE_SIZE];
    int blockCount = -1, status = -1;

    // With a capacity of zero the count buffers may be null. The block count is still returned.
    const int none = 0;
    tarnwick_count_sequences(sequences, &blockLength, &none, nullptr, nullptr, &blockCount, &status,
                             message, &messageSize);
    EXPECT_EQ(status, TARNWICK_STATUS_TOO_SMALL);
    EXPECT_EQ(blockCount, 4);
    EXPECT_STREQ(message, "the counts need room for 4 blocks, not 0");

    // Filled with -1, which no count can be, so even a partial write to the three rows that would
    // fit shows up below.
    std::vector<double> counts(5 * 4, -1.0), skipped(3 * 4, -1.0);
    const int three = 3;
    // Reset so that the 4 left by the previous call cannot pass for an answer to this one.
    blockCount = -1;
    tarnwick_count_sequences(sequences, &blockLength, &three, counts.data(), skipped.data(),
                             &blockCount, &status, message, &messageSize);
    EXPECT_EQ(status, TARNWICK_STATUS_TOO_SMALL);
    EXPECT_EQ(blockCount, 4);
    EXPECT_EQ(counts, std::vector<double>(5 * 4, -1.0));
    EXPECT_EQ(skipped, std::vector<double>(3 * 4, -1.0));

    const int four = 4;
    tarnwick_count_sequences(sequences, &blockLength, &four, counts.data(), skipped.data(),
                             &blockCount, &status, message, &messageSize);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    EXPECT_EQ(blockCount, 4);
    EXPECT_EQ(counts[0], 3.0);
    // The offset 3 * 3 leads to the fourth block's skip reasons. Its single other character is the
    // * in column 19.
    EXPECT_EQ(skipped[3 * 3 + TARNWICK_SKIP_OTHER], 1.0);

    // A negative capacity is a mistake in the call, so it is reported as a bad argument and not as
    // too little room.
    const int negative = -1;
    tarnwick_count_sequences(sequences, &blockLength, &negative, counts.data(), skipped.data(),
                             &blockCount, &status, message, &messageSize);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
}

// ---- Files -------------------------------------------------------------------

using Records = std::vector<std::pair<std::string, std::string>>;

// Lines of at most `width` characters, each ended by `eol`.
std::string wrapped(const std::string &s, std::size_t width, const std::string &eol) {
    std::string out;
    // The last line may be shorter and still gets its `eol`: 19 characters at width 8 give lines
    // of 8, 8 and 3. An empty string gives no line at all. A width of zero would never end the
    // loop.
    for (std::size_t i = 0; i < s.size(); i += width) {
        out += s.substr(i, width) + eol;
    }
    return out;
}

// FASTA with the lines of record i `widths[i % size]` wide.
std::string fasta(const Records &records, const std::vector<std::size_t> &widths,
                  const std::string &eol = "\n") {
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The description after the name makes each FASTA test also check that a name ends at the
        // first blank. `widths` is used in turn and must not be empty, or the modulo would divide
        // by zero.
        out += ">" + records[i].first + " a description" + eol +
               wrapped(records[i].second, widths[i % widths.size()], eol);
    }
    return out;
}

// The length is taken from the first record, so the records must be equally long and hold no
// blanks, and there must be at least one. The leading and doubled blanks check that the header is
// split at runs of blanks.
std::string phylipHeader(const Records &records) {
    return " " + std::to_string(records.size()) + "  " +
           std::to_string(records.front().second.size()) + "\n";
}

std::string phylipSequential(const Records &records, std::size_t width) {
    std::string out = phylipHeader(records);
    for (const auto &[name, s] : records) {
        // The name shares a line with the first piece of sequence and the remaining pieces follow
        // on lines of their own, so a reader finds the end of a record by counting bases up to the
        // header's length.
        out += name + "  " + wrapped(s, width, "\n");
    }
    return out;
}

std::string phylipInterleaved(const Records &records, std::size_t width, bool blankLines) {
    std::string out = phylipHeader(records);
    const std::size_t length = records.front().second.size();
    // Each pass writes the next `width` columns of all the records. Names appear in the first pass
    // alone, so in later passes the order of the lines is what ties a line to its record.
    for (std::size_t at = 0; at < length; at += width) {
        if (at > 0 && blankLines) {
            out += "\n";
        }
        for (const auto &[name, s] : records) {
            out += (at == 0 ? name + "   " : std::string()) + s.substr(at, width) + "\n";
        }
    }
    return out;
}

// Gives each test a fresh temporary directory and removes it afterwards, so file names can repeat
// between tests.
class CountFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-counting-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why it gets the string's own writable buffer
        // and why dir_ is set after the call. A failure here keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the text has been
        // flushed when the path is returned. Binary mode leaves CRLF endings as given. A file of
        // the same name is replaced, which the loops over bad files use.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string writeGzip(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        gzFile file = gzopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        // gzwrite returns the number of uncompressed bytes it took, or 0 on an error. The rest of
        // the compressed data and the trailer are written by gzclose, so the file is not complete
        // before that.
        EXPECT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
                  static_cast<int>(text.size()));
        gzclose(file);
        return path;
    }
    // The text compressed in two halves, one gzip member after the other.
    std::string twoGzipMembers(const std::string &name, const std::string &text) {
        // Gzip members placed one after the other decompress to their joined texts. The cut falls
        // at the middle of the text, so a reader that stopped after the first member would lose
        // the second half of the alignment. Both halves go through half.gz, and the first is read
        // back before the second overwrites it.
        std::string bytes;
        for (const std::string &half :
             {text.substr(0, text.size() / 2), text.substr(text.size() / 2)}) {
            std::ifstream in(writeGzip("half.gz", half), std::ios::binary);
            bytes += std::string((std::istreambuf_iterator<char>(in)), {});
        }
        return write(name, bytes);
    }
    std::string dir_;
};

// In the order of taxa 1, 2 and 3, so a file of these records gives the hand-worked classes
// without naming any taxa. It copies the taxon strings during static initialization and must stay
// below them in this file.
const Records kFixture = {{"human", kTaxon1}, {"chimp", kTaxon2}, {"gorilla", kTaxon3}};

Records fixtureTimes(int k) {
    return {{"human", repeated(kTaxon1, k)},
            {"chimp", repeated(kTaxon2, k)},
            {"gorilla", repeated(kTaxon3, k)}};
}

TEST_F(CountFile, EveryFormatOfOneAlignmentGivesTheSameCounts) {
    const int k = 37;
    const Records records = fixtureTimes(k);
    // Written with CRLF and a different width for each record. Its last two characters, the final
    // CRLF, are cut off below, so the last record ends with the file.
    const std::string lastNoNewline = fasta(records, {60, 7, 33}, "\r\n");
    const std::pair<std::string, std::string> files[] = {
        {"fasta", write("a.fa", fasta(records, {60}))},
        {"fasta, lines of unequal widths, CRLF, no final newline",
         write("crlf.fa", lastNoNewline.substr(0, lastNoNewline.size() - 2))},
        {"phylip sequential", write("s.phy", phylipSequential(records, 50))},
        {"phylip sequential, one line each", write("s1.phy", phylipSequential(records, 10000))},
        {"phylip interleaved", write("i.phy", phylipInterleaved(records, 40, true))},
        {"phylip interleaved, no blank lines",
         write("i2.phy", phylipInterleaved(records, 64, false))},
        {"gzip fasta", writeGzip("a.fa.gz", fasta(records, {61, 80, 13}))},
        {"gzip phylip interleaved", writeGzip("i.phy.gz", phylipInterleaved(records, 30, true))},
        {"gzip in two members", twoGzipMembers("two.gz", fasta(records, {60}))},
    };
    for (const auto &[label, path] : files) {
        SCOPED_TRACE(label);
        const Counts c = countFile(path);
        expectCounts(c, times(kFixtureClasses, k), times(kFixtureSkipped, k));
        EXPECT_EQ(c.names, "human\tchimp\tgorilla");
    }
}

TEST_F(CountFile, AGzipFastaGivesTheBlocksOfItsPlainCopy) {
    // 38000 columns, which give 38 blocks of 1000, and 49 blocks of 777 with the last one shorter.
    // The comparison is block by block, because equal totals would not show a boundary that moved
    // between the two ways of reading.
    const std::string text = fasta(fixtureTimes(2000), {60});
    const std::string plain = write("blocks.fa", text);
    const std::string gzip = writeGzip("blocks.fa.gz", text);
    for (const int blockLength : {static_cast<int>(TARNWICK_BLOCK_DEFAULT), 1000, 777}) {
        SCOPED_TRACE(blockLength);
        const Counts p = countFile(plain, nullptr, blockLength);
        const Counts g = countFile(gzip, nullptr, blockLength);
        ASSERT_EQ(p.status, TARNWICK_OK) << p.message;
        ASSERT_EQ(g.status, TARNWICK_OK) << g.message;
        EXPECT_GT(p.blockCount, 1);
        EXPECT_EQ(g.blockCount, p.blockCount);
        EXPECT_EQ(g.classes, p.classes);
        EXPECT_EQ(g.skipped, p.skipped);
        EXPECT_EQ(g.names, p.names);
    }
}

TEST_F(CountFile, RecordNamesEndAtTheFirstBlankAndKeepNoCarriageReturn) {
    const std::string path =
        write("crlf.fa",
              ">human\r\nAcUGaTuAAgANRAX.?yA\r\n>chimp\tpan\r\nACTGaCcGCt-A-XNXAaA\r\n"
              ">gorilla\r\nActCgCcAGcAAAAANCa*");
    // The tab after chimp ends that name just as a space would, and the last record has no
    // newline.
    const Counts c = countFile(path);
    expectCounts(c, kFixtureClasses, kFixtureSkipped);
    EXPECT_EQ(c.names, "human\tchimp\tgorilla");
    // Choosing by name proves that the stored names match exactly; one that kept its carriage
    // return would not be found. The names come back in the order of `taxa`, not of the file.
    EXPECT_EQ(countFile(path, "gorilla,human,chimp").names, "gorilla\thuman\tchimp");
}

// Sequences long enough to cross every buffer of the readers, each FASTA
// record wrapped at another width, so the readers' lines never line up.
Records longRecords(std::size_t length) {
    std::mt19937 random(31);
    // 20 of the 26 characters are bases and 6 are skipped ones, so both kinds occur throughout.
    // The fixed seed above repeats the same data in each run.
    const std::string alphabet = "ACGTACGTACGTACGTacgtNn-?RX";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Records records = {{"a", ""}, {"b", ""}, {"c", ""}};
    for (std::size_t i = 0; i < length; ++i) {
        const char shared = alphabet[pick(random)];
        for (auto &record : records) {
            // Each record keeps the column's shared character four times in five and otherwise
            // draws its own, so the records mostly agree and still differ often enough to fill the
            // other classes.
            record.second.push_back(u(random) < 0.8 ? shared : alphabet[pick(random)]);
        }
    }
    return records;
}

TEST_F(CountFile, LongFilesCountAsTheirSequencesInMemory) {
    const Records records = longRecords(700001);
    // The same sequences counted in memory are the reference, so a difference can only come from
    // reading the file.
    const Counts want =
        countSequences(records[0].second, records[1].second, records[2].second, 1000);
    ASSERT_EQ(want.status, TARNWICK_OK) << want.message;
    // 700001 columns are 700 full blocks of 1000 and one of a single column, so a column lost or
    // added by a reader changes the last block or the number of blocks.
    ASSERT_EQ(want.blockCount, 701);
    const std::pair<std::string, std::string> files[] = {
        {"fasta", write("long.fa", fasta(records, {60, 61, 79}))},
        {"gzip fasta", writeGzip("long.fa.gz", fasta(records, {80, 59, 1000}))},
        {"phylip interleaved", write("long.phy", phylipInterleaved(records, 250, true))},
    };
    for (const auto &[label, path] : files) {
        SCOPED_TRACE(label);
        const Counts c = countFile(path, nullptr, 1000);
        ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
        EXPECT_EQ(c.classes, want.classes);
        EXPECT_EQ(c.skipped, want.skipped);
    }
}

TEST_F(CountFile, HeadersAreFoundWhereverTheReadsOfTheFileBreak) {
    // The second header starts one byte before, at and one byte after each
    // power of two from 64 KiB to 1 MiB, where the reads of a file break.
    const std::size_t length = 60000;
    // The first record's data takes 60000 bases and 1000 newlines, 61000 characters. The smallest
    // `at` is 65535, which leaves 65535 - 61000 - 4 = 4531 characters of padding. A longer record
    // could push the unsigned subtraction below zero.
    const Records records = longRecords(length);
    const std::string rest = fasta(Records(records.begin() + 1, records.end()), {60});
    const std::string data = wrapped(records[0].second, 60, "\n");
    // The padding belongs to the first record's description, so one reference serves all the
    // positions, and that record's name stays "a".
    const Counts want = countSequences(records[0].second, records[1].second, records[2].second);
    for (std::size_t boundary = std::size_t{1} << 16; boundary <= std::size_t{1} << 20;
         boundary *= 2) {
        for (const std::size_t at : {boundary - 1, boundary, boundary + 1}) {
            SCOPED_TRACE("second header at " + std::to_string(at));
            // ">a " + padding + "\n" + data puts the second '>' at `at`.
            const std::string first = ">a " + std::string(at - data.size() - 4, 'x') + "\n" + data;
            ASSERT_EQ(first.size(), at);
            const Counts c = countFile(write("boundary.fa", first + rest));
            ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
            EXPECT_EQ(c.classes, want.classes);
            EXPECT_EQ(c.names, "a\tb\tc");
        }
    }
}

TEST_F(CountFile, TaxaChooseAndOrderThreeRecordsOfMany) {
    // The extra records are as long as the others but hold a single base throughout, so picking a
    // wrong record changes the counts without causing a length error.
    const Records records = {{"orang", std::string(19, 'A')},
                             {"human", kTaxon1},
                             {"chimp", kTaxon2},
                             {"gorilla", kTaxon3},
                             {"macaque", std::string(19, 'C')}};
    const std::string path = write("five.fa", fasta(records, {10}));
    const Counts chosen = countFile(path, "human,chimp,gorilla");
    expectCounts(chosen, kFixtureClasses, kFixtureSkipped);
    EXPECT_EQ(chosen.names, "human\tchimp\tgorilla");

    // Swapping taxa 1 and 2 swaps yxx and xyx and nothing else.
    const Counts swapped = countFile(path, "chimp,human,gorilla");
    // yxx means that taxon 1 differs and xyx that taxon 2 does, so the expected classes become {3,
    // 2, 1, 2, 2}. The skip reasons do not depend on which taxon holds the character.
    Classes want = kFixtureClasses;
    std::swap(want[TARNWICK_CLASS_YXX], want[TARNWICK_CLASS_XYX]);
    expectCounts(swapped, want, kFixtureSkipped);
    EXPECT_EQ(swapped.names, "chimp\thuman\tgorilla");

    // Moving taxon 3 into the pair exchanges the classes accordingly.
    const Counts rotated = countFile(path, "gorilla,chimp,human");
    const Counts inMemory = countSequences(kTaxon3, kTaxon2, kTaxon1);
    expectCounts(rotated, inMemory.total(), inMemory.totalSkipped());

    // Without taxa, the first three records.
    EXPECT_EQ(countFile(path).names, "orang\thuman\tchimp");
    // An empty string means the same as a null pointer here, not a list with one empty name.
    EXPECT_EQ(countFile(path, "").names, "orang\thuman\tchimp");
}

TEST_F(CountFile, RepeatedFastaNamesStartLociCountedInBlocksPerLocus) {
    // Locus 1: 19 columns; locus 2: 4 columns in another record order with
    // a record more.
    const std::string text =
        fasta(kFixture, {8}) + ">gorilla\nACGT\n>extra\nTTTT\n>human\nACGA\n>chimp\nACGT\n";
    const std::string path = write("loci.fa", text);
    // Locus 2 by taxa 1, 2, 3 (human, chimp, gorilla): ACG in all three, then
    // A against T and T, yxx.
    const Classes locus2 = {3, 0, 1, 0, 0};

    // Without `taxa` the names are taken from the first three records of locus 1, and later loci
    // are matched by name. Taking locus 2 by position would compare gorilla, extra and human and
    // give other classes.
    Counts c = countFile(path, nullptr, TARNWICK_BLOCK_PER_LOCUS);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    ASSERT_EQ(c.blockCount, 2);
    EXPECT_EQ(c.classes[0], kFixtureClasses);
    EXPECT_EQ(c.skipped[0], kFixtureSkipped);
    EXPECT_EQ(c.classes[1], locus2);

    // Blocks of 10 columns end with each locus: 10, 9, then 4.
    c = countFile(path, nullptr, 10);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    ASSERT_EQ(c.blockCount, 3);
    EXPECT_EQ(c.classes[2], locus2);

    // One block sums the loci.
    c = countFile(path);
    // The sum of both loci, {3, 2, 2, 1, 2} plus {3, 0, 1, 0, 0}. Locus 2 has no skipped column,
    // so the skip reasons stay those of locus 1.
    expectCounts(c, {6, 2, 3, 1, 2}, kFixtureSkipped);
    EXPECT_EQ(c.blockCount, 1);

    // The default blocks of a multi-locus file are its loci.
    c = countFile(path, nullptr, TARNWICK_BLOCK_DEFAULT);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    // The file has 23 columns in all, so the rule for a single alignment would give 23 blocks of
    // one column. The two blocks show that the loci decide instead.
    ASSERT_EQ(c.blockCount, 2);
    EXPECT_EQ(c.classes[1], locus2);

    // A locus of empty records is an empty block of its own.
    c = countFile(write("empty-locus.fa", text + ">human\n>chimp\n>gorilla\n"), nullptr,
                  TARNWICK_BLOCK_PER_LOCUS);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    ASSERT_EQ(c.blockCount, 3);
    EXPECT_EQ(c.classes[2], (Classes{}));
    EXPECT_EQ(c.skipped[2], (Skips{}));
}

TEST_F(CountFile, PhylipDataSetsFollowingEachOtherAreLoci) {
    // The records stand in another order than in the first data set, and the second set is
    // interleaved while the first is sequential. Names have to be matched and the layout has to be
    // worked out for each data set separately.
    const Records second = {{"gorilla", "ACGT"}, {"human", "ACGA"}, {"chimp", "ACGT"}};
    const std::string path = write(
        "loci.phy", phylipSequential(kFixture, 7) + "\n" + phylipInterleaved(second, 2, true));
    const Counts c = countFile(path, "human,chimp,gorilla", TARNWICK_BLOCK_PER_LOCUS);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    ASSERT_EQ(c.blockCount, 2);
    EXPECT_EQ(c.classes[0], kFixtureClasses);
    EXPECT_EQ(c.classes[1], (Classes{3, 0, 1, 0, 0}));
}

// A pipe cannot be rewound or read a second time, so this checks that the format and the
// compression are recognized without starting the file again.
TEST_F(CountFile, APipeIsReadLikeAFile) {
    const std::string text = fasta(fixtureTimes(5), {60});
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        const std::string source =
            compressed ? writeGzip("source.gz", text) : write("source.fa", text);
        std::ifstream in(source, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string fifo = dir_ + "/pipe";
        // The second round uses the same path, and mkfifo fails when it already exists. In the
        // first round there is nothing to remove, which is no error.
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a pipe for writing waits until someone opens it for reading, so the writer needs
        // its own thread while countFile reads. It uses `fifo` and `bytes` by reference, and both
        // must live until the join.
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
        const Counts c = countFile(fifo);
        // Must come before the end of the loop body, since destroying a thread that has not been
        // joined ends the program.
        writer.join();
        expectCounts(c, times(kFixtureClasses, 5), times(kFixtureSkipped, 5));
    }
}

// One file that must be refused. A null `taxa` takes the first three records, and `message` is
// looked for inside the full text, which may say more around it.
struct FileError {
    std::string label;
    std::string text;
    const char *taxa;
    int status;
    std::string message;  // a part of the message
};

TEST_F(CountFile, BadAlignmentsAreRefusedWithTheRecordOrCauseNamed) {
    const std::string three = ">human\nACGT\n>chimp\nACGT\n>gorilla\nACGT\n";
    const FileError cases[] = {
        {"unequal lengths", ">human\nACGTAC\nGTAC\n>chimp\nACGTACGT\n>gorilla\nACGTACGTAC\n",
         nullptr, TARNWICK_STATUS_BAD_DATA, "record 'chimp' has 8 bases, record 'human' 10"},
        {"unequal lengths of a chosen record", three + ">orang\nAC\n", "human,chimp,orang",
         TARNWICK_STATUS_BAD_DATA, "record 'orang' has 2 bases, record 'human' 4"},
        {"two records", ">human\nACGT\n>chimp\nACGT\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "the alignment has 2 records; three are needed"},
        {"a missing taxon", three, "human,chimp,orang", TARNWICK_STATUS_BAD_DATA,
         "no record is named 'orang' (the records: 'human', 'chimp', 'gorilla')"},
        {"a taxon named twice", three, "human,chimp,human", TARNWICK_STATUS_BAD_ARGUMENT,
         "taxa 'human,chimp,human' names 'human' twice"},
        {"two taxa", three, "human,chimp", TARNWICK_STATUS_BAD_ARGUMENT,
         "taxa must name three records, NAME1,NAME2,NAME3; 'human,chimp' names 2"},
        {"four taxa", three + ">orang\nACGT\n", "human,chimp,gorilla,orang",
         TARNWICK_STATUS_BAD_ARGUMENT,
         "taxa must name three records, NAME1,NAME2,NAME3; 'human,chimp,gorilla,orang' names 4"},
        {"an empty taxon", three, "human,,chimp", TARNWICK_STATUS_BAD_ARGUMENT,
         "taxa 'human,,chimp' has an empty name"},
        {"no usable column", ">a\nA-N\n>b\nAC?\n>c\n-CX\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "no usable column: all 3 columns are skipped (2 with a gap, 1 ambiguous, 0 other)"},
        {"empty records", ">a\n>b\n\n>c\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "no usable column: the records have no columns"},
        {"a locus without a taxon", three + ">human\nAC\n>chimp\nAC\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "locus 2: no record is named 'gorilla'"},
        {"unequal lengths in a locus", three + ">human\nAC\n>chimp\nA\n>gorilla\nAC\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "locus 2: record 'chimp' has 1 base, record 'human' 2"},
        {"a record without a name", ">human\nACGT\n>\nACGT\n>gorilla\nACGT\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "FASTA record 2 has no name after its '>'"},
        {"a short PHYLIP record", "3 4\nhuman ACGT\nchimp ACG\ngorilla ACGT\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "record 'chimp' has 3 bases, the header declares 4"},
        {"a short PHYLIP record over lines",
         "3 8\nhuman ACGT\nACGT\nchimp ACGT\nACG\ngorilla ACGT\nACGT\n", nullptr,
         TARNWICK_STATUS_BAD_DATA,
         "neither sequential (record 'chimp' reaches 8 bases inside line 6) nor interleaved"},
        {"a PHYLIP file that ends early", "3 4\nhuman ACGT\nchimp ACGT\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "the file ends after 2 of its 3 records"},
        {"two PHYLIP records", "2 4\nhuman ACGT\nchimp ACGT\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "the alignment has 2 records; three are needed"},
        {"a repeated PHYLIP name", "3 2\nhuman AC\nchimp AC\nhuman AC\n", nullptr,
         TARNWICK_STATUS_BAD_DATA, "two records are named 'human'"},
        {"a second PHYLIP data set without a header", "3 2\na AC\nb AC\nc AC\nd AC\n", nullptr,
         TARNWICK_STATUS_BAD_DATA,
         "line 5 should start the next PHYLIP data set with 'ntax nchar'"},
        {"neither format", "human ACGT\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "the file is neither FASTA (a first line '>name') nor PHYLIP (a first line 'ntax "
         "nchar')"},
        {"an empty file", " \n\n", nullptr, TARNWICK_STATUS_BAD_DATA,
         "the file holds no alignment: it is empty or blank"},
    };
    for (const FileError &test : cases) {
        SCOPED_TRACE(test.label);
        const Counts c = countFile(write("bad.txt", test.text), test.taxa);
        EXPECT_EQ(c.status, test.status);
        EXPECT_NE(c.message.find(test.message), std::string::npos) << c.message;
        EXPECT_EQ(c.blockCount, -1) << "nothing is written on failure";
    }
}

TEST_F(CountFile, MangledFilesAreCountedOrRefusedAsBadData) {
    // Small alignments with bytes of their structure inserted, deleted or
    // replaced at random: each is counted, in blocks of at most 3 columns
    // with a usable column among them, or refused as bad data with a reason.
    const std::string originals[] = {
        fasta(kFixture, {7}), fasta(kFixture, {5}, "\r\n"), phylipSequential(kFixture, 6),
        phylipInterleaved(kFixture, 4, true),
        fasta(kFixture, {8}) + ">gorilla\nACGT\n>human\nACGA\n>chimp\nACGT\n"};
    // The bytes that give the formats their structure, along with a few sequence characters, so an
    // edit can create or break headers, line ends, names and declared lengths.
    const std::string structure = ">\n\r \t0123456789ACGTN-?";
    std::mt19937 random(2718);
    std::uniform_int_distribution<std::size_t> pick(0, structure.size() - 1);
    std::uniform_int_distribution<int> edits(1, 4), kind(0, 2);
    for (int trial = 0; trial < 400; ++trial) {
        // Takes the five originals in turn, 80 trials each.
        std::string text = originals[static_cast<std::size_t>(trial) % std::size(originals)];
        // Deletions can empty the text, and size() - 1 would then wrap around to a huge position,
        // so the loop stops first.
        for (int e = edits(random); e > 0 && !text.empty(); --e) {
            const std::size_t at =
                std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            switch (kind(random)) {
                case 0:
                    text.insert(at, 1, structure[pick(random)]);
                    break;
                case 1:
                    text.erase(at, 1);
                    break;
                default:
                    text[at] = structure[pick(random)];
            }
        }
        // The whole text goes into the trace, so a failing trial can be repeated without replaying
        // the random draws before it.
        SCOPED_TRACE("text: " + text);
        const Counts c = countFile(write("mangled.txt", text), nullptr, 3);
        ASSERT_TRUE(c.status == TARNWICK_OK || c.status == TARNWICK_STATUS_BAD_DATA) << c.message;
        if (c.status == TARNWICK_OK) {
            for (int b = 0; b < c.blockCount; ++b) {
                double columns = 0;
                for (double n : c.classes[b]) {
                    columns += n;
                }
                for (double n : c.skipped[b]) {
                    columns += n;
                }
                // An upper limit and not an equality, because the last block of a locus may be
                // shorter.
                EXPECT_LE(columns, 3.0);
            }
            EXPECT_GT(c.total()[0] + c.total()[1] + c.total()[2] + c.total()[3] + c.total()[4], 0);
        } else {
            EXPECT_FALSE(c.message.empty());
        }
    }
}

TEST_F(CountFile, FilesThatCannotBeReadAreFileErrors) {
    Counts c = countFile(dir_ + "/absent.fa");
    EXPECT_EQ(c.status, TARNWICK_STATUS_FILE_ERROR);
    // The whole message is compared, including the path and the system's own wording of the
    // reason.
    EXPECT_EQ(c.message, "cannot open '" + dir_ + "/absent.fa': No such file or directory");

    c = countFile(dir_);
    EXPECT_EQ(c.status, TARNWICK_STATUS_FILE_ERROR);
    // On Linux a directory can be opened for reading and the first read then fails, so the check
    // is for the system's reason and leaves open which step reported it.
    EXPECT_NE(c.message.find("Is a directory"), std::string::npos) << c.message;

    // The gzip magic bytes, then no valid compressed data.
    c = countFile(write("broken.gz", std::string("\x1f\x8b\x08\x00garbage, not deflate", 24)));
    // Data that cannot be decompressed is a file error, not bad alignment data. The string above
    // is built with its length, 4 + 20 = 24 bytes, because the NUL among the first four would
    // otherwise end it.
    EXPECT_EQ(c.status, TARNWICK_STATUS_FILE_ERROR);
    EXPECT_NE(c.message.find("cannot read"), std::string::npos) << c.message;

    // A compressed file cut short.
    const std::string whole = writeGzip("whole.gz", fasta(fixtureTimes(400), {60}));
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first half may decompress to text that looks like an alignment up to the cut, so the
    // early end has to be noticed and must not be taken for the end of the records.
    c = countFile(write("cut.gz", bytes.substr(0, bytes.size() / 2)));
    EXPECT_EQ(c.status, TARNWICK_STATUS_FILE_ERROR);
    EXPECT_NE(c.message.find("cannot read"), std::string::npos) << c.message;
}

TEST_F(CountFile, TooSmallAnOutputGetsTheBlockCountAndNothingElse) {
    const std::string path = write("a.fa", fasta(kFixture, {60}));
    const char *const file = path.c_str();
    const char *const taxa = nullptr;
    // Four blocks are needed and there is room for two, which is why the buffers below hold 5 * 2
    // and 3 * 2 values. `size` serves both text buffers.
    const int blockLength = 5, capacity = 2, size = TARNWICK_MESSAGE_SIZE;
    std::vector<double> counts(10, -1.0), skipped(6, -1.0);
    char names[TARNWICK_MESSAGE_SIZE] = "untouched", message[TARNWICK_MESSAGE_SIZE];
    int blockCount = -1, status = -1;
    // Called directly because countFile always offers room for kCapacity blocks and could not
    // bring about this failure.
    tarnwick_count_file(&file, &taxa, &blockLength, &capacity, counts.data(), skipped.data(),
                        &blockCount, names, &size, &status, message, &size);
    EXPECT_EQ(status, TARNWICK_STATUS_TOO_SMALL);
    EXPECT_EQ(blockCount, 4);
    EXPECT_EQ(counts, std::vector<double>(10, -1.0));
    EXPECT_EQ(skipped, std::vector<double>(6, -1.0));
    // The names are held back along with the counts, so a caller that repeats the call with more
    // room gets them then.
    EXPECT_STREQ(names, "untouched");
}

}  // namespace
