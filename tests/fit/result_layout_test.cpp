// The one writer of a fit's C layout and its reader: every slot the header
// names is written, each field is read back from where it was written, and
// the slots no field names stay NaN.
#include "fit/result_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "fit/fit_values.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_inference::FitValues;
using tarnwick_inference::Interval;
using tarnwick_inference::ParameterFit;
using tarnwick_inference::RateValues;

// The slots every packed fit with a rate model writes: the header's fields
// from the first estimate to the loci's goodness-of-fit df.
constexpr int kNamedSlots = TARNWICK_FIT_LOCI_GOF_DF + 1;

// A fit whose every number differs from every other (each drawn from a
// counter), with flags set in a pattern that no two parameters share.
FitValues distinctFit() {
    // Counting starts above 4, the largest value trustedMethod takes here, so a test can tell
    // these numbers from flags by size alone. Steps of 0.125 are exact in binary: the values run
    // 10.125, 10.25, 10.375 and so on, with no rounding that could make two of them equal.
    double next = 10.0;
    const auto value = [&next] { return next += 0.125; };
    const auto interval = [&value] {
        // The lower end is drawn first, so each interval is ordered and 0.125 wide, and its two
        // ends differ if they are exchanged.
        const double lower = value();
        return Interval{lower, value()};
    };
    FitValues fit;
    for (std::size_t j = 0; j < fit.parameters.size(); ++j) {
        ParameterFit &p = fit.parameters[j];
        p.estimate = value();
        // For j = 0 to 4 the flags (free, weak, atBoundary) come out as 110, 001, 100, 010 and
        // 101.
        p.free = j % 2 == 0;
        p.weak = j % 3 == 0;
        p.atBoundary = j == 1 || j == 4;
        p.seWald = value();
        p.seJackknife = value();
        p.seBootstrap = value();
        p.wald = interval();
        p.jackknife = interval();
        p.profile = interval();
        p.bootstrap = interval();
        p.trustedMethod = static_cast<int>(j % 5);
        p.trusted = interval();
        for (double &c : fit.correlation[j]) {
            c = value();
        }
    }
    // The list is kept by hand. A number added to FitValues but not listed here keeps its default,
    // and the test for distinct slots then no longer covers it.
    for (double *field : {&fit.logLikelihood,
                          &fit.deviance,
                          &fit.df,
                          &fit.sites,
                          &fit.blocks,
                          &fit.inflation,
                          &fit.tauZero.statistic,
                          &fit.tauZero.p,
                          &fit.tauZero.adjustedP,
                          &fit.symmetry.d,
                          &fit.symmetry.p,
                          &fit.symmetry.z,
                          &fit.goodnessP,
                          &fit.goodnessAdjustedP,
                          &fit.rootings.logLikelihood[0],
                          &fit.rootings.logLikelihood[1],
                          &fit.rootings.logLikelihood[2],
                          &fit.rootings.favoured,
                          &fit.rootings.p,
                          &fit.rootings.adjustedP,
                          &fit.iterations,
                          &fit.evaluations,
                          &fit.level,
                          &fit.mode,
                          &fit.replicates,
                          &fit.loci.likelihood,
                          &fit.loci.loci,
                          &fit.loci.distinctLoci,
                          &fit.loci.ils,
                          &fit.loci.goodnessStatistic,
                          &fit.loci.goodnessDf}) {
        *field = value();
    }
    for (double &n : fit.counts) {
        n = value();
    }
    fit.identifiabilityLost = true;
    // emplace builds the RateValues inside the optional and returns a reference to it, so the
    // assignments below fill the fit itself and not a copy.
    RateValues &r = fit.rates.emplace();
    for (double *field :
         {&r.gammaShape, &r.gammaError, &r.gammaInterval.lower, &r.gammaInterval.upper,
          &r.invariant, &r.invariantError, &r.invariantInterval.lower, &r.invariantInterval.upper,
          &r.categories, &r.nullLogLikelihood, &r.test.statistic, &r.test.p}) {
        *field = value();
    }
    r.median = true;
    r.estimated = TARNWICK_RATES_ESTIMATE_INVARIANT;
    r.weak = false;
    return fit;
}

std::vector<double> packed(const FitValues &fit) {
    // The buffer starts at zero and not NaN, so a NaN found in it later was put there by packFit.
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE, 0.0);
    tarnwick_inference::packFit(fit, result.data());
    return result;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    // The bytes are compared because NaN never equals NaN: with == two identical layouts with
    // empty slots would differ. The sizes are checked first, so memcmp cannot read past the
    // shorter vector.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(ResultLayout, EveryNamedSlotIsWrittenOnceAndTheRestAreNaN) {
    const std::vector<double> result = packed(distinctFit());
    std::set<double> numbers;
    int counted = 0;
    for (int i = 0; i < kNamedSlots; ++i) {
        EXPECT_FALSE(std::isnan(result[i])) << "slot " << i << " left unwritten";
        // Flags and methods are small whole numbers; every other field is
        // one of the fit's distinct numbers, and none lands twice.
        if (result[i] > 4.0) {
            // A NaN fails the > 4.0 test above and so never enters the set, whose ordering it
            // would break.
            numbers.insert(result[i]);
            ++counted;
        }
    }
    // The set drops duplicates while counted does not: if one number were written to two slots,
    // counted would exceed the set's size by one.
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(counted));
    for (int i = kNamedSlots; i < TARNWICK_FIT_RESULT_SIZE; ++i) {
        EXPECT_TRUE(std::isnan(result[i])) << "slot " << i;
    }
}

TEST(ResultLayout, AFitReadBackFromItsLayoutIsTheSameFit) {
    const std::vector<double> once = packed(distinctFit());
    const FitValues back = tarnwick_inference::unpackFit(once.data());
    // The fits are compared through their packed form, which covers every slot at once. A number
    // that unpackFit missed would come back as its default and pack to different bits.
    EXPECT_TRUE(sameBits(packed(back), once));
    EXPECT_TRUE(back.rates.has_value());
    EXPECT_TRUE(back.identifiabilityLost);
    // Parameter 3 was given method 3 % 5 = 3.
    EXPECT_EQ(back.parameters[3].trustedMethod, 3);
}

TEST(ResultLayout, AFitWithoutRatesLeavesTheRateFieldsNaNAndReadsBackWithout) {
    FitValues fit = distinctFit();
    // Only the rates are dropped; the other fields keep their distinct numbers.
    fit.rates.reset();
    const std::vector<double> result = packed(fit);
    // The loop includes both ends and relies on the rate fields being contiguous in the header,
    // from the gamma shape to the weak flag.
    for (int i = TARNWICK_FIT_GAMMA_SHAPE; i <= TARNWICK_FIT_RATES_WEAK; ++i) {
        EXPECT_TRUE(std::isnan(result[i])) << "slot " << i;
    }
    const FitValues back = tarnwick_inference::unpackFit(result.data());
    // Absence is checked by itself, since a RateValues filled with NaN would still count as a fit
    // with rates.
    EXPECT_FALSE(back.rates.has_value());
    EXPECT_TRUE(sameBits(packed(back), result));
}

TEST(ResultLayout, TheFitOfThePublicEntryReadsBackBitForBit) {
    // A real fit's result, with its NaN fields and 0/1 flags, read and
    // written again: the same bits.
    const double counts[] = {9000, 300, 120, 100, 20, 8800, 320, 110, 105, 22};
    // The call receives counts as a bare pointer, so this number must match the array: two blocks
    // of five counts, ten doubles.
    const int blocks = 2;
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int trace = 0;
    std::vector<double> entry(TARNWICK_FIT_RESULT_SIZE, 0.0);
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int messageSize = sizeof message;
    tarnwick_fit(&blocks, counts, &mode, &fixed, &bootstrap, &seed, &level, &trace, entry.data(),
                 &status, message, &messageSize);
    // A failed fit ends the test here, before its result is unpacked.
    ASSERT_EQ(status, TARNWICK_OK) << message;
    const FitValues fit = tarnwick_inference::unpackFit(entry.data());
    EXPECT_TRUE(sameBits(packed(fit), entry));
    EXPECT_FALSE(fit.rates.has_value());
    EXPECT_TRUE(fit.parameters[TARNWICK_PARAM_TAU].free);
    // The round trip only compares the layout with itself. This ties it to the header's offsets:
    // tau's estimate sits in the first estimate slot, and the equality also fails if that slot is
    // NaN.
    EXPECT_EQ(fit.parameters[TARNWICK_PARAM_TAU].estimate, entry[TARNWICK_FIT_ESTIMATE]);
}

}  // namespace
