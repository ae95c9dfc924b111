// tarnwick count and tarnwick fit: the inference library's counts and fits
// through the command line, in the documented TSV and JSON forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.hpp"
#include "json.hpp"

namespace tarnwick_test {
namespace {

// TARNWICK_SOURCE_DIR has to expand to a string literal, because it is joined to the path by
// literal concatenation and not by operator+.
const std::string kData = TARNWICK_SOURCE_DIR "/tests/cli/data/";
// The seven names after "usable" are the columns that kNoGenomeSkips fills with zeros. A column
// added or moved here needs the same change in the expected rows below, which are compared as
// whole lines.
const std::string kCountHeader =
    "taxon1\ttaxon2\ttaxon3\tblock\tnXXX\tnXXY\tnYXX\tnXYX\tnXYZ\tskippedGap\tskippedAmbiguous\t"
    "skippedOther\tchrom\tstart\tend\tusable\tskippedMissingSpecies\tskippedParalog\tskippedIndel\t"
    "skippedSymbolic\tskippedFiltered\tskippedNoCalledAllele\tskippedNotCallable";
// The columns after the coordinates: the skip reasons of genome inputs.
const std::string kNoGenomeSkips = "\t0\t0\t0\t0\t0\t0\t0";

// patterns.fa and patterns.phy, counted by hand: twenty columns with gaps
// ('-', '.'), ambiguity codes (N, R, Y, ?), another character (Z), lowercase
// bases and U. Columns 1-10 and 11-20 as blocks of 10; t1 has two gaps, so
// its positions run from 0 to 18, the first block holding 0 to 9.
const std::string kTotalRow =
    "t1\tt2\tt3\ttotal\t5\t2\t3\t1\t2\t3\t3\t1\tt1\t0\t18\t13" + kNoGenomeSkips;
// The class counts 3+1+2+1+1 make the 8 usable columns, and the skips 1+1+0 make up the 10 of the
// block. One gap of t1 falls here, so ten columns advance its position by nine, from 0 to 9.
const std::string kFirstBlock =
    "t1\tt2\tt3\t1\t3\t1\t2\t1\t1\t1\t1\t0\tt1\t0\t9\t8" + kNoGenomeSkips;
// Start 9 equals the end of the first block: ends are exclusive. The counts 2+1+1+0+1 give 5
// usable columns and the skips 2+2+1 the other 5. Added to kFirstBlock field by field, they give
// the counts of kTotalRow, for example nXXX 3+2 = 5.
const std::string kSecondBlock =
    "t1\tt2\tt3\t2\t2\t1\t1\t0\t1\t2\t2\t1\tt1\t9\t18\t5" + kNoGenomeSkips;

// A gzip-compressed copy of `source`, made by gzip(1).
std::string gzipped(const std::string &source) {
    // The copy stays on disk until the caller removes it.
    const std::string path = temporaryPath("gz");
    // With -c gzip writes to standard output, so the fixture itself is left untouched. The single
    // quotes protect blanks in the paths, but a path that itself holds a single quote would break
    // the command.
    const std::string command = "gzip -c '" + source + "' > '" + path + "'";
    // An EXPECT, because the fatal ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// Both formats hold the same alignment, so one expected row serves for the two readers. Standard
// error must stay empty as well: a warning on this input would be a failure.
TEST(CountCommand, CountsTheFixtureAsWorkedOutByHand) {
    for (const std::string file : {"patterns.fa", "patterns.phy"}) {
        SCOPED_TRACE(file);
        const HostRun run = runHost({"count", kData + file});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.outLines(), (std::vector<std::string>{kCountHeader, kTotalRow}));
        EXPECT_EQ(run.err, "");
    }
}

TEST(CountCommand, ReadsGzipCompressedFilesAsPlainOnes) {
    const std::string path = gzipped(kData + "patterns.fa");
    const HostRun run = runHost({"count", path});
    // The copy is removed before the first ASSERT, which would leave the test early and the file
    // behind.
    std::remove(path.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outLines(), (std::vector<std::string>{kCountHeader, kTotalRow}));
}

// The total row is the same kTotalRow as without blocks: asking for blocks adds rows and changes
// no total.
TEST(CountCommand, BlocksAreRowsAheadOfTheTotal) {
    const HostRun run = runHost({"count", kData + "patterns.fa", "--block-length", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outLines(),
              (std::vector<std::string>{kCountHeader, kFirstBlock, kSecondBlock, kTotalRow}));
}

// Swapping taxa 1 and 2 swaps the yxx and xyx classes and nothing else.
TEST(CountCommand, TaxaChooseAndOrderTheRecords) {
    // The coordinates follow the taxon listed first. With t2 in front they run from 0 to 20, as t2
    // has no gap in the twenty columns, where t1 with its two gaps ended at 18. In the counts,
    // nYXX and nXYX go from 3 and 1 to 1 and 3.
    const HostRun run = runHost({"count", kData + "patterns.fa", "--taxa", "t2,t1,t3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.outLines(),
              (std::vector<std::string>{
                  kCountHeader,
                  "t2\tt1\tt3\ttotal\t5\t2\t1\t3\t2\t3\t3\t1\tt2\t0\t20\t13" + kNoGenomeSkips}));
}

TEST(CountCommand, JsonHoldsTheDocumentedFields) {
    // The options are written as --name=value here and as two arguments in the tests above, so
    // both spellings are exercised.
    const HostRun run =
        runHost({"count", kData + "patterns.fa", "--block-length=10", "--format=json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json json = JsonReader::parse(run.out);
    // The keys are compared as a vector, so their order counts as well as their presence.
    EXPECT_EQ(json.keys(),
              (std::vector<std::string>{"taxa", "usable", "counts", "skipped", "blocks"}));
    EXPECT_EQ(json["taxa"][0].text, "t1");
    EXPECT_EQ(json["taxa"][2].text, "t3");
    const std::vector<std::string> classes = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
    EXPECT_EQ(json["counts"].keys(), classes);
    EXPECT_EQ(json["counts"]["nYXX"].text, "3");
    EXPECT_EQ(
        json["skipped"].keys(),
        (std::vector<std::string>{"gap", "ambiguous", "other", "missingSpecies", "paralog", "indel",
                                  "symbolic", "filtered", "noCalledAllele", "notCallable"}));
    // Index 1 is the second block, and the values are those of kSecondBlock: 9 to 18, nXXX 2, two
    // gaps. The total has no entry of its own among the blocks; its numbers are the top-level
    // "counts" and "skipped".
    EXPECT_EQ(json["blocks"][1]["chrom"].text, "t1");
    EXPECT_EQ(json["blocks"][1]["start"].text, "9");
    EXPECT_EQ(json["blocks"][1]["end"].text, "18");
    EXPECT_EQ(json["skipped"]["other"].text, "1");
    ASSERT_EQ(json["blocks"].items.size(), 2u);
    EXPECT_EQ(json["blocks"][1]["counts"]["nXXX"].text, "2");
    EXPECT_EQ(json["blocks"][1]["skipped"]["gap"].text, "2");
    // Without --block-length the key is left out altogether, so a reader has to test for it and
    // cannot expect an empty array.
    const HostRun whole = runHost({"count", kData + "patterns.fa", "--format", "json"});
    EXPECT_FALSE(JsonReader::parse(whole.out).has("blocks"));
}

TEST(CountCommand, RefusesAlignmentsItCannotCountNamingTheCause) {
    // The causes, in order: record b is one base shorter than the others; there are two records
    // where three are needed; and no column is usable, since each one has a gap or an N, the first
    // being '-', 'A', 'N'. The second string is what the error has to mention.
    const std::pair<std::string, std::string> cases[] = {
        {">a\nACGT\n>b\nACG\n>c\nACGT\n", "b"},
        {">a\nACGT\n>b\nACGT\n", "three"},
        {">a\n--NN\n>b\nAC-T\n>c\nNNNN\n", "usable"},
    };
    for (const auto &[text, mentions] : cases) {
        SCOPED_TRACE(text);
        const TemporaryFile file(text);
        expectRejected(runHost({"count", file.path()}), mentions);
    }
    // The file is good here and the fault lies in the arguments: a taxon that the alignment does
    // not have, and then a path that does not exist. The message has to repeat the offending name.
    expectRejected(runHost({"count", kData + "patterns.fa", "--taxa", "t1,t9,t3"}), "t9");
    expectRejected(runHost({"count", "/nonexistent/a.fa"}), "/nonexistent/a.fa");
}

// The probabilities of `tarnwick probs` at p, times n: counts without noise.
std::vector<double> noiseFreeCounts(const std::array<double, 4> &p, double n) {
    // The expected counts come from the tool's own probs command, so the fits below test that fit
    // inverts probs. An error shared by both commands would not show here.
    std::vector<std::string> args = {"probs"};
    for (const double v : p) {
        char text[32];
        // Seventeen significant digits are enough to give back the same double, so probs works at
        // exactly the p that the tests later compare with. The longest such text has 24 characters
        // and fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", v);
        args.push_back(text);
    }
    const HostRun run = runHost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Row 0 is the header. A failed EXPECT above does not stop the function, so at() is used to
    // throw on missing output where plain indexing would read out of bounds.
    const auto row = fields(run.outLines().at(1));
    std::vector<double> counts;
    for (int k = 0; k < 5; ++k) {
        // The five class probabilities stand in columns 4 to 8, in the order nXXX, nXXY, nYXX,
        // nXYX, nXYZ that --counts takes. Rounding to whole counts moves a count by at most 0.5,
        // which at n = 10^12 is 5e-13 of the sites; that is why the strictest test uses so large
        // an n.
        counts.push_back(std::round(n * std::strtod(row.at(4 + k).c_str(), nullptr)));
    }
    return counts;
}

std::string countList(const std::vector<double> &counts) {
    std::string list;
    for (const double n : counts) {
        char text[32];
        // "%.0f" writes 10^12 in full digits, without an exponent. Nothing is lost, because the
        // counts passed in are already whole numbers. Fractional counts would be rounded here, so
        // the tests on those spell out their lists by hand.
        std::snprintf(text, sizeof text, "%.0f", n);
        list += (list.empty() ? "" : ",") + std::string(text);
    }
    return list;
}

// Finds a parameter by its name, since its place in the array depends on the mode: "theta" in
// one-theta fits, "thetaRoot" and "thetaInner" in others. The result refers into `fit`, which must
// outlive it. A missing name throws, which fails the calling test with that name in the message.
const Json &parameter(const Json &fit, const std::string &name) {
    for (const Json &p : fit["parameters"].items) {
        if (p["name"].text == name) {
            return p;
        }
    }
    throw std::runtime_error("no parameter " + name);
}

// One fit to recover: the options that select `mode`, and the parameters the counts are made from.
// The value fixed by an option has to equal the one in `truth`; otherwise the model could not
// reproduce the counts and neither the estimates nor the deviance would match.
struct Recovery {
    const char *mode;
    std::vector<std::string> options;
    std::array<double, 4> truth;  // tau, t12, thetaRoot, thetaInner
};

// Counts n p(theta) with n = 10^12 give back theta to 1e-6 and a deviance
// of 0 against the saturated fit, in every mode.
TEST(FitCommand, NoiseFreeCountsGiveBackTheParametersInEveryMode) {
    const Recovery cases[] = {
        {"one-theta", {}, {0.002, 0.006, 0.004, 0.004}},
        {"one-theta", {}, {0.3, 0.1, 0.5, 0.5}},
        {"fixed-theta", {"--theta", "0.004"}, {0.002, 0.006, 0.004, 0.004}},
        {"fixed-thetaRoot", {"--theta-root", "0.005"}, {0.002, 0.006, 0.005, 0.003}},
        {"fixed-thetaInner", {"--theta-inner", "0.003"}, {0.002, 0.006, 0.005, 0.003}},
        {"fixed-t12", {"--t12", "0.006"}, {0.002, 0.006, 0.005, 0.003}},
        {"fixed-tau", {"--tau", "0.002"}, {0.002, 0.006, 0.005, 0.003}},
    };
    for (const Recovery &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.truth[0] << ", " << c.truth[1]
                                        << ", " << c.truth[2] << ", " << c.truth[3]);
        std::vector<std::string> args = {
            "fit", "--counts", countList(noiseFreeCounts(c.truth, 1e12)), "--format", "json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Json fit = JsonReader::parse(run.out);
        EXPECT_EQ(fit["mode"].text, c.mode);
        // Exact comparison is enough, as both values come from the same literal in the table. It
        // decides which names the output is expected to use: one shared theta, or the two
        // separately.
        const bool oneTheta = c.truth[2] == c.truth[3];
        // m12 is t12 plus half of thetaInner and half of thetaRoot, weighted by 1 - q and q. For
        // 0.002, 0.006, 0.005, 0.003, q = exp(-4/3) = 0.2636 and m12 = 0.006 + 0.7364 * 0.0015 +
        // 0.2636 * 0.0025 = 0.007764. With equal thetas q cancels and m12 is t12 + theta / 2, for
        // instance 0.006 + 0.002 = 0.008.
        const double q = std::exp(-2 * c.truth[0] / c.truth[3]);
        const double m12 = c.truth[1] + (1 - q) * c.truth[3] / 2 + q * c.truth[2] / 2;
        std::vector<std::pair<std::string, double>> expected = {
            {"tau", c.truth[0]}, {"m12", m12}, {"t12", c.truth[1]}};
        if (oneTheta) {
            expected.emplace_back("theta", c.truth[2]);
        } else {
            expected.emplace_back("thetaRoot", c.truth[2]);
            expected.emplace_back("thetaInner", c.truth[3]);
        }
        for (const auto &[name, value] : expected) {
            // The tolerance is relative: for tau = 0.002 it is 2e-9. The loop includes the
            // parameter that was fixed, which must be reported at its given value.
            EXPECT_NEAR(parameter(fit, name)["estimate"].number, value, 1e-6 * value) << name;
        }
        // The deviance has an expected value of 0, so its tolerance can only be absolute.
        EXPECT_NEAR(fit["deviance"].number, 0.0, 1e-6);
    }
}

// The JSON object of a fit, field by field in the documented order.
TEST(FitCommand, JsonHoldsTheDocumentedFieldsInOrder) {
    const std::string counts = countList(noiseFreeCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    const HostRun run = runHost({"fit", "--counts", counts, "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fit = JsonReader::parse(run.out);
    EXPECT_EQ(fit.keys(),
              (std::vector<std::string>{"counts",      "mode",       "parameters",   "correlation",
                                        "loglik",      "deviance",   "df",           "sites",
                                        "blocks",      "level",      "tau0",         "symmetry",
                                        "gof",         "inflation",  "rooting",      "iterations",
                                        "evaluations", "replicates", "identifiable", "warning"}));
    std::vector<std::string> names;
    for (const Json &p : fit["parameters"].items) {
        names.push_back(p["name"].text);
        // The fields are the same for all parameters, free or not, so a reader can rely on them
        // being there. What was not computed is null, as the jackknife and bootstrap checks
        // further down show.
        EXPECT_EQ(p.keys(), (std::vector<std::string>{"name", "estimate", "free", "weak",
                                                      "boundary", "se", "ci", "trusted"}));
        EXPECT_EQ(p["trusted"].keys(), (std::vector<std::string>{"method", "interval"}));
        EXPECT_EQ(p["se"].keys(), (std::vector<std::string>{"wald", "jackknife", "bootstrap"}));
        EXPECT_EQ(p["ci"].keys(),
                  (std::vector<std::string>{"wald", "jackknife", "profile", "bootstrap"}));
        EXPECT_EQ(p["ci"]["wald"].items.size(), 2u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"tau", "m12", "t12", "theta"}));
    EXPECT_EQ(fit["tau0"].keys(), (std::vector<std::string>{"statistic", "p", "p_adjusted"}));
    EXPECT_EQ(fit["gof"].keys(), (std::vector<std::string>{"p", "p_adjusted"}));
    EXPECT_EQ(fit["rooting"].keys(),
              (std::vector<std::string>{"loglik", "favoured", "p", "p_adjusted"}));
    EXPECT_EQ(fit["rooting"]["loglik"].items.size(), 3u);
    // Counts given on the command line carry no taxon names, so the trees are written with the
    // numbers 1, 2 and 3.
    EXPECT_EQ(fit["rooting"]["favoured"].text, "((1,2),3)");
    EXPECT_EQ(fit["symmetry"].keys(), (std::vector<std::string>{"D", "p", "z"}));
    EXPECT_EQ(fit["correlation"].keys(), (std::vector<std::string>{"names", "matrix"}));
    // The matrix has one row for each name in "names". Their number is read from the output and
    // not written here, since it depends on which parameters are free in the fit.
    const size_t free = fit["correlation"]["names"].items.size();
    EXPECT_EQ(fit["correlation"]["matrix"].items.size(), free);
    // Compared as text: the count has to come back digit for digit as it was given, not in a
    // rounded or exponent form.
    EXPECT_EQ(fit["counts"]["nXXX"].text, counts.substr(0, counts.find(',')));
    EXPECT_EQ(fit["level"].number, 0.95);
    EXPECT_TRUE(fit["identifiable"].boolean);
    // One block: no jackknife, no bootstrap.
    EXPECT_TRUE(parameter(fit, "tau")["se"]["jackknife"].isNull());
    EXPECT_TRUE(parameter(fit, "tau")["se"]["bootstrap"].isNull());
    EXPECT_EQ(fit["replicates"].text, "0");
}

TEST(FitCommand, TsvHasTheDocumentedColumns) {
    // Builds the header for a list of parameters. Each one takes 18 columns, the empty suffix
    // being the estimate itself. Seven columns come first, so the estimate of the first parameter,
    // tau, is field 7, the index other tests here use. Four parameters make 7 + 4 * 18 + 27 = 106
    // columns and five make 124.
    const auto header = [](const std::vector<std::string> &parameters) {
        std::string h = "dataset\tnXXX\tnXXY\tnYXX\tnXYX\tnXYZ\tmode";
        for (const std::string &p : parameters) {
            for (const char *suffix :
                 {"", "_free", "_weak", "_boundary", "_se_wald", "_se_jackknife", "_se_bootstrap",
                  "_wald_lower", "_wald_upper", "_jackknife_lower", "_jackknife_upper",
                  "_profile_lower", "_profile_upper", "_bootstrap_lower", "_bootstrap_upper",
                  "_trusted_method", "_trusted_lower", "_trusted_upper"}) {
                h += "\t" + p + suffix;
            }
        }
        return h +
               "\tloglik\tdeviance\tdf\tsites\tblocks\tlevel\ttau0_statistic\ttau0_p\t"
               "tau0_p_adjusted\tsymmetry_D\tsymmetry_p\tsymmetry_z\tgof_p\tgof_p_adjusted\t"
               "inflation\trooting_loglik_12\trooting_loglik_13\trooting_loglik_23\t"
               "rooting_favoured\trooting_p\trooting_p_"
               "adjusted\titerations\tevaluations\treplicates\t"
               "identifiable\twarning\terror";
    };
    const std::string counts = countList(noiseFreeCounts({0.002, 0.006, 0.005, 0.003}, 1e6));
    const HostRun oneTheta = runHost({"fit", "--counts", counts, "--format", "tsv"});
    ASSERT_EQ(oneTheta.status, 0) << oneTheta.err;
    ASSERT_EQ(oneTheta.outLines().size(), 2u);
    EXPECT_EQ(oneTheta.outLines()[0], header({"tau", "m12", "t12", "theta"}));
    const auto row = fields(oneTheta.outLines()[1]);
    // The last column, the error, is empty in a good row. It still has to be written, or the row
    // would come out narrower than the header.
    EXPECT_EQ(row.size(), fields(oneTheta.outLines()[0]).size());
    // A data set without an id is named by its row number, also when it comes from --counts.
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[6], "one-theta");
    const HostRun fixedRoot =
        runHost({"fit", "--counts", counts, "--theta-root", "0.005", "--format", "tsv"});
    ASSERT_EQ(fixedRoot.status, 0) << fixedRoot.err;
    // A parameter that is fixed keeps its full set of columns. The header changes with the mode
    // because the one theta is replaced by thetaRoot and thetaInner.
    EXPECT_EQ(fixedRoot.outLines().at(0), header({"tau", "m12", "t12", "thetaRoot", "thetaInner"}));
}

// One data set is written as the library's summary by default (the same
// text as --format text): tau and m12 first, an estimate at 0 as the value
// the fit evaluated, a rejected fit and a rooting the data do not favour as
// warnings.
TEST(FitCommand, OneDataSetIsTheSummaryByDefault) {
    // `args` is the command line as given, without a --format, and `said` holds pieces of text
    // that must all appear somewhere in its output.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::string apes = TARNWICK_SOURCE_DIR "/docs/examples/apes.fa.gz";
    // The second case pairs homo with gorilla, so the warning has to name the tree the data favour
    // and the --taxa order that fits it. In the fourth, the counts add up to 9877 sites and D is
    // (nYXX - nXYX) / (nYXX + nXYX) = (92 - 121) / 213 = -0.13615. The last repeats those counts
    // with theta given, which has to be marked as fixed.
    const Case cases[] = {
        {{"fit", apes},
         {"tree ((pan, homo), gorilla); one theta", "59230 sites in 100 blocks\n", "\ntau  ",
          "\nt12        0 (at the lower limit)", "symmetry of pan and homo: D -0.057304",
          "rootings, log-likelihood: ((pan, homo), gorilla) -12484.25"}},
        {{"fit", apes, "--taxa", "homo,gorilla,pan"},
         {"warning: the data favour the tree ((homo, pan), gorilla) over the one fitted",
          "(--taxa homo,pan,gorilla)\n"}},
        {{"fit", "--counts", "972447,11733,7794,7861,0"},
         {"warning: the model does not fit these counts (goodness of fit p "}},
        {{"fit", "--counts", "9477,183,92,121,4"},
         {"tree ((1, 2), 3);", "9877 sites in 1 block\n", "(at the lower limit)",
          "symmetry of taxa 1 and 2: D -0.13615, binomial p 0.054789\n"}},
        {{"fit", "--counts", "9477,183,92,121,4", "--theta", "0.004"},
         {"theta      0.004 (fixed)\n", "theta fixed (thetaRoot = thetaInner)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.back());
        const HostRun run = runHost(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The same command with the format named has to print the same text, which pins down what
        // the default is.
        std::vector<std::string> text = c.args;
        text.insert(text.end(), {"--format", "text"});
        EXPECT_EQ(runHost(text).out, run.out);
        const std::vector<std::string> lines = run.outLines();
        ASSERT_GE(lines.size(), 6u) << run.out;
        // rfind with position 0 matches at the start of the line or not at all. The blank after
        // the name keeps a longer name with the same beginning from passing.
        EXPECT_EQ(lines[2].rfind("tau ", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3].rfind("m12 ", 0), 0u) << lines[3];
        for (const std::string &part : c.said) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        }
    }
    // The summary belongs to fit: count has no text form and has to list the formats it does take.
    expectRejected(runHost({"count", kData + "patterns.fa", "--format", "text"}), "tsv or json");
}

// Expected counts n p are fractional: --counts and --counts-table take them,
// and the output carries them as given.
TEST(FitCommand, FractionalCountsAreFitted) {
    const HostRun one =
        runHost({"fit", "--counts", "9477.5,183.25,92,121,4.125", "--format", "json"});
    ASSERT_EQ(one.status, 0) << one.err;
    const Json fit = JsonReader::parse(one.out);
    EXPECT_EQ(fit["counts"]["nXXX"].text, "9477.5");
    EXPECT_EQ(fit["counts"]["nXYZ"].text, "4.125");
    // The fractions .5, .25 and .125 are exact in binary, so the sum 9877.875 can be compared
    // without a tolerance.
    EXPECT_EQ(fit["sites"].number, 9877.875);
    const TemporaryFile table("nXXX,nXXY,nYXX,nXYX,nXYZ\n9477.5,183.25,92,121,4.125\n");
    const HostRun rows = runHost({"fit", "--counts-table", table.path()});
    ASSERT_EQ(rows.status, 0) << rows.err;
    const auto row = fields(rows.outLines().at(1));
    EXPECT_EQ(row[1], "9477.5");
    EXPECT_EQ(row[2], "183.25");
    // Field 7 of the table row is the tau estimate. Comparing text shows that both routes reach
    // the same fit and that the JSON and TSV writers print a number alike.
    EXPECT_EQ(parameter(fit, "tau")["estimate"].text, row[7]);
}

// One data set per row: each named by its id column (or its row number),
// fitted as --counts would fit it.
TEST(FitCommand, ACountsTableFitsEveryRowUnderItsName) {
    const std::string a = countList(noiseFreeCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    const std::string b = countList(noiseFreeCounts({0.01, 0.02, 0.01, 0.01}, 1e6));
    // The id column stands last here and first in the test with the failing rows: columns are
    // found by the names in the header.
    const TemporaryFile named("nXXX,nXXY,nYXX,nXYX,nXYZ,id\n" + a + ",first\n" + b + ",second\n");
    const HostRun json = runHost({"fit", "--counts-table", named.path(), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json fits = JsonReader::parse(json.out);
    ASSERT_EQ(fits.items.size(), 2u);
    EXPECT_EQ(fits[0]["dataset"].text, "first");
    EXPECT_EQ(fits[1]["dataset"].text, "second");
    // The second row is compared, not the first, so that anything carried over from one row's fit
    // to the next would show.
    const Json single = JsonReader::parse(runHost({"fit", "--counts", b, "--format", "json"}).out);
    EXPECT_EQ(parameter(fits[1], "tau")["estimate"].text,
              parameter(single, "tau")["estimate"].text);

    // This table has no header line. Its first line is data, the five counts are taken in the
    // order of --counts, and the rows are named 1 and 2.
    const TemporaryFile unnamed(a + "\n" + b + "\n");
    const HostRun tsv = runHost({"fit", "--counts-table", unnamed.path()});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    ASSERT_EQ(tsv.outLines().size(), 3u);
    EXPECT_EQ(fields(tsv.outLines()[1])[0], "1");
    EXPECT_EQ(fields(tsv.outLines()[2])[0], "2");
    const Json numbered = JsonReader::parse(
        runHost({"fit", "--counts-table", unnamed.path(), "--format", "json"}).out);
    EXPECT_EQ(numbered[1]["dataset"].text, "2");
}

// A row that cannot be fitted (no finite estimate, a count that is not
// one, a row of the wrong width) gets its error in its own row and on
// standard error; the other rows are fitted, and the run ends with status 2.
TEST(FitCommand, ARowThatCannotBeFittedGetsItsErrorAndTheOthersAreFitted) {
    const std::string a = countList(noiseFreeCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    const TemporaryFile table("id,nXXX,nXXY,nYXX,nXYX,nXYZ\nfirst," + a +
                              "\nnone,0,0,0,0,100\nbad,1,2,x,4,5\nshort,1,2\nlast," + a + "\n");
    const HostRun run = runHost({"fit", "--counts-table", table.path()});
    EXPECT_EQ(run.status, 2) << run.err;
    const auto lines = run.outLines();
    ASSERT_EQ(lines.size(), 6u) << run.out;
    const auto header = fields(lines[0]);
    ASSERT_EQ(header.back(), "error");
    const std::vector<std::string> names = {"first", "none", "bad", "4", "last"};
    const std::vector<std::string> errors = {"", "line 3", "line 4, column 4", "line 5", ""};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto row = fields(lines[i + 1]);
        ASSERT_EQ(row.size(), header.size());
        EXPECT_EQ(row[0], names[i]);
        if (errors[i].empty()) {
            EXPECT_EQ(row.back(), "");
            // Field 7, the tau estimate, tells a fitted row from a failed one, where it reads NA.
            EXPECT_NE(row[7], "NA");
        } else {
            EXPECT_NE(row.back().find(errors[i]), std::string::npos) << row.back();
            EXPECT_EQ(row[7], "NA");
            // Standard error has to carry the text of the error column word for word, after the
            // program's name and on a line of its own.
            EXPECT_NE(run.err.find("tarnwick: " + row.back() + "\n"), std::string::npos) << run.err;
        }
    }
    const HostRun json = runHost({"fit", "--counts-table", table.path(), "--format", "json"});
    EXPECT_EQ(json.status, 2);
    const Json fits = JsonReader::parse(json.out);
    ASSERT_EQ(fits.items.size(), 5u);
    // A failed row keeps its place in the array, reduced to its name and its error. A reader has
    // to look for "error" before using "parameters".
    EXPECT_EQ(fits[1].keys(), (std::vector<std::string>{"dataset", "error"}));
    EXPECT_EQ(fits[4]["dataset"].text, "last");
}

// count's output piped into fit: the block rows are one data set's
// jackknife blocks and its total row is no data set of its own.
TEST(FitCommand, CountOutputComposesWithACountsTable) {
    const std::string apes = TARNWICK_SOURCE_DIR "/docs/examples/apes.fa.gz";
    const HostRun counted = runHost({"count", apes, "--block-length", "6000"});
    ASSERT_EQ(counted.status, 0) << counted.err;
    const TemporaryFile table(counted.out);
    const HostRun run = runHost({"fit", "--counts-table", table.path(), "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fits = JsonReader::parse(run.out);
    // A counts table gives a JSON array even when it holds a single data set. One item here means
    // that neither the block rows nor the total row were taken for data sets. The name is the
    // three taxon columns joined by commas.
    ASSERT_EQ(fits.items.size(), 1u) << run.out;
    EXPECT_EQ(fits[0]["dataset"].text, "pan,homo,gorilla");
    EXPECT_EQ(fits[0]["blocks"].text, "10");
    // Fitting the alignment directly with the same block length has to give the same jackknife
    // errors. Those depend on the single blocks, so a fit that used just their sum would fail
    // here.
    const Json direct =
        JsonReader::parse(runHost({"fit", apes, "--block-length", "6000", "--format", "json"}).out);
    for (const char *name : {"tau", "m12"}) {
        EXPECT_EQ(parameter(fits[0], name)["se"]["jackknife"].text,
                  parameter(direct, name)["se"]["jackknife"].text)
            << name;
    }
    const HostRun text = runHost({"fit", "--counts-table", table.path(), "--format", "text"});
    EXPECT_NE(text.out.find("data set pan,homo,gorilla\ntree ((pan, homo), gorilla);"),
              std::string::npos)
        << text.out;

    // Two data sets one after the other; blocks that do not add up to their
    // total, and blocks cut short of their total, are errors of their own.
    const std::string head = counted.out.substr(0, counted.out.find('\n') + 1);
    // `head` includes its newline, so this is everything after the header line and can be appended
    // repeatedly without repeating the header.
    const std::string body = counted.out.substr(head.size());
    std::string wrong = body;
    // "\ttotal\t" has 7 characters, so the position is that of the first digit of the total's
    // nXXX. Setting it to 9 makes the total disagree with its blocks, provided the digit is not a
    // 9 already; other example data could break that.
    wrong.replace(wrong.rfind("\ttotal\t") + 7, 1, "9");
    // The first block row alone. It has to come last in the table, where no total can follow it.
    const std::string cut = body.substr(0, body.find('\n') + 1);
    const TemporaryFile several(head + body + wrong + cut);
    const HostRun many = runHost({"fit", "--counts-table", several.path()});
    EXPECT_EQ(many.status, 2);
    const auto lines = many.outLines();
    // The header and three data sets, in the order they were joined: the good one is still fitted
    // although the two after it fail.
    ASSERT_EQ(lines.size(), 4u) << many.out;
    EXPECT_EQ(fields(lines[1]).back(), "");
    EXPECT_NE(fields(lines[2]).back().find("add up to"), std::string::npos) << lines[2];
    EXPECT_NE(fields(lines[3]).back().find("no total row follows"), std::string::npos) << lines[3];
}

TEST(FitCommand, RefusesFitsTheLibraryRefuses) {
    const std::string a = countList(noiseFreeCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    // The first element names its type so that the element type of the list can be deduced; bare
    // braces in all five would not compile.
    for (const std::vector<std::string> &options : {std::vector<std::string>{"--level", "1.5"},
                                                    {"--level", "0"},
                                                    {"--theta", "0"},
                                                    {"--theta", "-1"},
                                                    {"--tau", "-0.1"}}) {
        std::vector<std::string> args = {"fit", "--counts", a};
        args.insert(args.end(), options.begin(), options.end());
        const HostRun run = runHost(args);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        // A refused fit leaves standard output empty, so that a program reading it gets no partial
        // result.
        EXPECT_EQ(run.out, "");
    }
    // The same counts as the row "none" of the table test. With --counts there is no other data
    // set to go on with, so the whole run is refused.
    expectRejected(runHost({"fit", "--counts", "0,0,0,0,100"}), "tarnwick: ");
}

TEST(FitCommand, NoTraceLineReachesTheResultsAndTraceSendsThemToStandardError) {
    const std::string counts = countList(noiseFreeCounts({0.002, 0.006, 0.004, 0.004}, 1e6));
    for (const char *format : {"tsv", "json"}) {
        SCOPED_TRACE(format);
        const HostRun quiet = runHost({"fit", "--counts", counts, "--format", format});
        ASSERT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(traceLinesIn(quiet.outLines()), 0u);
        // One block: the only line on standard error is the caveat that says so.
        EXPECT_EQ(traceLinesIn(quiet.errLines()), 0u);
        ASSERT_EQ(quiet.errLines().size(), 1u) << quiet.err;
        EXPECT_NE(quiet.err.find("one block"), std::string::npos) << quiet.err;
        const HostRun traced = runHost({"fit", "--counts", counts, "--format", format, "--trace"});
        ASSERT_EQ(traced.status, 0) << traced.err;
        // Tracing may add lines to standard error but must not change a byte of the results.
        EXPECT_EQ(traced.out, quiet.out);
        EXPECT_GT(traceLinesIn(traced.errLines()), 0u);
    }
    const HostRun count = runHost({"count", kData + "patterns.fa"});
    EXPECT_EQ(traceLinesIn(count.outLines()), 0u);
    EXPECT_EQ(count.err, "");
}

// Fixing thetaInner where tau / thetaInner is large (no incomplete lineage
// sorting) loses identifiability: the fit says so on standard error and in
// its result.
TEST(FitCommand, LostIdentifiabilityIsAWarning) {
    // Here tau / thetaInner is 12.5 and q = exp(-25), about 1.4e-11. The share of thetaRoot in m12
    // is then far below what counts of 10^6 sites can show.
    const std::string counts = countList(noiseFreeCounts({0.05, 0.006, 0.004, 0.004}, 1e6));
    const HostRun run =
        runHost({"fit", "--counts", counts, "--theta-inner", "0.004", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fit = JsonReader::parse(run.out);
    EXPECT_FALSE(fit["identifiable"].boolean);
    EXPECT_FALSE(fit["warning"].text.empty());
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    // The line on standard error is built from the warning in the JSON, so the two must agree in
    // wording.
    EXPECT_EQ(run.err, "tarnwick: warning: " + fit["warning"].text + "\n");
}

// An alignment of `sites` columns whose classes follow the probabilities
// at p, in an order drawn from a fixed linear congruential generator, so
// its blocks differ. Writes the class counts to `counts`.
std::string alignmentAt(const std::array<double, 4> &p, int sites, std::vector<double> &counts) {
    // The probabilities scaled to a million, to be compared with draws on the same scale.
    const std::vector<double> expected = noiseFreeCounts(p, 1.0e6);
    // One column for each class, in the order of the counts and read down the taxa one, two,
    // three: "CAA" has taxon one differing (nYXX), "ACA" taxon two (nXYX), "ACG" all three (nXYZ).
    const char *columns[5] = {"AAA", "AAC", "CAA", "ACA", "ACG"};
    std::string taxa[3];
    counts.assign(5, 0.0);
    uint64_t state = 12345;
    for (int i = 0; i < sites; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, which is well defined, so the sequence and the
        // alignment are the same on all platforms.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 53 bits, as many as a double holds exactly. Dividing by 2^53
        // gives a value from 0 up to but not including 1, which is then scaled to a million.
        double u = static_cast<double>(state >> 11) / 9007199254740992.0 * 1.0e6;
        int k = 0;
        // Takes the class whose share of the million holds u. If the first two shares were 900000
        // and 40000, u = 930000 would leave 30000 after the first step and stop at class 1. The
        // bound k < 4 gives any remainder to the last class, so rounded shares that fall short of
        // a million cannot run past the array.
        while (k < 4 && u >= expected[static_cast<size_t>(k)]) {
            u -= expected[static_cast<size_t>(k)];
            ++k;
        }
        counts[static_cast<size_t>(k)] += 1;
        for (int t = 0; t < 3; ++t) {
            taxa[t].push_back(columns[k][t]);
        }
    }
    return ">one\n" + taxa[0] + "\n>two\n" + taxa[1] + "\n>three\n" + taxa[2] + "\n";
}

TEST(FitCommand, AnAlignmentIsFittedFromItsCountsInBlocks) {
    std::vector<double> counts;
    const TemporaryFile alignment(alignmentAt({0.01, 0.02, 0.01, 0.01}, 20000, counts));
    const HostRun run = runHost({"fit", alignment.path(), "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json fit = JsonReader::parse(run.out);
    // The generator's own tally is the reference, so these are the counts actually drawn and not
    // the expected ones.
    EXPECT_EQ(fit["counts"]["nXXX"].number, counts[0]);
    EXPECT_EQ(fit["counts"]["nXYZ"].number, counts[4]);
    EXPECT_EQ(fit["blocks"].text, "100");
    EXPECT_FALSE(parameter(fit, "tau")["se"]["jackknife"].isNull());
    const Json blocks = JsonReader::parse(
        runHost({"fit", alignment.path(), "--format", "json", "--block-length", "3000"}).out);
    // 20000 columns in blocks of 3000 make six full blocks and one of 2000: the shorter rest is
    // kept as a block.
    EXPECT_EQ(blocks["blocks"].text, "7");
}

TEST(FitCommand, TheBootstrapRepeatsForASeedAndChangesWithIt) {
    std::vector<double> counts;
    const TemporaryFile alignment(alignmentAt({0.01, 0.02, 0.01, 0.01}, 20000, counts));
    auto bootstrap = [&](const char *seed) {
        const HostRun run = runHost(
            {"fit", alignment.path(), "--bootstrap", "40", "--seed", seed, "--format", "json"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    };
    // The two runs with seed 7 are compared as whole outputs, which covers all that the bootstrap
    // writes and not just one number.
    const std::string first = bootstrap("7");
    EXPECT_EQ(bootstrap("7"), first);
    const Json fit = JsonReader::parse(first);
    EXPECT_EQ(fit["replicates"].text, "40");
    const Json other = JsonReader::parse(bootstrap("8"));
    EXPECT_NE(parameter(fit, "tau")["se"]["bootstrap"].text,
              parameter(other, "tau")["se"]["bootstrap"].text);
    // The seed reaches the resampling and not the fit itself, so the estimate stays the same while
    // its bootstrap error differs.
    EXPECT_EQ(parameter(fit, "tau")["estimate"].text, parameter(other, "tau")["estimate"].text);
}

TEST(FitCommand, NoBootstrapReplicatesIsAFitWithoutBootstrapAndNeedsNoSeed) {
    const char *const counts = "600,200,90,80,30";
    const HostRun plain = runHost({"fit", "--counts", counts, "--format", "json"});
    const HostRun none =
        runHost({"fit", "--counts", counts, "--bootstrap", "0", "--format", "json"});
    EXPECT_EQ(none.status, 0) << none.err;
    // A count of 0 has to give the very output of a run without the option, and no --seed is
    // passed to either.
    EXPECT_EQ(none.out, plain.out);
    EXPECT_EQ(JsonReader::parse(none.out)["replicates"].text, "0");
}

TEST(FitCommand, TheLevelSetsEveryInterval) {
    std::vector<double> counts;
    const TemporaryFile alignment(alignmentAt({0.01, 0.02, 0.01, 0.01}, 20000, counts));
    const Json wide = JsonReader::parse(runHost({"fit", alignment.path(), "--format", "json"}).out);
    const Json narrow = JsonReader::parse(
        runHost({"fit", alignment.path(), "--format", "json", "--level", "0.5"}).out);
    EXPECT_EQ(narrow["level"].number, 0.5);
    const Json &w = parameter(wide, "tau")["ci"]["wald"];
    const Json &n = parameter(narrow, "tau")["ci"]["wald"];
    // The interval is written as lower and upper end. A level of 0.5 has to give a narrower one
    // than the default 0.95 on the same data.
    EXPECT_LT(n[1].number - n[0].number, w[1].number - w[0].number);
}

// A multi-locus FASTA of `loci` loci of `sites` columns: taxon 3 differs
// from the pair at about one site in 40, taxa 1 and 2 at a rate of their
// own in each locus, drawn from a fixed linear congruential sequence.
std::string multiLocusFasta(int loci, int sites) {
    const std::string path = temporaryPath("fa");
    std::FILE *file = std::fopen(path.c_str(), "w");
    std::uint64_t state = 12345;
    // The state is captured by reference, so each call goes on from the last and the loci differ
    // from one another. The fixed start makes the file the same in every run.
    auto draw = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const char bases[] = "ACGT";
    for (int l = 0; l < loci; ++l) {
        // Between 0.005 and 0.035, drawn once per locus.
        const double pair = 0.005 + 0.03 * draw();
        std::string s1, s2, s3;
        for (int i = 0; i < sites; ++i) {
            // A draw is below 1, so 4 * draw() truncates to 0, 1, 2 or 3 and stays inside `bases`.
            const int b = static_cast<int>(4 * draw());
            s1 += bases[b];
            // Taxon 2 changes to the next base and taxon 3 to the one after it, so a site where
            // both change has three different bases. The remainder wraps round: for T (3) they are
            // A (0) and C (1). Three draws are made per site whatever their outcome, so a change
            // of rate does not shift the later draws.
            s2 += draw() < pair ? bases[(b + 1) % 4] : bases[b];
            s3 += draw() < 0.025 + pair ? bases[(b + 2) % 4] : bases[b];
        }
        // The names a, b and c are repeated for each locus; the file has no other mark between one
        // locus and the next.
        std::fprintf(file, ">a\n%s\n>b\n%s\n>c\n%s\n", s1.c_str(), s2.c_str(), s3.c_str());
    }
    std::fclose(file);
    return path;
}

TEST(FitCommand, LikelihoodLociFitsTheLociOfAMultiLocusFile) {
    const std::string path = multiLocusFasta(5, 200);
    const HostRun run = runHost({"fit", path, "--likelihood", "loci", "--threads", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("full likelihood of 5 loci (1000 sites)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("incomplete lineage sorting"), std::string::npos) << run.out;
    // Without --likelihood the same file is fitted by sites, and naming that choice has to give
    // identical output.
    const HostRun sites = runHost({"fit", path});
    EXPECT_EQ(sites.out.find("full likelihood"), std::string::npos) << sites.out;
    EXPECT_EQ(runHost({"fit", path, "--likelihood", "sites"}).out, sites.out);
}

TEST(FitCommand, LociPerBlockGroupsConsecutiveLociIntoJackknifeBlocks) {
    const std::string path = multiLocusFasta(30, 100);
    struct Case {
        std::vector<std::string> extra;
        double blocks;
    };
    // 30 loci: by default 20 runs of loci; 10 loci each, 3 blocks; 7 each,
    // 5 blocks (the last of 2 loci).
    const Case cases[] = {
        {{}, 20.0}, {{"--loci-per-block", "10"}, 3.0}, {{"--loci-per-block", "7"}, 5.0}};
    for (const Case &c : cases) {
        std::vector<std::string> args = {"fit", path, "--likelihood", "loci", "--format", "json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const HostRun run = runHost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(JsonReader::parse(run.out)["blocks"].number, c.blocks) << run.out;
    }
    // Segments of the reference on two chromosomes: more loci per block than
    // either holds still gives a block for each chromosome.
    const HostRun two =
        runHost({"fit", TARNWICK_SOURCE_DIR "/docs/examples/scan_example.maf.gz", "--likelihood",
                 "loci", "--locus-length", "10kb", "--loci-per-block", "100000", "--format", "json",
                 "--threads", "2"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(JsonReader::parse(two.out)["blocks"].number, 2.0) << two.out;
}

TEST(FitCommand, LikelihoodLociRefusesWhatItCannotFitNamingTheOption) {
    const std::string path = multiLocusFasta(3, 50);
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The cases are an unknown value, loci asked of bare counts, options that clash with the loci
    // likelihood, options that need it but come without it, and a block size of 0. `said` has to
    // appear in the message, so that the user learns which option is at fault.
    const Case cases[] = {
        {{"fit", path, "--likelihood", "genes"}, "--likelihood must be sites"},
        {{"fit", "--counts", "900,50,20,20,1", "--likelihood", "loci"}, "--likelihood loci fits"},
        {{"fit", path, "--likelihood", "loci", "--gamma-shape", "0.5"}, "one rate for every site"},
        {{"fit", path, "--two-thetas"}, "--two-thetas applies with --likelihood loci"},
        {{"fit", path, "--locus-length", "1kb"}, "--locus-length applies with --likelihood"},
        {{"fit", path, "--likelihood", "loci", "--loci"}, "--loci does not apply"},
        {{"fit", path, "--loci-per-block", "3"}, "--loci-per-block applies with --likelihood"},
        {{"fit", path, "--likelihood", "loci", "--loci-per-block", "0"}, "--loci-per-block"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        const HostRun run = runHost(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tarnwick_test
