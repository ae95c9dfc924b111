// A seeded small run of the scan's calibration on linked genomes (the full
// one is the scan_calibration program, whose table is in docs/scan.md): with
// the default sub-blocks, null genomes rarely show an outlier, planted
// regions are found in their windows, the windows beside them are not
// flagged, and tau's and m12's intervals cover near their level.
#include "scan/scan_calibration.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScanCalibration, TheDefaultScanOfLinkedGenomesFindsWhatIsPlantedAndLittleElse) {
    tarnwick_test::CalibrationSettings c;
    c.nullGenomes = 16;
    c.plantedGenomes = 4;
    c.subBlocks = TARNWICK_SCAN_SUB_BLOCKS;
    c.seed = 7;
    const tarnwick_test::CalibrationTally t = tarnwick_test::calibrate(c);
    ASSERT_EQ(t.genomes, 16);
    EXPECT_LE(t.genomesWithAnyOutlier, 3);
    EXPECT_GE(t.lowTauFound, t.lowTauWindows * 9 / 10);
    EXPECT_GE(t.flowFound, t.flowWindows * 9 / 10);
    EXPECT_LE(t.plantedNullFlagged, t.plantedNullWindows * 5 / 100);
    EXPECT_GE(t.tau.rate(), 0.92);
    EXPECT_LE(t.tau.rate(), 0.98);
    EXPECT_GE(t.m12.rate(), 0.92);
    EXPECT_LE(t.m12.rate(), 0.98);
    // In 100 kb windows theta is never well determined, and the ILS
    // probability is never given where it is not.
    EXPECT_EQ(t.ilsGiven, 0);
}

// Gene trees spanning 1000 sites: a 100 kb window holds about a hundred of
// them, and the windows of a tenth of tau whose tau and theta both go to 0
// (not identifiable) must still be read against the genome to be found.
TEST(ScanCalibration, LowTauIsFoundWhereGeneTreesSpanAThousandSites) {
    tarnwick_test::CalibrationSettings c;
    c.nullGenomes = 0;
    c.plantedGenomes = 6;
    c.subBlocks = TARNWICK_SCAN_SUB_BLOCKS;
    c.meanRun = 1000.0;
    c.seed = 13;
    const tarnwick_test::CalibrationTally t = tarnwick_test::calibrate(c);
    ASSERT_EQ(t.lowTauWindows, 24);
    EXPECT_GE(t.lowTauFound, 22);  // 90 % of 24
    EXPECT_LE(t.plantedNullFlagged, t.plantedNullWindows * 5 / 100);
}

}  // namespace
