// Why a fit withholds a Wald or jackknife interval, read from the result's
// fields by the library's one rule that every host quotes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarnwick_inference.h"

namespace {

// Checks the reason that tarnwick_interval_reason gives for a withheld interval. No fit is run:
// givenTau builds a result by hand in which both of tau's intervals are given, and each test
// alters a copy of it or the arguments of the call. reasonOf makes the call and hands back the
// status with one text, the reason on success and the error message otherwise, so a test must look
// at the status to know which it holds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Reason {
    int status;
    std::string text;
};

Reason reasonOf(const std::vector<double> &result, int parameter, int method, int size = 256) {
    // Filled with 'x' and one longer than the size passed on, so the string read below ends only
    // where the call has written a terminator.
    std::vector<char> text(static_cast<std::size_t>(size) + 1, 'x');
    std::array<char, TARNWICK_MESSAGE_SIZE> message{};
    const int messageSize = TARNWICK_MESSAGE_SIZE;
    int status = -1;
    tarnwick_interval_reason(result.data(), &parameter, &method, text.data(), &size, &status,
                             message.data(), &messageSize);
    return {status, status == TARNWICK_OK ? std::string(text.data()) : message.data()};
}

// A result of 20 blocks with tau free, well determined and given both
// intervals; each case below changes one field.
std::vector<double> givenTau() {
    // Fields not set below stay NaN, so tau is the one parameter with an estimate and intervals.
    std::vector<double> r(TARNWICK_FIT_RESULT_SIZE, kNaN);
    const int t = TARNWICK_PARAM_TAU;
    r[TARNWICK_FIT_ESTIMATE + t] = 0.002;
    r[TARNWICK_FIT_FREE + t] = 1.0;
    r[TARNWICK_FIT_AT_BOUNDARY + t] = 0.0;
    // The errors are 0.0001 / 0.002 = 0.05 and 0.0002 / 0.002 = 0.1 on the log scale, far below
    // the limit of 1, and the ends lie two errors from the estimate: 0.002 - 2 * 0.0001 = 0.0018.
    r[TARNWICK_FIT_SE_WALD + t] = 0.0001;
    r[TARNWICK_FIT_SE_JACKKNIFE + t] = 0.0002;
    r[TARNWICK_FIT_WALD_LOWER + t] = 0.0018;
    r[TARNWICK_FIT_WALD_UPPER + t] = 0.0022;
    r[TARNWICK_FIT_JACKKNIFE_LOWER + t] = 0.0016;
    r[TARNWICK_FIT_JACKKNIFE_UPPER + t] = 0.0024;
    r[TARNWICK_FIT_BLOCKS] = 20.0;
    return r;
}

TEST(IntervalReason, EachWithheldIntervalNamesItsCauseAndAGivenOneNone) {
    const int t = TARNWICK_PARAM_TAU;
    const int wald = TARNWICK_INTERVAL_WALD;
    const int jackknife = TARNWICK_INTERVAL_JACKKNIFE;
    struct Case {
        int field;  // the field changed (-1 none), and its value
        double value;
        int method;
        const char *reason;
    };
    // A Wald error of 0.005 on the estimate 0.002 is 2.5 on the log scale, above 1, which is the
    // last case; an error of NaN has a reason of its own.
    const Case cases[] = {
        {-1, 0.0, wald, ""},
        {-1, 0.0, jackknife, ""},
        {TARNWICK_FIT_FREE + t, 0.0, wald, "the parameter is fixed"},
        {TARNWICK_FIT_BLOCKS, 1.0, jackknife, "the jackknife needs two or more blocks"},
        {TARNWICK_FIT_AT_BOUNDARY + t, 1.0, wald, "the estimate is at the boundary"},
        {TARNWICK_FIT_AT_BOUNDARY + t, 1.0, jackknife, "the estimate is at the boundary"},
        {TARNWICK_FIT_SE_WALD + t, kNaN, wald,
         "its Wald standard error is not available (the information is singular)"},
        {TARNWICK_FIT_SE_JACKKNIFE + t, 0.0, jackknife, "its jackknife replicates do not vary"},
        {TARNWICK_FIT_SE_WALD + t, 0.005, wald,
         "the standard error of its logarithm exceeds 1, so the ends would lie more than a "
         "factor exp(z) (7 at 95 %) from the estimate, where the normal approximation has "
         "failed"},
    };
    for (const Case &c : cases) {
        std::vector<double> r = givenTau();
        if (c.field >= 0) {
            r[c.field] = c.value;
            // A withheld interval shows as a NaN end, so the lower end of the method asked about
            // goes too; the changed field alone would leave the interval looking given.
            if (*c.reason != '\0') {
                const int lower =
                    c.method == wald ? TARNWICK_FIT_WALD_LOWER : TARNWICK_FIT_JACKKNIFE_LOWER;
                r[lower + t] = kNaN;
            }
        }
        const Reason got = reasonOf(r, t, c.method);
        EXPECT_EQ(got.status, TARNWICK_OK) << got.text;
        // The whole text must match, and an empty one stands for an interval that is given.
        EXPECT_EQ(got.text, c.reason) << "field " << c.field << " method " << c.method;
    }
}

TEST(IntervalReason, OtherMethodsParametersAndShortTextsAreRefusedWithTheArgument) {
    const std::vector<double> r = givenTau();
    const Reason profile = reasonOf(r, TARNWICK_PARAM_TAU, TARNWICK_INTERVAL_PROFILE);
    EXPECT_EQ(profile.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(profile.text.find("method"), std::string::npos) << profile.text;
    // Parameters count from 0, so 5 asks for a sixth.
    const Reason sixth = reasonOf(r, 5, TARNWICK_INTERVAL_WALD);
    EXPECT_EQ(sixth.status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_NE(sixth.text.find("parameter"), std::string::npos) << sixth.text;
    std::vector<double> fixed = r;
    fixed[TARNWICK_FIT_FREE + TARNWICK_PARAM_TAU] = 0.0;
    fixed[TARNWICK_FIT_WALD_LOWER + TARNWICK_PARAM_TAU] = kNaN;
    // "the parameter is fixed" has 22 characters and cannot fit in 10; the call must refuse, not
    // cut the reason short.
    EXPECT_EQ(reasonOf(fixed, TARNWICK_PARAM_TAU, TARNWICK_INTERVAL_WALD, 10).status,
              TARNWICK_STATUS_BAD_ARGUMENT);
}

}  // namespace
