// The summary every host prints: its lines for fits of each kind, from
// results whose fields are set as the fit sets them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fitting.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_test {
namespace {

// Checks the text that tarnwick_fit_summary writes, by altering single fields of a result vector
// and looking at the lines that come out. One real fit of noise-free counts gives the starting
// vector; filledResult then sets the fields the tests depend on to fixed numbers, so expected
// strings do not hang on the fit's last digits. summarise makes the call and hands back status,
// text, message and length together. The tests then compare whole lines or search for substrings,
// and check the refusals and the buffer size needed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Result = std::vector<double>;

// A fit of noise-free counts at a realistic scale, in 10 blocks.
Result baseResult() {
    // In the order tau, t12 and two equal thetas. m12 is t12 + theta / 2 = 0.008 + 0.003 = 0.011,
    // so the intervals filledResult sets, [0.0038, 0.0042] and [0.0105, 0.0115], lie about the
    // true tau and m12.
    const Counts n = expectedCounts({0.004, 0.008, 0.006, 0.006}, 1e6);
    std::vector<double> blocks;
    // The flat layout is block after block, five class counts each, 50 values in all. Each block
    // is the same tenth of the total, so the blocks do not vary among themselves.
    for (int b = 0; b < 10; ++b) {
        for (const double v : n) {
            blocks.push_back(v / 10);
        }
    }
    // Starting from NaN rather than 0 keeps a field the fit leaves alone from passing for a real
    // value.
    Result r(TARNWICK_FIT_RESULT_SIZE, kNaN);
    // The entry takes its arguments by pointer, so even the constants need a variable to point at.
    const int blockCount = 10;
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixed = 0.0;
    const int bootstrap = 0;
    const double seed = 0.0;
    const double level = 0.95;
    const int trace = 0;
    int status = -1;
    char message[TARNWICK_MESSAGE_SIZE];
    const int size = sizeof message;
    tarnwick_fit(&blockCount, blocks.data(), &mode, &fixed, &bootstrap, &seed, &level, &trace,
                 r.data(), &status, message, &size);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a Result cannot do.
    EXPECT_EQ(status, TARNWICK_OK) << message;
    return r;
}

// What one call gave. The text is filled only when the status is TARNWICK_OK; the length is kept
// on failure too, since a buffer that is too small still reports the room needed.
struct Summary {
    int status;
    std::string text;
    std::string message;
    int length;
};

// Calls the summary entry with a buffer of textSize bytes. Null taxa, label and caveat mean none
// is given; the entry takes the address of each pointer, not the pointer itself.
Summary summarise(const Result &r, const char *taxa = nullptr, const char *label = nullptr,
                  const char *caveat = nullptr, int textSize = TARNWICK_SUMMARY_SIZE) {
    // At least one byte is allocated even for a size of 0 or less, while the entry is still told
    // the size asked for. The '#' filling makes a missing terminator visible, as the text would
    // then run on to the buffer's end.
    std::string text(static_cast<size_t>(textSize > 0 ? textSize : 1), '#');
    int length = -1;
    Summary s{-1, "", "", 0};
    // Starts as an empty string so that it can be copied below even if the call writes no message.
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int size = sizeof message;
    tarnwick_fit_summary(r.data(), &taxa, &label, &caveat, text.data(), &textSize, &length,
                         &s.status, message, &size);
    s.message = message;
    s.length = length;
    if (s.status == TARNWICK_OK) {
        s.text = text.substr(0, text.find('\0'));
    }
    return s;
}

// Splits at newlines and keeps only lines that end in one: "a\nb\nc" gives a and b, and the
// unfinished c is dropped. Empty lines stay, so positions such as l[2] count them.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

// Sets the interval to trust of one parameter. Each of the three fields is a run indexed by
// parameter, so the offset is the same in all three.
void trust(Result &r, int parameter, int method, double lower, double upper) {
    r[TARNWICK_FIT_TRUSTED_METHOD + parameter] = method;
    r[TARNWICK_FIT_TRUSTED_LOWER + parameter] = lower;
    r[TARNWICK_FIT_TRUSTED_UPPER + parameter] = upper;
}

// A fit as the library fills it: tau and m12 trusted, t12 and theta weak.
Result filledResult() {
    Result r = baseResult();
    trust(r, TARNWICK_PARAM_TAU, TARNWICK_INTERVAL_JACKKNIFE, 0.0038, 0.0042);
    trust(r, TARNWICK_PARAM_M12, TARNWICK_INTERVAL_PROFILE_INFLATED, 0.0105, 0.0115);
    trust(r, TARNWICK_PARAM_T12, TARNWICK_INTERVAL_NONE, kNaN, kNaN);
    trust(r, TARNWICK_PARAM_THETA_ROOT, TARNWICK_INTERVAL_NONE, kNaN, kNaN);
    r[TARNWICK_FIT_WEAK + TARNWICK_PARAM_T12] = 1;
    r[TARNWICK_FIT_WEAK + TARNWICK_PARAM_THETA_ROOT] = 1;
    // Deliberately unlike m12's own ratio of 1.25 below: a summary that took this overall value
    // would print x1.1 and fail the first test.
    r[TARNWICK_FIT_INFLATION] = 1.1;
    // m12's interval is widened by its own inflation (SE_jackknife / SE_Wald)^2.
    r[TARNWICK_FIT_SE_WALD + TARNWICK_PARAM_M12] = 1e-4;
    // (sqrt(1.25) * 1e-4 / 1e-4)^2 = 1.25, the factor expected in "widened for linked sites
    // (x1.25".
    r[TARNWICK_FIT_SE_JACKKNIFE + TARNWICK_PARAM_M12] = std::sqrt(1.25) * 1e-4;
    r[TARNWICK_FIT_GOF_P] = 0.5;
    r[TARNWICK_FIT_GOF_P_ADJUSTED] = 0.6;
    r[TARNWICK_FIT_TAU0_P_ADJUSTED] = 1e-20;
    r[TARNWICK_FIT_TREE_LOGLIK] = -100.0;
    r[TARNWICK_FIT_TREE_LOGLIK + 1] = -150.0;
    r[TARNWICK_FIT_TREE_LOGLIK + 2] = -151.0;
    // Rooting 0 is the fitted tree, here 50 log-likelihood units ahead of the next. With no rival
    // favoured there is no p to give, hence the NaNs; cases that favour another rooting set their
    // own.
    r[TARNWICK_FIT_TREE_FAVOURED] = 0;
    r[TARNWICK_FIT_TREE_P] = kNaN;
    r[TARNWICK_FIT_TREE_P_ADJUSTED] = kNaN;
    return r;
}

// True only for a whole line equal to the one given, so extra words at either end make it fail.
bool has(const std::vector<std::string> &text, const std::string &line) {
    for (const std::string &l : text) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

bool mentions(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(FitSummary, LeadsWithTauAndM12AndTheirIntervalsToTrust) {
    const Summary s = summarise(filledResult(), "pan,homo,gorilla");
    ASSERT_EQ(s.status, TARNWICK_OK) << s.message;
    const auto l = lines(s.text);
    // Fatal, because the lines below are indexed up to l[6].
    ASSERT_GE(l.size(), 8u) << s.text;
    EXPECT_EQ(l[0],
              "tree ((pan, homo), gorilla); one theta (thetaRoot = thetaInner), free tau, t12, "
              "theta; 1000000 sites in 10 blocks");
    // The name is padded to 11 characters, so this fixes the column where the estimate starts.
    EXPECT_EQ(l[2].substr(0, 11), "tau        ");
    EXPECT_TRUE(mentions(l[2], "[0.0038, 0.0042]") && mentions(l[2], "jackknife")) << l[2];
    EXPECT_EQ(l[3].substr(0, 4), "m12 ");
    // The 9 degrees of freedom are the 10 blocks less one.
    EXPECT_TRUE(mentions(l[3], "[0.0105, 0.0115]") &&
                mentions(l[3], "profile, widened for linked sites (x1.25, t on 9 df)"))
        << l[3];
    EXPECT_TRUE(mentions(l[4], "none: weakly determined")) << l[4];
    EXPECT_TRUE(mentions(l[5], "none: weakly determined")) << l[5];
    // rfind from position 0 equals 0 only when the line begins with these words.
    EXPECT_EQ(l[6].rfind("t12 and theta are weakly determined", 0), 0u) << l[6];
    EXPECT_TRUE(mentions(s.text, "goodness of fit p 0.5, adjusted for linked sites p 0.6\n"));
    EXPECT_TRUE(mentions(s.text, "adjusted for linked sites p 1e-20\n"));
    EXPECT_TRUE(mentions(s.text, "symmetry of pan and homo: D 0, binomial p 1"));
    EXPECT_TRUE(mentions(s.text, "the data favour the one fitted\n"));
    EXPECT_FALSE(mentions(s.text, "warning"));
    // The length reported counts the terminating null, one more than the text's size.
    EXPECT_EQ(s.length, static_cast<int>(s.text.size()) + 1);
}

// Each kind of fit and what its summary must say, and must not.
TEST(FitSummary, SaysWhatEachKindOfFitNeedsSaid) {
    // One change to a filled result, with the substrings its summary must contain and those it
    // must not.
    struct Case {
        const char *name;
        void (*change)(Result &);
        const char *taxa;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    const Case cases[] = {
        {"an estimate at the lower limit shows the value evaluated",
         [](Result &r) {
             // Must print as 1e-07, the value the fit evaluated, and not be rounded to 0.
             r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_T12] = 1e-7;
             r[TARNWICK_FIT_AT_BOUNDARY + TARNWICK_PARAM_T12] = 1;
         },
         nullptr,
         {"t12        1e-07 (at the lower limit)"},
         {"t12        0 "}},
        {"a weak parameter with a trusted interval keeps its flag",
         [](Result &r) { trust(r, TARNWICK_PARAM_T12, TARNWICK_INTERVAL_PROFILE, 0.001, 0.01); },
         nullptr,
         {"[0.001, 0.01]", "profile, weakly determined", "theta is weakly determined"},
         {"t12 and theta are"}},
        {"with blocks the symmetry test of linked sites leads and the binomial p is labelled",
         [](Result &r) {
             r[TARNWICK_FIT_SYMMETRY_D] = 0.025;
             r[TARNWICK_FIT_SYMMETRY_P] = 0.0042;
             // Two-sided p of 1.15 under Student's t on 10 - 1 = 9 df is 0.27978; the normal
             // distribution would give about 0.25.
             r[TARNWICK_FIT_SYMMETRY_Z] = 1.15;
         },
         nullptr,
         {"symmetry of taxa 1 and 2: D 0.025, jackknife z 1.15, p 0.27978 allowing for linked "
          "sites (t on 9 df); binomial p 0.0042 assuming independent sites"},
         {"D 0.025, binomial p"}},
        {"without blocks the binomial p alone",
         [](Result &r) {
             r[TARNWICK_FIT_SYMMETRY_D] = 0.025;
             r[TARNWICK_FIT_SYMMETRY_P] = 0.0042;
             r[TARNWICK_FIT_SYMMETRY_Z] = kNaN;
         },
         nullptr,
         {"symmetry of taxa 1 and 2: D 0.025, binomial p 0.0042\n"},
         {"jackknife z"}},
        {"a rejected fit is a warning",
         [](Result &r) { r[TARNWICK_FIT_GOF_P_ADJUSTED] = 0.001; },
         nullptr,
         {"warning: the model does not fit these counts (goodness of fit p 0.001)"},
         {}},
        {"without blocks the plain goodness of fit judges",
         [](Result &r) {
             // The case before left this p at 0.5 and warned on the adjusted 0.001 alone. Here the
             // adjusted p is NaN, so the plain one has to decide.
             r[TARNWICK_FIT_GOF_P] = 0.01;
             r[TARNWICK_FIT_GOF_P_ADJUSTED] = kNaN;
         },
         nullptr,
         {"warning: the model does not fit these counts (goodness of fit p 0.01)"},
         {"adjusted for linked sites p NA"}},
        {"a rooting the data favour names the taxa order to use",
         [](Result &r) {
             // Rooting 1 pairs the first and third taxa, so the order to use is 1, 3, 2:
             // pan,gorilla,homo.
             r[TARNWICK_FIT_TREE_FAVOURED] = 1;
             r[TARNWICK_FIT_TREE_P] = 1e-6;
         },
         "pan,homo,gorilla",
         {"warning: the data favour the tree ((pan, gorilla), homo) over the one fitted, "
          "((pan, homo), gorilla) (p 1e-06)",
          "fit again with the taxa in the order pan,gorilla,homo (--taxa pan,gorilla,homo)"},
         {}},
        {"without names the counts' order is named",
         [](Result &r) {
             // Rooting 2 pairs taxa 2 and 3, giving the order 2, 3, 1. In that order the class
             // whose first two taxa agree is the old yxx, the one whose first differs is the old
             // xyx, and the one whose middle differs is the old xxy; the all-equal and
             // all-different classes keep their places.
             r[TARNWICK_FIT_TREE_FAVOURED] = 2;
             r[TARNWICK_FIT_TREE_P] = 1e-6;
         },
         nullptr,
         {"the taxa in the order 2, 3, 1 (the counts in the order nXXX,nYXX,nXYX,nXXY,nXYZ)"},
         {}},
        {"with blocks the adjusted p judges the rooting",
         [](Result &r) {
             r[TARNWICK_FIT_TREE_FAVOURED] = 1;
             r[TARNWICK_FIT_TREE_P] = 1e-6;
             // Overrules the plain 1e-6: both are printed, but the verdict quotes 0.2 and no
             // longer says the estimates describe the wrong tree.
             r[TARNWICK_FIT_TREE_P_ADJUSTED] = 0.2;
         },
         nullptr,
         {"(p 1e-06, adjusted for linked sites p 0.2)", "though not significantly (p 0.2)"},
         {"describe the wrong tree"}},
        {"a rooting favoured without significance is said plainly",
         [](Result &r) {
             r[TARNWICK_FIT_TREE_FAVOURED] = 1;
             // The adjusted p is still the NaN of filledResult, so this one is judged.
             r[TARNWICK_FIT_TREE_P] = 0.4;
         },
         nullptr,
         {"though not significantly (p 0.4)"},
         {"describe the wrong tree"}},
        {"fields not filled are not available or left out",
         [](Result &r) {
             // Clears one unbroken run of fields, so the case depends on the order of the result's
             // indices: a field moved out of this range would keep its value.
             for (int i = TARNWICK_FIT_TRUSTED_METHOD; i < TARNWICK_FIT_RATES; ++i) {
                 r[i] = kNaN;
             }
             r[TARNWICK_FIT_TAU0_STATISTIC] = kNaN;
         },
         nullptr,
         {"tau        ", "not available", "tau = 0: not available"},
         {"goodness of fit p", "rootings", "adjusted"}},
        {"an interval to trust whose method is not filled is not available, not none",
         [](Result &r) { r[TARNWICK_FIT_TRUSTED_METHOD + TARNWICK_PARAM_TAU] = kNaN; },
         nullptr,
         {"  not available\n"},
         {}},
        {"a fixed parameter shows its value",
         [](Result &r) {
             r[TARNWICK_FIT_MODE] = TARNWICK_FIT_FIXED_THETA;
             // Changed along with the mode so that the two agree. The weak flag of theta is still
             // set, yet advice to fix theta must not appear for a theta already fixed.
             r[TARNWICK_FIT_FREE + TARNWICK_PARAM_THETA_ROOT] = 0;
             r[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_THETA_ROOT] = 0.006;
         },
         nullptr,
         {"theta      0.006 (fixed)", "theta fixed (thetaRoot = thetaInner)"},
         {"fix theta at a value"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result for each case, so no change carries over to the next.
        Result r = filledResult();
        c.change(r);
        const Summary s = summarise(r, c.taxa, "", "");
        // Fatal: a refused summary ends the test here and skips the remaining cases, whereas a
        // missing or unwanted phrase below lets them go on.
        ASSERT_EQ(s.status, TARNWICK_OK) << s.message;
        for (const std::string &part : c.said) {
            EXPECT_TRUE(mentions(s.text, part)) << part << "\n" << s.text;
        }
        for (const std::string &part : c.unsaid) {
            EXPECT_FALSE(mentions(s.text, part)) << part << "\n" << s.text;
        }
    }
}

TEST(FitSummary, HeadsWithTheLabelAndEndsWithTheCaveat) {
    const Summary s = summarise(filledResult(), nullptr, "chr1", "the estimate of t12 is at 0");
    ASSERT_EQ(s.status, TARNWICK_OK) << s.message;
    const auto l = lines(s.text);
    EXPECT_EQ(l.front(), "data set chr1");
    EXPECT_EQ(l.back(), "caveat: the estimate of t12 is at 0");
    // Matching the entire line also shows that no jackknife clause was added.
    EXPECT_TRUE(has(l, "symmetry of taxa 1 and 2: D 0, binomial p 1"));
    // What the summary says in its own words is not said again.
    const Summary said = summarise(
        filledResult(), nullptr, nullptr,
        "the counts favour the tree ((2,3),1) over the requested ((1,2),3) (p 1e-9): taxon 1, "
        "not taxon 3, is the one outside the pair; swap taxa 1 and 3 (taxa order 3,2,1); the "
        "model does not fit these counts (deviance 9 on 1 df, p 0.001): its estimates describe "
        "the nearest tree; the observed information is singular here; the estimate of tau is at "
        "the boundary tau = 0");
    // Of the parts between semicolons only one is left. The result itself has a passing goodness
    // of fit and favours the fitted tree, so those parts are dropped even where the summary prints
    // no such warning. The note on t12 above was kept.
    EXPECT_EQ(lines(said.text).back(), "caveat: the observed information is singular here");
}

TEST(FitSummary, RefusesWhatIsNotAFitAndSaysHowMuchRoomItNeeds) {
    Result notFit = filledResult();
    notFit[TARNWICK_FIT_MODE] = 6;
    EXPECT_EQ(summarise(notFit).status, TARNWICK_STATUS_BAD_ARGUMENT);
    // Exactly three non-empty names are accepted: these are too few, too many, and an empty one in
    // the middle, first and last place.
    for (const char *taxa : {"a,b", "a,b,c,d", "a,,c", ",b,c", "a,b,"}) {
        SCOPED_TRACE(taxa);
        const Summary s = summarise(filledResult(), taxa);
        EXPECT_EQ(s.status, TARNWICK_STATUS_BAD_ARGUMENT);
        EXPECT_TRUE(mentions(s.message, "taxa")) << s.message;
    }
    const Summary whole = summarise(filledResult());
    const Summary small = summarise(filledResult(), nullptr, nullptr, nullptr, 20);
    EXPECT_EQ(small.status, TARNWICK_STATUS_TOO_SMALL);
    // The length reported is that of the whole summary, not of the 20 bytes offered, so a caller
    // can allocate it and call again.
    EXPECT_EQ(small.length, whole.length);
    // The smallest buffer that works, with the terminating null included; it guards against an
    // off-by-one in the size check.
    const Summary exact = summarise(filledResult(), nullptr, nullptr, nullptr, whole.length);
    EXPECT_EQ(exact.status, TARNWICK_OK);
    EXPECT_EQ(exact.text, whole.text);
    // The documented size holds names of 99 bytes, a label and caveat of
    // 1023 in all, with every line there is: a bootstrap, a rooting warning.
    Result everything = filledResult();
    everything[TARNWICK_FIT_REPLICATES] = 1000;
    everything[TARNWICK_FIT_TREE_FAVOURED] = 2;
    everything[TARNWICK_FIT_TREE_P] = 1e-300;
    // Far below any level, so the warning of a poor fit is printed as well, with a p that takes
    // many characters.
    everything[TARNWICK_FIT_GOF_P_ADJUSTED] = 1e-300;
    const std::string name(99, 'n');
    // Three names of 99 bytes and two commas, 299 bytes in all; the rooting warning repeats names,
    // so their length counts more than once.
    const std::string names = name + "," + name + "," + name;
    const std::string label(511, 'l');
    const std::string caveat(512, 'c');
    const Summary largest =
        summarise(everything, names.c_str(), label.c_str(), caveat.c_str(), TARNWICK_SUMMARY_SIZE);
    EXPECT_EQ(largest.status, TARNWICK_OK) << largest.message;
    EXPECT_LE(largest.length, TARNWICK_SUMMARY_SIZE);
}

}  // namespace
}  // namespace tarnwick_test
