// A seeded small run of the calibration of the scan by loci (the full one
// is the loci_scan_calibration program, whose table is in docs/scan.md): on
// a linked chromosome whose tau changes from one 100 kb window to the next,
// every window's ILS probability is given with an interval and follows the
// share of its sites whose gene tree disagrees with the species tree.
#include "scan/loci_scan_calibration.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LociScanCalibration, TheWindowsIlsProbabilityFollowsTheirShareOfDiscordantGeneTrees) {
    tarnwick_test::LociScanSettings c;
    c.genomes = 1;
    c.chromosomes = 2;
    c.chromosomeLength = 800000;
    c.stretch = 100000;
    c.sites = false;
    c.threads = 1;
    c.seed = 3;
    const tarnwick_test::LociScanTally t = tarnwick_test::calibrateLociScan(c);
    ASSERT_EQ(t.windows, 16);
    EXPECT_EQ(t.fitted, 16);
    EXPECT_EQ(t.ilsGiven, 16);
    EXPECT_GE(t.ilsIntervals, 15);
    EXPECT_GT(t.lociIls.r(), 0.8);
    // 95 % intervals: the full calibration's windows covered 92 % (tau),
    // 83 % (t12), 74-78 % (theta) and 82-85 % (the ILS probability).
    EXPECT_GE(t.tau.covered, 14);
    EXPECT_GE(t.t12.covered, 12);
    EXPECT_GE(t.theta.covered, 10);
    EXPECT_GE(t.ils.covered, 13);
}

}  // namespace
