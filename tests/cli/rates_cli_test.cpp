// probs and fit with rates that vary among sites (--gamma-shape,
// --gamma-categories, --gamma-median, --invariant, --estimate-gamma,
// --estimate-invariant): the inference library's mixture and rate fits
// through the command line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host.hpp"
#include "json.hpp"

namespace tarnwick_test {
namespace {

// Checks the rate options of the command line against two yardsticks: the library called in this
// process, and counts made from known parameters. mixture asks the library for five probabilities,
// which are either printed in the command's own format for an exact text comparison or scaled to
// whole sites and passed as --counts to a fit that runHost starts in a child process. The tests
// then read exit status, output and error text. An infinite shape is how they ask the library for
// one rate. The units test at the end uses fixed counts and none of these helpers.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Asks the library for one parameter set, with the scalars passed by address. The status check is
// an EXPECT because GoogleTest's ASSERT macros return without a value and so need a void function;
// after a failed call the test goes on with whatever p holds, zeros if nothing was written.
std::array<double, 5> mixture(const std::array<double, 4> &x, double shape, int categories,
                              int median, double invariant) {
    std::array<double, 5> p{};
    const int n = 1;
    const int trace = 0;
    int status = -1;
    int where[2];
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_probabilities_rates(&n, &x[0], &x[1], &x[2], &x[3], &shape, &categories, &median,
                                 &invariant, &trace, p.data(), &status, where, message, &size);
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return p;
}

// Seventeen significant digits identify a double, so equal text means equal values, and # keeps
// the trailing zeros. A non-negative value takes at most 23 characters here, so five of them with
// four tabs and the terminator need no more than 120 of the 160 bytes.
std::string probabilityFields(const std::array<double, 5> &p) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%#.17g\t%#.17g\t%#.17g\t%#.17g\t%#.17g", p[0], p[1], p[2],
                  p[3], p[4]);
    return buffer;
}

// Counts n p of the mixture, rounded to whole sites.
std::string mixtureCounts(const std::array<double, 4> &x, double shape, double invariant,
                          double sites) {
    // Four categories and median off are what the command uses when neither option is given, so a
    // fit with the matching --gamma-shape works with the model that made the counts.
    const std::array<double, 5> p = mixture(x, shape, 4, 0, invariant);
    std::string list;
    for (const double q : p) {
        char text[32];
        // Values are rounded one by one, each off by at most half a site, so their sum can differ
        // slightly from sites.
        std::snprintf(text, sizeof text, "%.0f", q * sites);
        list += (list.empty() ? "" : ",") + std::string(text);
    }
    return list;
}

// In the order of the four numbers after probs, which the tests below spell out again as text, so
// both must change together. The first is the tau that the fit is compared with.
constexpr std::array<double, 4> kTruth = {0.05, 0.1, 0.05, 0.05};

// Keeps empty fields, a last one included: two tabs in a row yield an empty field, and an empty
// line yields one. The lookup by column name further down needs this, since it pairs names and
// values by position.
std::vector<std::string> splitTabs(const std::string &line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // With no further tab, npos is passed as the length and substr takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

TEST(ProbsCommandWithRates, PrintsTheLibrarysMixture) {
    // Pairs options with the library arguments they must lead to, which also pins the defaults: 4
    // categories, median off, no invariant sites, and an infinite shape when --gamma-shape is
    // absent. The second case uses the --name=value spelling as well.
    const struct {
        std::vector<std::string> options;
        double shape;
        int categories;
        int median;
        double invariant;
    } cases[] = {{{"--gamma-shape", "0.5"}, 0.5, 4, 0, 0.0},
                 {{"--gamma-shape=2", "--gamma-categories", "8", "--gamma-median"}, 2.0, 8, 1, 0.0},
                 {{"--invariant", "0.25"}, kInfinity, 4, 0, 0.25},
                 {{"--gamma-shape", "0.3", "--invariant", "0.1"}, 0.3, 4, 0, 0.1}};
    for (const auto &c : cases) {
        std::vector<std::string> args = {"probs", "0.05", "0.1", "0.05", "0.05"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = run.outLines();
        ASSERT_EQ(lines.size(), 2u);
        // The parameters come back in short form and the probabilities with 17 digits, so a
        // difference in the last bit of a probability fails the test.
        EXPECT_EQ(lines[1], "0.05\t0.1\t0.05\t0.05\t" +
                                probabilityFields(
                                    mixture(kTruth, c.shape, c.categories, c.median, c.invariant)));
        EXPECT_EQ(run.err, "");
    }
}

TEST(ProbsCommandWithRates, RefusesRateOptionsItCannotUse) {
    // The four numbers put before these options are accepted in the test above, so a refusal here
    // is due to the options: a category count without a shape, for example, or --estimate-gamma,
    // which belongs to fit.
    const std::vector<std::vector<std::string>> cases = {
        {"--gamma-shape", "0.001"},
        {"--gamma-categories", "8"},
        {"--gamma-shape", "1", "--gamma-categories", "100"},
        {"--invariant", "1"},
        {"--gamma-shape", "1", "--library", "libnothing.so"},
        {"--estimate-gamma"}};
    for (const auto &options : cases) {
        std::vector<std::string> args = {"probs", "0.05", "0.1", "0.05", "0.05"};
        args.insert(args.end(), options.begin(), options.end());
        const HostRun run = runHost(args);
        EXPECT_EQ(run.status, 2) << options[0];
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.errLines().size(), 1u) << run.err;
        // rfind from position 0 can match at the start of the text alone, so this tests for a
        // prefix.
        EXPECT_EQ(run.err.rfind("tarnwick: ", 0), 0u) << run.err;
    }
}

// Noise-free counts of alpha = 0.5 fitted with --gamma-shape 0.5 give back
// the parameters; the JSON and TSV carry the rate fields only when a rate
// option is given.
TEST(FitCommandWithRates, RecoversTheParametersAndWritesTheRateFields) {
    // With 1e12 sites, rounding to whole sites moves a count by at most half a site, far too
    // little to matter for the 1e-6 asked of tau below.
    const std::string counts = mixtureCounts(kTruth, 0.5, 0.0, 1e12);
    const HostRun run =
        runHost({"fit", "--counts", counts, "--gamma-shape", "0.5", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fit = JsonReader::parse(run.out);
    const Json &rates = fit["rates"];
    EXPECT_EQ(rates["gamma_shape"].number, 0.5);
    EXPECT_FALSE(rates["one_rate"].boolean);
    EXPECT_EQ(rates["gamma_categories"].text, "4");
    EXPECT_EQ(rates["estimated"].text, "none");
    for (const Json &p : fit["parameters"].items) {
        if (p["name"].text == "tau") {
            // The ratio makes the tolerance relative: for a tau of 0.05 it allows an error of
            // 5e-8.
            EXPECT_NEAR(p["estimate"].number / kTruth[0], 1.0, 1e-6);
        }
    }
    // The same counts without a rate option must give exactly one top-level key fewer, the rates
    // object read above.
    const HostRun plain = runHost({"fit", "--counts", counts, "--format", "json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(JsonReader::parse(plain.out).keys().size() + 1, fit.keys().size());

    // These counts were made without invariant sites, so the run checks how the given proportion
    // is reported, not how well it fits.
    const HostRun tsv =
        runHost({"fit", "--counts", counts, "--invariant", "0.2", "--format", "tsv"});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    const std::string header = tsv.outLines()[0];
    EXPECT_NE(header.find("\tgamma_shape\t"), std::string::npos) << header;
    // Pins the place of the last rate column too: directly before identifiable and warning.
    EXPECT_NE(header.find("\trates_estimated\tidentifiable\twarning"), std::string::npos);
    // Looks a value up by column name in the first data row. A column that is absent, or beyond
    // the end of a short row, gives a text that equals none of the expected values, so the
    // comparison shows the problem.
    const auto field = [&](const std::string &column) {
        const std::vector<std::string> names = splitTabs(header);
        const std::vector<std::string> values = splitTabs(tsv.outLines()[1]);
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (names[i] == column) {
                return values[i];
            }
        }
        return std::string("(missing)");
    };
    // An invariant proportion without --gamma-shape leaves one rate for the other sites, written
    // as an infinite shape and a single category.
    EXPECT_EQ(field("gamma_shape"), "Inf");
    EXPECT_EQ(field("invariant"), "0.2");
    EXPECT_EQ(field("gamma_categories"), "1");
    EXPECT_EQ(field("rates_estimated"), "none");
    const HostRun plainTsv = runHost({"fit", "--counts", counts, "--format", "tsv"});
    EXPECT_EQ(plainTsv.outLines()[0].find("gamma"), std::string::npos);
}

// With theta fixed, --estimate-gamma estimates alpha and tests one rate;
// without it, or with --gamma-shape as well, the fit is refused with why.
TEST(FitCommandWithRates, EstimatesAlphaWithThetaFixedAndRefusesItOtherwise) {
    const std::string counts = mixtureCounts(kTruth, 0.5, 0.0, 1e9);
    const HostRun run = runHost(
        {"fit", "--counts", counts, "--theta", "0.05", "--estimate-gamma", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Held by value, because the parsed document is a temporary that is gone after this statement.
    const Json rates = JsonReader::parse(run.out)["rates"];
    EXPECT_EQ(rates["estimated"].text, "gamma");
    EXPECT_NEAR(rates["gamma_shape"].number, 0.5, 1e-3);
    // The counts come from a shape of 0.5, and with 1e9 sites one rate must be clearly rejected.
    EXPECT_LT(rates["p"].number, 1e-6);

    // In turn: theta left free, two rate parameters estimated at once, a shape both given and
    // estimated, an invariant proportion both given and estimated.
    const std::vector<std::vector<std::string>> refused = {
        {"--estimate-gamma"},
        {"--theta", "0.05", "--estimate-gamma", "--estimate-invariant"},
        {"--theta", "0.05", "--estimate-gamma", "--gamma-shape", "1"},
        {"--invariant", "0.1", "--estimate-invariant"}};
    for (const auto &options : refused) {
        std::vector<std::string> args = {"fit", "--counts", counts};
        args.insert(args.end(), options.begin(), options.end());
        const HostRun r = runHost(args);
        EXPECT_EQ(r.status, 2) << options.back();
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("tarnwick: ", 0), 0u) << r.err;
    }
    // Repeats the first refused call to check that the message gives the reason.
    const HostRun why = runHost({"fit", "--counts", counts, "--estimate-gamma"});
    EXPECT_NE(why.err.find("three degrees of freedom"), std::string::npos) << why.err;
}

// --estimate-invariant alone, without any other rate option, is a rate fit
// too: the invariant proportion is estimated and the rates line says so.
TEST(FitCommandWithRates, EstimatesTheInvariantProportionGivenAlone) {
    // An infinite shape with 0.2 invariant makes a fifth of the sites invariant and gives the
    // others one rate, the two things the rates line must report.
    const std::string counts = mixtureCounts(kTruth, kInfinity, 0.2, 1e6);
    const HostRun run = runHost(
        {"fit", "--counts", counts, "--theta", "0.05", "--estimate-invariant", "--format", "text"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The searched text ends at 0.2, so further digits of the estimate are accepted.
    EXPECT_NE(run.out.find("\nrates: one rate, invariant sites 0.2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("invariant proportion estimated: "), std::string::npos) << run.out;
}

// The text summary names the rate model and, for an estimated alpha, its
// interval and the test against one rate; for a fixed one the gain over it.
TEST(FitCommandWithRates, TextSaysWhichRatesAndTestsOneRate) {
    const std::string counts = mixtureCounts(kTruth, 0.5, 0.0, 1e6);
    const HostRun estimated = runHost(
        {"fit", "--counts", counts, "--theta", "0.05", "--estimate-gamma", "--format", "text"});
    ASSERT_EQ(estimated.status, 0) << estimated.err;
    EXPECT_NE(estimated.out.find("rates: gamma shape 0.5"), std::string::npos) << estimated.out;
    EXPECT_NE(estimated.out.find("alpha estimated: SE "), std::string::npos) << estimated.out;
    EXPECT_NE(estimated.out.find("one rate against gamma: likelihood ratio "), std::string::npos);
    // The counts were made without median rates or invariant sites, so this model is not the true
    // one; what matters is that the summary repeats the options given.
    const HostRun fixed = runHost({"fit", "--counts", counts, "--gamma-shape", "0.5",
                                   "--gamma-median", "--invariant", "0.1", "--format", "text"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    // The line break inside the text requires the gain line to follow the rates line directly.
    EXPECT_NE(fixed.out.find("rates: gamma shape 0.5 in 4 categories (median rates), invariant "
                             "sites 0.1\nlog-likelihood gain over one rate "),
              std::string::npos)
        << fixed.out;
}

}  // namespace
}  // namespace tarnwick_test

namespace tarnwick_test {
namespace {

// --mutation-rate and --generation-time add the library's lines of the fit
// in years (or generations) and individuals to the text output.
TEST(FitCommandInUnits, GivesYearsAndEffectiveSizesFromTheLibrary) {
    const HostRun years =
        runHost({"fit", "--counts", "56867,1113,584,655,11", "--theta-inner", "0.01",
                 "--mutation-rate", "1.25e-8", "--generation-time", "25"});
    ASSERT_EQ(years.status, 0) << years.err;
    EXPECT_NE(years.out.find("\nin years (mutation rate 1.25e-08 per site per generation, 25 "
                             "years a generation): tau "),
              std::string::npos)
        << years.out;
    // The size is theta / (4 x mutation rate): 0.01 / (4 x 1.25e-8) = 200000, printed as 2e+05.
    EXPECT_NE(years.out.find("thetaInner 2e+05"), std::string::npos) << years.out;
    // Without --generation-time the times stay in generations.
    const HostRun generations =
        runHost({"fit", "--counts", "56867,1113,584,655,11", "--mutation-rate", "1e-8"});
    ASSERT_EQ(generations.status, 0) << generations.err;
    EXPECT_NE(generations.out.find("\nin generations (mutation rate 1e-08"), std::string::npos);
    // The element type is spelled out because a range-for cannot deduce one from nested braces.
    for (const std::vector<std::string> &refused :
         {std::vector<std::string>{"--mutation-rate", "0"},
          std::vector<std::string>{"--generation-time", "25"},
          std::vector<std::string>{"--mutation-rate", "1e-8", "--generation-time", "-1"}}) {
        std::vector<std::string> args = {"fit", "--counts", "56867,1113,584,655,11"};
        args.insert(args.end(), refused.begin(), refused.end());
        const HostRun r = runHost(args);
        EXPECT_EQ(r.status, 2) << refused.back();
        // The last option name stands just before its value, so size() - 2 is the one the message
        // must name: --generation-time in the third case, where the mutation rate is fine.
        EXPECT_NE(r.err.find(refused[refused.size() - 2]), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tarnwick_test
