// The symmetry test of taxa 1 and 2: D, the exact binomial p (the values R's
// binom.test(k, m) reports) and the block-jackknife z.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitting.hpp"

namespace {

using tarnwick_test::Counts;

// Tests tarnwick_symmetry_test, which compares the counts of classes yxx and xyx, at places 2 and
// 3 of each block. test() flattens the blocks, makes the C call and returns status, message and
// result array in a Symmetry. The cases check the numbers against known p values, against the same
// data with two taxa swapped, and against a jackknife worked out by hand, and last that data
// without such sites are refused.
struct Symmetry {
    int status = -1;
    std::string message;
    double result[TARNWICK_SYMMETRY_RESULT_SIZE] = {};
};

Symmetry test(const std::vector<Counts> &blocks) {
    const std::vector<double> flat = tarnwick_test::flattened(blocks);
    Symmetry s;
    const int count = static_cast<int>(blocks.size());
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_symmetry_test(&count, flat.data(), s.result, &s.status, message, &size);
    s.message = message;
    return s;
}

TEST(SymmetryTest, ExactBinomialPAsBinomTestReportsIt) {
    // k of m yxx among the yxx and xyx sites; p from R's binom.test(k, m)$p.value.
    const struct {
        double k;
        double m;
        double p;
    } cases[] = {
        {5, 10, 1.0},
        {0, 10, 0.001953125},
        {10, 10, 0.001953125},
        {3, 10, 0.34375},
        {7, 10, 0.34375},
        {480, 1000, 0.21744829320414144},
        {5100, 10000, 0.046585527704947359},
        {500400, 1000000, 0.42429042595146088},
        {1, 1, 1.0},
    };
    for (const auto &c : cases) {
        // Only k and m - k matter here; 100, 50 and 10 fill the other classes. For 3 of 10, D is
        // (6 - 10) / 10 = -0.4, the same as (3 - 7) / 10.
        const Symmetry s = test({{100, 50, c.k, c.m - c.k, 10}});
        ASSERT_EQ(s.status, TARNWICK_OK) << s.message;
        EXPECT_NEAR(s.result[TARNWICK_SYMMETRY_P], c.p, 1e-8 * c.p) << c.k << " of " << c.m;
        EXPECT_DOUBLE_EQ(s.result[TARNWICK_SYMMETRY_D], (2 * c.k - c.m) / c.m);
        EXPECT_EQ(s.result[TARNWICK_SYMMETRY_M], c.m);
    }
}

TEST(SymmetryTest, SwappingTaxa1And2FlipsDAndZ) {
    std::vector<Counts> blocks;
    std::vector<Counts> swapped;
    for (int b = 0; b < 10; ++b) {
        // The remainders make the blocks differ, so the jackknife error is not 0 and z is defined.
        // The sums are 209 and 193, so D is 16 / 402, and swapping the two classes must change
        // only its sign.
        const Counts c{900.0, 50.0, 20.0 + b % 3, 18.0 + b % 4, 12.0};
        blocks.push_back(c);
        swapped.push_back({c[0], c[1], c[3], c[2], c[4]});
    }
    const Symmetry s = test(blocks);
    const Symmetry t = test(swapped);
    EXPECT_DOUBLE_EQ(s.result[TARNWICK_SYMMETRY_D], -t.result[TARNWICK_SYMMETRY_D]);
    EXPECT_DOUBLE_EQ(s.result[TARNWICK_SYMMETRY_Z], -t.result[TARNWICK_SYMMETRY_Z]);
    EXPECT_DOUBLE_EQ(s.result[TARNWICK_SYMMETRY_P], t.result[TARNWICK_SYMMETRY_P]);
}

// With equal blocks the weighted jackknife is the textbook one:
// sqrt((B - 1) / B sum_b (D_b - mean)^2) over the delete-one estimates D_b.
TEST(SymmetryTest, JackknifeErrorOfEqualBlocksIsTheTextbookOne) {
    // Each block has 40 sites of the two classes, which makes the weights equal. The sums are 85
    // and 75, so D = 10 / 160 = 0.0625. Leaving out the first block gives (55 - 65) / 120 =
    // -0.083.
    const std::vector<Counts> blocks = {
        {100, 10, 30, 10, 5}, {100, 10, 20, 20, 5}, {100, 10, 10, 30, 5}, {100, 10, 25, 15, 5}};
    double sumYxx = 0;
    double sumXyx = 0;
    for (const Counts &b : blocks) {
        sumYxx += b[2];
        sumXyx += b[3];
    }
    std::vector<double> d;
    for (const Counts &b : blocks) {
        d.push_back(((sumYxx - b[2]) - (sumXyx - b[3])) / ((sumYxx - b[2]) + (sumXyx - b[3])));
    }
    double mean = 0;
    for (const double v : d) {
        mean += v / 4;
    }
    double sum = 0;
    for (const double v : d) {
        sum += (v - mean) * (v - mean);
    }
    const Symmetry s = test(blocks);
    // 0.75 is (B - 1) / B for the four blocks; the error comes to about 0.213 and z to about 0.29.
    EXPECT_NEAR(s.result[TARNWICK_SYMMETRY_SE_JACKKNIFE], std::sqrt(0.75 * sum), 1e-12);
    EXPECT_NEAR(s.result[TARNWICK_SYMMETRY_Z],
                s.result[TARNWICK_SYMMETRY_D] / s.result[TARNWICK_SYMMETRY_SE_JACKKNIFE], 1e-12);
}

TEST(SymmetryTest, NeedsSitesOfClassYxxOrXyx) {
    // With neither class present D would be 0 / 0, so the call must report bad data and name the
    // classes it needs.
    const Symmetry s = test({{100, 50, 0, 0, 10}});
    EXPECT_EQ(s.status, TARNWICK_STATUS_BAD_DATA);
    EXPECT_NE(s.message.find("yxx or xyx"), std::string::npos);
}

}  // namespace
