// Whole numbers of sites stay whole: with three samples per species each
// column adds expected counts in thirds and ninths, whose sums carry
// rounding; the usable sites of every block, of the total, of a fit and of
// a scan's genome-wide row are still the whole numbers of sites.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host.hpp"

namespace tarnwick_test {
namespace {

// Twelve columns of A and C in three samples of each species (summed
// naively, the usable sites read 12.000000000000002).
const char *const kThirds =
    ">a1\nCCACCCCCCAAC\n>a2\nAACACAACCACC\n>a3\nCACCCAAACACC\n"
    ">b1\nACAAAAACAACC\n>b2\nACCACACCACCA\n>b3\nCAAAACCAAAAA\n"
    ">c1\nACCAACCCCCAC\n>c2\nACCAAACAACAC\n>c3\nCAAAAAAAAAAC\n";
const char *const kSpecies = "a1 a\na2 a\na3 a\nb1 b\nb2 b\nb3 b\nc1 c\nc2 c\nc3 c\n";

TEST(WholeSites, ExpectedCountsOfThirdsAddUpToWholeSitesInEveryOutput) {
    const TemporaryFile alignment(kThirds, "fa");
    const TemporaryFile samples(kSpecies, "tsv");
    const std::vector<std::string> input = {alignment.path(), "--samples", samples.path(), "--taxa",
                                            "a,b,c"};
    const auto with = [&](std::vector<std::string> args, const std::vector<std::string> &more) {
        args.insert(args.begin() + 1, input.begin(), input.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const struct {
        const char *length;
        const char *usable;  // of each block, every column being usable
    } sizes[] = {{"4bp", "4"}, {"1bp", "1"}, {"12bp", "12"}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.length);
        const HostRun count = runHost(with({"count"}, {"--block-size", size.length}));
        ASSERT_EQ(count.status, 0) << count.err;
        const std::vector<std::string> lines = count.outLines();
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> f = fields(lines[i]);
            EXPECT_EQ(f.at(15), f.at(3) == "total" ? "12" : size.usable) << lines[i];
        }
    }
    const HostRun fit = runHost(with({"fit"}, {"--format", "json"}));
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("\"sites\": 12,"), std::string::npos) << fit.out;
    for (const char *window : {"1", "5"}) {
        SCOPED_TRACE(window);
        const std::string genome = temporaryPath("genome");
        const HostRun scan =
            runHost(with({"scan"}, {"--window", std::string(window), "--genome", genome}));
        ASSERT_EQ(scan.status, 0) << scan.err;
        const std::vector<std::string> rows = lines(readWhole(genome));
        std::remove(genome.c_str());
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(fields(rows[1]).at(4), "12") << rows[1];
    }
}

// Twenty-five columns of three samples of each species, whose expected
// counts are in ninths: summed site by site, the windows' counts read
// 19.999999999999996, 1.0000000000000002 and 2.7755575615628914e-17, the
// genome's 20.00000000000001, count's blocks and total 20.000000000000004.
const char *const kNinths =
    ">a1\nGTTAAGTGTCGAGCTACATAACTTC\n>a2\nGTAAAGTGTCGCGCTACATCACTTC\n"
    ">a3\nTTTAAGTGACTAGCTACATCACATC\n>b1\nGTTAGGTGTCGAGCTACATCAGTTC\n"
    ">b2\nGTTAAATGTCGATCTACATCACTTC\n>b3\nGTTAAGTGTCGAGCTACATCACTTC\n"
    ">c1\nGTAAAGTGTCGAGCTACATCACTTC\n>c2\nGTTAAGTGTCGACCTACATCACTTC\n"
    ">c3\nGTTAAGTATCGAGCTAGATCAATTC\n";

// The rows whose class counts (nXXX to nXYZ, from column `first` on) lie
// within 1e-9 of a whole number but are written otherwise.
std::vector<std::string> countsNearlyWhole(const std::vector<std::string> &rows, size_t first = 6) {
    std::vector<std::string> found;
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = fields(rows[i]);
        for (size_t k = first; k < first + 5 && k < f.size(); ++k) {
            const double n = std::stod(f[k]);
            const double whole = std::nearbyint(n);
            if (std::fabs(n - whole) < 1e-9 && f[k] != std::to_string(static_cast<long>(whole))) {
                found.push_back(rows[i]);
            }
        }
    }
    return found;
}

TEST(WholeSites, CountsWhoseExpectedCountsAddUpToWholeNumbersAreWholeInWindowsBlocksAndTotals) {
    const TemporaryFile alignment(kNinths, "fa");
    const TemporaryFile samples(kSpecies, "tsv");
    const std::vector<std::vector<std::string>> layouts = {
        {"--window", "25", "--step", "5"},
        {"--window", "20", "--step", "5"},
        {"--window", "10", "--step", "5", "--sub-blocks", "0"},
        {"--window", "10", "--step", "5", "--threads", "3"},
        {"--window-sites", "10"}};
    for (const std::vector<std::string> &layout : layouts) {
        SCOPED_TRACE(layout[1] + " " + (layout.size() > 3 ? layout[3] : ""));
        std::vector<std::string> args = {"scan",         alignment.path(), "--samples",
                                         samples.path(), "--taxa",         "a,b,c",
                                         "--quiet",      "--genome",       temporaryPath("genome")};
        const std::string genome = args.back();
        args.insert(args.end(), layout.begin(), layout.end());
        const HostRun scan = runHost(args);
        ASSERT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(countsNearlyWhole(scan.outLines()), std::vector<std::string>{});
        const std::vector<std::string> rows = lines(readWhole(genome));
        std::remove(genome.c_str());
        EXPECT_EQ(countsNearlyWhole(rows), std::vector<std::string>{});
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(fields(rows[1]).at(6), "20") << rows[1];
    }
    for (const char *size : {"25bp", "5bp", "1bp"}) {
        SCOPED_TRACE(size);
        const HostRun count = runHost({"count", alignment.path(), "--samples", samples.path(),
                                       "--taxa", "a,b,c", "--block-size", size});
        ASSERT_EQ(count.status, 0) << count.err;
        const std::vector<std::string> rows = count.outLines();
        EXPECT_EQ(countsNearlyWhole(rows, 4), std::vector<std::string>{});
        EXPECT_EQ(fields(rows.back()).at(4), "20") << rows.back();
    }
}

}  // namespace
}  // namespace tarnwick_test
