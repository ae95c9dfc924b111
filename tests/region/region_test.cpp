// The region of accurate parameters at its edges: just inside every edge and
// at every corner the library accepts the parameters and the module's five
// probabilities are accurate (accuracy.hpp); just outside, the library
// rejects them, names the parameter and its value and states the region.
// Beyond the edges, points found by the measurement show what the region
// keeps out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "accuracy.hpp"
#include "capture.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_region::Assessment;
using tarnwick_region::component;
using tarnwick_region::Parameters;
using tarnwick_region::withComponent;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kSmallest = std::numeric_limits<double>::denorm_min();

// The edges as the documentation states them.
constexpr double kThetaMin = 1e-7;
constexpr double kThetaMax = 1e150;

const char *const kNames[4] = {"tau", "t12", "thetaRoot", "thetaInner"};

std::string regionText() {
    char text[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof text;
    tarnwick_region_text(text, &size);
    return text;
}

struct Check {
    int status = -1;
    int where = -1;
    std::string message;
};

Check check(const Parameters &p) {
    Check c;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_check_parameters(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &c.status, &c.where,
                              message, &size);
    c.message = message;
    return c;
}

// The module's probabilities through the library's quiet batch call, the
// way the hosts obtain them.
tarnwick_region::Five batchProbabilities(const Parameters &p) {
    const int n = 1;
    const int trace = 0;
    tarnwick_region::Five r{};
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&n, &p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &trace, r.p, &status,
                           where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return r;
}

// The module's probabilities by a direct call, its trace lines kept off the
// test's output.
Assessment assessQuietly(const Parameters &p) {
    Assessment a;
    tarnwick_test::captureStdout([&] { a = tarnwick_region::assess(p); });
    return a;
}

std::string failureList(unsigned failures) {
    std::string s;
    for (int k = 0; k < tarnwick_region::kFailureKinds; ++k) {
        if ((failures >> k) & 1u) {
            s += std::string(s.empty() ? "" : "; ") + tarnwick_region::kFailureNames[k];
        }
    }
    return s;
}

void expectAcceptedAndAccurate(const Parameters &p) {
    const Check c = check(p);
    EXPECT_EQ(c.status, TARNWICK_OK) << tarnwick_region::describe(p) << ": " << c.message;
    if (c.status != TARNWICK_OK) {
        return;
    }
    const Assessment a =
        tarnwick_region::assess(batchProbabilities(p), tarnwick_region::referenceProbabilities(p));
    EXPECT_TRUE(a.accurate()) << tarnwick_region::describe(p) << ": " << failureList(a.failures)
                              << " (|sum - 1| " << a.sumError << ", |p - exact| "
                              << a.referenceError << ")";
}

// Rejected with `index` as the offending argument, and a message that names
// it, shows a value that reads back as the one passed and states the region.
void expectRejected(const Parameters &p, int index) {
    const Check c = check(p);
    const double v = component(p, index);
    ASSERT_EQ(c.status, TARNWICK_STATUS_BAD_ARGUMENT) << tarnwick_region::describe(p);
    EXPECT_EQ(c.where, index) << c.message;
    const std::string head = std::string(kNames[index]) + " = ";
    const std::string tail =
        " is outside the region where the probabilities are accurate: " + regionText();
    ASSERT_EQ(c.message.rfind(head, 0), 0u) << c.message;
    ASSERT_GE(c.message.size(), head.size() + tail.size()) << c.message;
    EXPECT_EQ(c.message.substr(c.message.size() - tail.size()), tail);
    const std::string shown =
        c.message.substr(head.size(), c.message.size() - head.size() - tail.size());
    if (std::isnan(v)) {
        EXPECT_EQ(shown, "NaN");
    } else {
        EXPECT_EQ(std::strtod(shown.c_str(), nullptr), v) << "shown as " << shown;
        EXPECT_EQ(std::signbit(std::strtod(shown.c_str(), nullptr)), std::signbit(v)) << shown;
    }
}

// One edge of the region: the parameter, the last value inside and the first
// value outside (for the upper edge of the times, the infinity).
struct Edge {
    const char *what;
    int index;
    double inside;
    double outside;
};

const Edge kEdges[] = {
    {"tau at 0", 0, 0.0, -kSmallest},
    {"tau at the largest double", 0, kMax, kInf},
    {"t12 at 0", 1, 0.0, -kSmallest},
    {"t12 at the largest double", 1, kMax, kInf},
    {"thetaRoot at its lower edge", 2, kThetaMin, std::nextafter(kThetaMin, 0.0)},
    {"thetaRoot at its upper edge", 2, kThetaMax, std::nextafter(kThetaMax, kInf)},
    {"thetaInner at its lower edge", 3, kThetaMin, std::nextafter(kThetaMin, 0.0)},
    {"thetaInner at its upper edge", 3, kThetaMax, std::nextafter(kThetaMax, kInf)},
};

// The extremes of each parameter inside the region.
const double kExtremes[4][2] = {
    {0.0, kMax}, {0.0, kMax}, {kThetaMin, kThetaMax}, {kThetaMin, kThetaMax}};

// The other three parameters of an edge: each at either extreme (the edge's
// corners), and all three at population-genetic values.
std::vector<Parameters> backgrounds(int index) {
    std::vector<Parameters> result;
    for (int corner = 0; corner < 8; ++corner) {
        Parameters p{};
        int bit = 0;
        for (int i = 0; i < 4; ++i) {
            if (i != index) {
                p = withComponent(p, i, kExtremes[i][(corner >> bit++) & 1]);
            }
        }
        result.push_back(p);
    }
    result.push_back({0.01, 0.05, 0.004, 0.002});
    return result;
}

TEST(RegionEdges, JustInsideEveryEdgeTheProbabilitiesAreAccurateAndAccepted) {
    for (const Edge &e : kEdges) {
        SCOPED_TRACE(e.what);
        for (const Parameters &b : backgrounds(e.index)) {
            expectAcceptedAndAccurate(withComponent(b, e.index, e.inside));
        }
    }
}

TEST(RegionEdges, JustOutsideEveryEdgeTheParametersAreRejectedWithTheRegion) {
    for (const Edge &e : kEdges) {
        SCOPED_TRACE(e.what);
        for (const Parameters &b : backgrounds(e.index)) {
            expectRejected(withComponent(b, e.index, e.outside), e.index);
        }
    }
}

TEST(RegionEdges, EveryCornerOfTheRegionIsAcceptedAndAccurate) {
    for (int corner = 0; corner < 16; ++corner) {
        Parameters p{};
        for (int i = 0; i < 4; ++i) {
            p = withComponent(p, i, kExtremes[i][(corner >> i) & 1]);
        }
        expectAcceptedAndAccurate(p);
    }
}

struct Case {
    const char *what;
    Parameters p;
    int rejected;  // index of the offending argument, or -1 when accepted
};

TEST(RegionCases, InsideAcceptedAndAccurateOutsideRejected) {
    const Case cases[] = {
        {"minus zero counts as 0", {-0.0, -0.0, 0.1, 0.1}, -1},
        {"the smallest positive times", {kSmallest, kSmallest, kThetaMin, kThetaMin}, -1},
        {"no inner branch, equal thetas", {0.0, 0.1, 0.01, 0.01}, -1},
        {"population-genetic scales", {1e-3, 1e-2, 1e-3, 2e-3}, -1},
        {"the smallest thetas, times at the edge of rounding",
         {1e-12, 1e-9, kThetaMin, kThetaMin},
         -1},
        {"the host's example of a failure", {0.3, 0.1, 1e-200, 0.2}, 2},
        {"the old documented lower theta", {0.0, 0.0, 1e-9, 0.1}, 2},
        {"thetaInner zero", {0.1, 0.1, 0.1, 0.0}, 3},
        {"thetaRoot negative", {0.1, 0.1, -0.1, 0.1}, 2},
        {"tau NaN", {kNaN, 0.1, 0.1, 0.1}, 0},
        {"t12 NaN", {0.1, kNaN, 0.1, 0.1}, 1},
        {"thetaRoot NaN", {0.1, 0.1, kNaN, 0.1}, 2},
        {"thetaInner NaN", {0.1, 0.1, 0.1, kNaN}, 3},
        {"t12 minus infinity", {0.1, -kInf, 0.1, 0.1}, 1},
        {"thetaInner infinite", {0.1, 0.1, 0.1, kInf}, 3},
        {"the first offending argument is named", {-1.0, -1.0, 0.0, 0.0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rejected < 0) {
            expectAcceptedAndAccurate(c.p);
        } else {
            expectRejected(c.p, c.rejected);
        }
    }
}

// Points beyond the edges where the measurement found the closed form
// failing, one for each way it fails, so that the region's reasons stay
// visible: the region must keep them out, and the accuracy criterion must
// see them.
TEST(RegionCases, BeyondTheEdgesTheClosedFormFailsAndIsRejected) {
    struct Failing {
        const char *what;
        Parameters p;
        unsigned failure;
        int rejected;
    };
    const Failing cases[] = {
        {"thetaRoot^2 underflows: 12 / 0", {0.3, 0.1, 1e-200, 0.2}, tarnwick_region::kNotFinite, 2},
        {"small thetaRoot: pxyz of order thetaRoot^2 drowns in rounding",
         {0.0, 0.0, 1e-9, 1e-9},
         tarnwick_region::kOutsideUnit,
         2},
        {"small thetaInner: pxyz of order thetaInner thetaRoot drowns in rounding",
         {1e-8, 0.0, 1.2589254117941662e-07, 1.2589254117941662e-10},
         tarnwick_region::kOutsideUnit,
         3},
        {"thetaInner thetaRoot overflows: a case I kernel 0 instead of 0.75 / thetaInner",
         {1e-3, 0.0, 1e300, 1e10},
         tarnwick_region::kReferenceOff,
         2},
        {"a negative tau turns the case I weight negative and infinite",
         {-1e3, 0.0, 1e-7, 1e-7},
         tarnwick_region::kNotFinite,
         0},
    };
    for (const Failing &c : cases) {
        SCOPED_TRACE(c.what);
        const Assessment a = assessQuietly(c.p);
        EXPECT_NE(a.failures & c.failure, 0u)
            << "expected " << failureList(c.failure) << ", found "
            << (a.failures == 0 ? "an accurate result" : failureList(a.failures));
        expectRejected(c.p, c.rejected);
    }
}

// The batch call checks every set before evaluating any and names the
// element, counted from 1, after the parameter.
TEST(RegionCases, TheBatchCallNamesTheElementOutside) {
    const int n = 3;
    const double tau[n] = {0.1, 0.1, 0.1};
    const double t12[n] = {0.1, 0.1, 0.1};
    const double thetaRoot[n] = {0.1, 1e-200, 0.1};
    const double thetaInner[n] = {0.1, 0.1, 0.1};
    const int trace = 0;
    double probabilities[5 * n];
    for (double &p : probabilities) {
        p = -1.0;
    }
    int status = -1;
    int where[2] = {-1, -1};
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities(&n, tau, t12, thetaRoot, thetaInner, &trace, probabilities, &status,
                           where, message, &size);
    EXPECT_EQ(status, TARNWICK_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(where[0], 2);
    EXPECT_EQ(where[1], 1);
    EXPECT_EQ(std::string(message),
              "thetaRoot[2] = 1e-200 is outside the region where the probabilities are accurate: " +
                  regionText());
    for (double p : probabilities) {
        EXPECT_EQ(p, -1.0);
    }
}

}  // namespace

// The module exports a function named main (its demonstration entry), and a
// test linked against it would take that one ahead of gtest_main's archive.
int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
