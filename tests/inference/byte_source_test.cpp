// The byte sources of alignments: a gzip-compressed file read for its layout
// and then walked by three record streams at once is inflated once, and
// gives the same characters and counts as its plain copy.
#include "readers/byte_source.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "common/report.hpp"
#include "readers/alignment_reader.hpp"
#include "readers/record_stream.hpp"
#include "readers/site_classes.hpp"

namespace {

using namespace tarnwick_inference;

// Gives each test a fresh temporary directory and removes it with all its files afterwards, so
// tests may reuse file names.
class InflatedOnce : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-bytes-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable
        // string and is copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string writeGzip(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        gzFile file = gzopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        // gzwrite returns the number of uncompressed bytes taken, so the text size is the right
        // value to compare with.
        EXPECT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
                  static_cast<int>(text.size()));
        // Closing writes the remaining compressed data and the gzip trailer; before this the file
        // is incomplete.
        gzclose(file);
        return path;
    }
    std::string dir_;
};

// Three records of `length` random bases (some N and gaps) in lines of 60,
// long enough that each spans many of the sources' reads.
std::string threeRecords(std::size_t length) {
    // A fixed seed and a plain remainder, rather than a library distribution, give the same text
    // on every run.
    std::mt19937 draw(20270104);
    const char bases[] = "ACGTACGTACGTN-";
    std::string text;
    for (const char *name : {"human", "chimp", "gorilla"}) {
        text += std::string(">") + name + " record\n";
        for (std::size_t i = 0; i < length; ++i) {
            // Subtracting 1 leaves out the terminating null, so the index runs from 0 to 13: each
            // base has 3 chances in 14, N and the gap 1 each.
            text += bases[draw() % (sizeof bases - 1)];
            if (i % 60 == 59) {
                text += '\n';
            }
        }
        text += '\n';
    }
    return text;
}

struct Walk {
    std::array<std::uint64_t, 3> lengths{};
    SiteCounts total;
};

// The layout of the file, then its three records counted in step, as the
// counting entry reads them.
Walk walk(const std::string &path) {
    const std::unique_ptr<Source> source = inflatedOnce(openFile(path));
    const Layout layout = readLayout(*source);
    EXPECT_EQ(layout.loci.size(), 1U);
    EXPECT_EQ(layout.loci.front().size(), 3U);
    // Each record has its own cursor on the one source, so the three streams can advance in step
    // while standing at different places in the file.
    std::array<std::unique_ptr<Cursor>, 3> cursors;
    for (auto &cursor : cursors) {
        cursor = source->open();
    }
    const std::vector<Record> &records = layout.loci.front();
    RecordStream first(*cursors[0], records[0].extent);
    RecordStream second(*cursors[1], records[1].extent);
    RecordStream third(*cursors[2], records[2].extent);
    BlockTally tally(TARNWICK_BLOCK_NONE, 1);
    Walk result;
    result.lengths = countInStep(first, second, third, tally);
    tally.finish();
    result.total = tally.total();
    return result;
}

TEST_F(InflatedOnce, AGzipFastaIsInflatedOnceForItsLayoutAndItsThreeRecords) {
    const std::string text = threeRecords(std::size_t{3} << 20);
    const std::string plain = write("three.fa", text);
    const std::string gzip = writeGzip("three.fa.gz", text);

    // The counter is compared by difference, so whatever was inflated earlier in the process does
    // not matter.
    const std::uint64_t before = inflatedBytes();
    const Walk compressed = walk(gzip);
    // Inflating again for the layout or for any record would push the difference above one text
    // size.
    EXPECT_EQ(inflatedBytes() - before, text.size());

    const Walk uncompressed = walk(plain);
    // Still measured from the first reading, so the plain walk must have added nothing.
    EXPECT_EQ(inflatedBytes() - before, text.size()) << "a plain file is not inflated";
    EXPECT_EQ(compressed.lengths, uncompressed.lengths);
    // Checks against the known 3145728 characters, since two walks could agree and both be wrong.
    // N and gaps count towards the length; headers and line ends do not.
    EXPECT_EQ(compressed.lengths[0], std::uint64_t{3} << 20);
    for (int c = 0; c < TARNWICK_CLASSES; ++c) {
        EXPECT_EQ(compressed.total.classes[c], uncompressed.total.classes[c]) << "class " << c;
    }
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        EXPECT_EQ(compressed.total.skipped[r], uncompressed.total.skipped[r]) << "reason " << r;
    }
}

TEST_F(InflatedOnce, ACutGzipFileIsAFileErrorWhenItIsInflated) {
    const std::string text = threeRecords(std::size_t{1} << 16);
    std::ifstream in(writeGzip("whole.fa.gz", text), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Half the file keeps the gzip header but loses the end of the data and the trailer, so it
    // still looks like gzip at its start.
    const std::string cut = write("cut.fa.gz", bytes.substr(0, bytes.size() / 2));
    try {
        // No cursor is opened here, so the error has to come by the time inflatedOnce returns, not
        // at a later read.
        inflatedOnce(openFile(cut));
        ADD_FAILURE() << "a cut file was read";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.status(), TARNWICK_STATUS_FILE_ERROR);
        // The message must name the cut file, so a user can tell which input is damaged.
        EXPECT_NE(std::string(failure.what()).find(cut), std::string::npos) << failure.what();
    }
}

}  // namespace
