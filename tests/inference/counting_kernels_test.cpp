// Every version of the counting kernels against the plain reference: the
// column classes against one column at a time through the byte table, the
// blank removal against erasing blanks from a string. The alignments mix
// long runs of bases (the vector paths) with every kind of skipped column
// and every length and alignment of the tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "readers/non_blank.hpp"
#include "readers/site_classes.hpp"

namespace {

using tarnwick_inference::SiteCounts;

using CountKernel = void (*)(const unsigned char *, const unsigned char *, const unsigned char *,
                             std::size_t, SiteCounts &);
using CopyKernel = std::size_t (*)(const unsigned char *, std::size_t, unsigned char *);

struct Named {
    const char *name;
    CountKernel count;
    CopyKernel copy;
};

std::vector<Named> kernels() {
    std::vector<Named> all = {
        {"dispatched", tarnwick_inference::countColumns, tarnwick_inference::copyNonBlank},
        {"portable", tarnwick_inference::countColumnsPortable,
         tarnwick_inference::copyNonBlankPortable}};
#if defined(TARNWICK_AVX2_KERNELS)
    if (tarnwick_inference::processorHasAvx2()) {
        all.push_back(
            {"avx2", tarnwick_inference::countColumnsAvx2, tarnwick_inference::copyNonBlankAvx2});
    }
#endif
    return all;
}

// Characters of every kind: bases in both cases and U, ambiguity codes,
// gaps, other printable characters, control characters and high bytes.
const std::string kBases = "ACGTUacgtu";
const std::string kSkipped =
    std::string("NnRYSWKMBDHVryswkmbdhv?-.XxEeIiOoQqZz*0123!\x01\x7f") + "\x80\xc1\xce\xd4\xff";

// The skipped characters of an alignment and how often they occur. Gaps
// and Ns alone keep the portable kernel on its vector path, which the
// other characters leave.
struct Mix {
    const char *name;
    std::string skipped;
    double rate;
};

const Mix kMixes[] = {
    {"every character, rarely", kSkipped, 0.02},
    {"gaps and Ns, rarely", "Nn-.", 0.02},
    {"gaps and Ns, often", "Nn-.", 0.3},
    {"every character, often", kSkipped, 0.3},
};

// A sequence of `length` characters, mostly bases, each else a skipped
// character of the mix; `related` makes the taxa agree often, so that
// every class occurs.
std::string sequence(std::mt19937 &random, std::size_t length, const std::string &related,
                     const Mix &mix = kMixes[0]) {
    std::string s(length, 'A');
    std::uniform_int_distribution<std::size_t> base(0, kBases.size() - 1);
    std::uniform_int_distribution<std::size_t> skipped(0, mix.skipped.size() - 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (std::size_t i = 0; i < length; ++i) {
        const double draw = u(random);
        if (draw < mix.rate) {
            s[i] = mix.skipped[skipped(random)];
        } else if (draw < 0.7 && i < related.size()) {
            s[i] = related[i];
        } else {
            s[i] = kBases[base(random)];
        }
    }
    return s;
}

const unsigned char *bytes(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

void expectSameCounts(const SiteCounts &got, const SiteCounts &want) {
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        EXPECT_EQ(got.classes[k], want.classes[k]) << "class " << k;
    }
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        EXPECT_EQ(got.skipped[r], want.skipped[r]) << "skip reason " << r;
    }
}

TEST(CountingKernels, EveryVersionCountsAsOneColumnAtATime) {
    std::mt19937 random(20240611);
    // Lengths around the vector widths and the counter flush (255 runs of
    // 16 or 32 columns), and start offsets that misalign the loads.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 130; ++n) {
        lengths.push_back(n);
    }
    for (std::size_t n : {4079u, 4080u, 4081u, 8159u, 8160u, 8161u, 100003u}) {
        lengths.push_back(n);
    }
    for (const Mix &mix : kMixes) {
        for (const std::size_t n : lengths) {
            const std::size_t offset = n % 7;
            const std::string a = sequence(random, n + offset, "", mix);
            const std::string b = sequence(random, n + offset, a, mix);
            const std::string c = sequence(random, n + offset, n % 2 == 0 ? a : b, mix);
            SiteCounts want;
            tarnwick_inference::countColumnsOneByOne(bytes(a) + offset, bytes(b) + offset,
                                                     bytes(c) + offset, n, want);
            for (const Named &kernel : kernels()) {
                SCOPED_TRACE(std::string(kernel.name) + ", " + mix.name + ", " + std::to_string(n) +
                             " columns");
                SiteCounts got;
                kernel.count(bytes(a) + offset, bytes(b) + offset, bytes(c) + offset, n, got);
                expectSameCounts(got, want);
            }
        }
    }
}

TEST(CountingKernels, LongRunsOfOneKindOfColumnDoNotOverflowTheCounters) {
    // Lanes count in bytes; every lane of every run holds the same kind here.
    const std::string columns[] = {"AAA", "AAC", "CAA", "ACA", "ACG", "-AA", "NAA", "XAA"};
    const std::size_t n = 20000;
    for (const std::string &column : columns) {
        const std::string a(n, column[0]), b(n, column[1]), c(n, column[2]);
        SiteCounts want;
        tarnwick_inference::countColumnsOneByOne(bytes(a), bytes(b), bytes(c), n, want);
        ASSERT_EQ(want.columns(), n);
        ASSERT_EQ(std::max(*std::max_element(want.classes, want.classes + TARNWICK_CLASSES),
                           *std::max_element(want.skipped, want.skipped + TARNWICK_SKIP_REASONS)),
                  n);
        for (const Named &kernel : kernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", columns " + column);
            SiteCounts got;
            kernel.count(bytes(a), bytes(b), bytes(c), n, got);
            expectSameCounts(got, want);
        }
    }
}

TEST(CountingKernels, LongAlignmentsReachEveryClassAndReason) {
    std::mt19937 random(7);
    const std::string a = sequence(random, 50000, "");
    const std::string b = sequence(random, 50000, a);
    const std::string c = sequence(random, 50000, b);
    SiteCounts counts;
    tarnwick_inference::countColumnsOneByOne(bytes(a), bytes(b), bytes(c), a.size(), counts);
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        EXPECT_GT(counts.classes[k], 0u) << "class " << k;
    }
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        EXPECT_GT(counts.skipped[r], 0u) << "skip reason " << r;
    }
}

std::string withoutBlanks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }),
            s.end());
    return s;
}

// Text with lines of many widths, CRLF endings, runs of blanks, blanks at
// the start and the end, and control characters that are not blanks.
std::string linedText(std::mt19937 &random, std::size_t length) {
    const std::string pieces[] = {"\n",   "\r\n", " ",    "\t",  "  \n\n",
                                  "\x0b", "\x0c", "\x01", "\x1f"};
    std::uniform_int_distribution<std::size_t> width(0, 90);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string text;
    while (text.size() < length) {
        text += sequence(random, width(random), "");
        text += pieces[piece(random)];
    }
    text.resize(length);
    return text;
}

TEST(CountingKernels, EveryVersionDropsExactlyTheBlanks) {
    std::mt19937 random(99);
    for (std::size_t n = 0; n <= 300; ++n) {
        const std::string text = linedText(random, n);
        const std::string want = withoutBlanks(text);
        for (const Named &kernel : kernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(n) + " bytes");
            std::string out(n, '\0');
            const std::size_t kept =
                kernel.copy(bytes(text), n, reinterpret_cast<unsigned char *>(out.data()));
            EXPECT_EQ(out.substr(0, kept), want);
        }
    }
    const std::string text = linedText(random, 1 << 20);
    for (const Named &kernel : kernels()) {
        SCOPED_TRACE(kernel.name);
        std::string out(text.size(), '\0');
        const std::size_t kept =
            kernel.copy(bytes(text), text.size(), reinterpret_cast<unsigned char *>(out.data()));
        EXPECT_EQ(out.substr(0, kept), withoutBlanks(text));
    }
}

}  // namespace
