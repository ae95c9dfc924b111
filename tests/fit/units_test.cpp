// A fit in years and individuals: times t / MU * G (t / MU generations
// without G) and population sizes theta / (4 MU), estimates and trusted
// intervals alike, and the rates and times the conversion refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarnwick_inference.h"

namespace {

// Fits thirty made-up blocks of five counts each, so the tests convert estimates that come from a
// real fit. A failed fit is recorded by EXPECT_EQ, which does not stop the test, and the array
// still goes back to the caller.
std::vector<double> fitOf(int mode, double fixed) {
    std::vector<double> counts;
    for (int b = 0; b < 30; ++b) {
        // Small remainders make the blocks differ without random numbers: block 5 gets 1905, 38,
        // 20, 23 and 1.
        counts.insert(counts.end(), {1900.0 + b, 37.0 + b % 4, 20.0, 21.0 + b % 3, 1.0});
    }
    std::vector<double> result(TARNWICK_FIT_RESULT_SIZE);
    // tarnwick_fit takes each argument by address, so even the constants need named variables.
    const int blocks = 30;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int trace = 0;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit(&blocks, counts.data(), &mode, &fixed, &bootstrap, &seed, &level, &trace,
                 result.data(), &status, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return result;
}

struct Converted {
    // Built from a sized vector because braces around the size would give one element holding that
    // number.
    std::vector<double> units = std::vector<double>(TARNWICK_UNITS_SIZE);
    std::string text;
    int status = -1;
    std::string message;
};

// Leaves the status unchecked, so the refusal test can use it as well as the tests that expect
// success.
Converted convert(const std::vector<double> &result, double rate, double generation) {
    Converted c;
    char text[1024];
    const int textSize = sizeof text;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit_units(result.data(), &rate, &generation, c.units.data(), text, &textSize,
                       &c.status, message, &size);
    c.message = message;
    // The text buffer starts uninitialised and is read only after success; after a refusal c.text
    // stays empty.
    if (c.status == TARNWICK_OK) {
        c.text = text;
    }
    return c;
}

TEST(FitUnits, TimesAreTOverMuTimesGAndSizesThetaOverFourMu) {
    const std::vector<double> r = fitOf(TARNWICK_FIT_FIX_THETA_INNER, 0.01);
    const Converted c = convert(r, 1.25e-8, 25.0);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    // The factor is 2e9 years per unit of time, so a tau of 0.001 becomes 2 million years. The
    // size factor below is 2e7, so a theta of 0.01 becomes 200000 individuals.
    const double years = 25.0 / 1.25e-8;
    const double individuals = 1.0 / (4.0 * 1.25e-8);
    // Each field is the index of an estimate in the units array, with its lower and upper limits
    // in the next two places.
    const struct {
        int field;
        int parameter;
        double factor;
    } cases[] = {{TARNWICK_UNITS_TAU, TARNWICK_PARAM_TAU, years},
                 {TARNWICK_UNITS_T12, TARNWICK_PARAM_T12, years},
                 {TARNWICK_UNITS_NE_ROOT, TARNWICK_PARAM_THETA_ROOT, individuals},
                 {TARNWICK_UNITS_NE_INNER, TARNWICK_PARAM_THETA_INNER, individuals}};
    for (const auto &k : cases) {
        EXPECT_DOUBLE_EQ(c.units[k.field], r[TARNWICK_FIT_ESTIMATE + k.parameter] * k.factor);
        const double lower = r[TARNWICK_FIT_TRUSTED_LOWER + k.parameter] * k.factor;
        const double upper = r[TARNWICK_FIT_TRUSTED_UPPER + k.parameter] * k.factor;
        // NaN never equals itself, so a missing limit needs isnan on both sides. A limit that is
        // present must match exactly, while the estimate above may differ by a few last-place
        // units.
        EXPECT_TRUE(std::isnan(lower) ? std::isnan(c.units[k.field + 1])
                                      : c.units[k.field + 1] == lower)
            << k.field;
        EXPECT_TRUE(std::isnan(upper) ? std::isnan(c.units[k.field + 2])
                                      : c.units[k.field + 2] == upper)
            << k.field;
    }
    EXPECT_DOUBLE_EQ(c.units[TARNWICK_UNITS_ROOT_AGE],
                     (r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_TAU] +
                      r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_T12]) *
                         years);
    // The root age is a sum of two parameters, and the place after it must hold NaN rather than a
    // lower limit.
    EXPECT_TRUE(std::isnan(c.units[TARNWICK_UNITS_ROOT_AGE + 1]));
    EXPECT_EQ(c.units[TARNWICK_UNITS_YEARS], 1.0);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(c.text.rfind("in years (mutation rate 1.25e-08 per site per generation, 25 years "
                           "a generation): tau ",
                           0),
              0u)
        << c.text;
    EXPECT_NE(c.text.find("thetaInner "), std::string::npos) << c.text;
}

TEST(FitUnits, WithoutAGenerationTimeTimesAreInGenerationsAndOneThetaIsOneSize) {
    const std::vector<double> r = fitOf(TARNWICK_FIT_ONE_THETA, 0.0);
    const Converted c = convert(r, 1e-8, 0.0);
    ASSERT_EQ(c.status, TARNWICK_OK) << c.message;
    // No parameter offset is added, so this relies on tau being the first estimate.
    EXPECT_DOUBLE_EQ(c.units[TARNWICK_UNITS_TAU], r[TARNWICK_FIT_ESTIMATE] / 1e-8);
    EXPECT_TRUE(std::isnan(c.units[TARNWICK_UNITS_NE_INNER]));
    EXPECT_EQ(c.units[TARNWICK_UNITS_YEARS], 0.0);
    EXPECT_EQ(c.text.rfind("in generations (mutation rate 1e-08 per site per generation): ", 0), 0u)
        << c.text;
    EXPECT_NE(c.text.find("sizes (theta / (4 mutation rate)): theta "), std::string::npos);
}

TEST(FitUnits, RefusesRatesAndTimesOutOfRange) {
    const std::vector<double> r = fitOf(TARNWICK_FIT_ONE_THETA, 0.0);
    // Each pair has one bad value beside a good one, so the message can be tied to the argument at
    // fault.
    for (const auto &[rate, generation] : std::vector<std::pair<double, double>>{
             {0.0, 25.0}, {-1e-8, 25.0}, {NAN, 25.0}, {1e-8, -1.0}, {1e-8, INFINITY}}) {
        const Converted c = convert(r, rate, generation);
        EXPECT_EQ(c.status, TARNWICK_STATUS_BAD_ARGUMENT) << rate << " " << generation;
        // The comparison is false for zero, negative and NaN rates alike, so those three expect
        // the mutation-rate prefix and the last two the generation-time one.
        EXPECT_EQ(c.message.rfind(rate > 0.0 ? "--generation-time" : "--mutation-rate", 0), 0u)
            << c.message;
    }
}

}  // namespace
