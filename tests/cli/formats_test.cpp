// The host's output formats, from results laid out as the inference library
// lays them out: every documented name holds the value at its documented
// place, and the text is TSV or JSON that a strict reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "counting.hpp"
#include "fit_record.hpp"
#include "json.hpp"
#include "tarnwick_inference.h"
#include "text.hpp"

namespace tarnwick_test {
namespace {

using tarnwick_cli::FitRecord;

// Fills fit and count records by hand, passes them to the host's formatters and checks the text
// that comes back; no fit is run. JSON is mostly parsed again and looked up by key, while TSV is
// split into cells and matched to its header or compared as whole text. The fit tests share one
// labelled record, in which a number in the output tells which slot of the result array it was
// read from. The count tests fill their own tables, and the text tests feed awkward bytes to the
// escaping helpers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A result whose every field tells where it lies: field i holds 1000 + i + 1/4
// (exact in binary), flags are 1 for tau and t12 only, and the last free
// parameter's values are NaN where a fixed one's would be.
FitRecord labelledRecord(int mode) {
    FitRecord r;
    r.mode = mode;
    for (int i = 0; i < TARNWICK_FIT_RESULT_SIZE; ++i) {
        r.result[static_cast<size_t>(i)] = 1000 + i + 0.25;
    }
    // This must follow the fill above, since it replaces the labels in the three flag groups with
    // real 0 and 1 values.
    for (const int flag : {TARNWICK_FIT_FREE, TARNWICK_FIT_WEAK, TARNWICK_FIT_AT_BOUNDARY}) {
        for (int j = 0; j < TARNWICK_PARAMS; ++j) {
            r.result[static_cast<size_t>(flag + j)] =
                j == TARNWICK_PARAM_TAU || j == TARNWICK_PARAM_T12 ? 1.0 : 0.0;
        }
    }
    // The third free parameter is neither weak nor at a boundary, so output that took the weak or
    // boundary flags for the free flags would not match.
    r.result[TARNWICK_FIT_FREE + TARNWICK_PARAM_THETA_ROOT] = 1.0;
    r.result[TARNWICK_FIT_SE_WALD + TARNWICK_PARAM_THETA_INNER] = kNaN;
    r.result[TARNWICK_FIT_DF] = 1;
    // Zero is a status code here, not a truth value: the tests below expect it to come out as
    // identifiable, true in JSON and 1 in TSV.
    r.result[TARNWICK_FIT_IDENTIFIABILITY] = 0;
    for (int k = 0; k < 5; ++k) {
        r.counts[k] = 100 * (k + 1);
    }
    // The quotation marks need escaping in JSON but pass through TSV unchanged. The tab in the
    // warning below is the reverse hazard: written raw into TSV it would add a column.
    r.dataset = "set \"a\"";
    r.datasetIsNumber = false;
    r.warning = "a\tcaveat";
    return r;
}

// Mirrors the fill in labelledRecord, so at(3) is 1003.25. It holds just for slots that were not
// overwritten there; flags, df, identifiability and the NaN need their own expectations.
double at(int field) { return 1000 + field + 0.25; }

// Pairs an output name with a number, which is a parameter's index in the parameter list and a
// position in the result array in the scalar list.
struct Named {
    const char *name;
    int index;
};

// Runs two modes because the mode decides the parameter list: the first has a single "theta" read
// from index 2, the second has "thetaRoot" and "thetaInner" at 2 and 3.
TEST(FitRecordFormat, JsonNamesEveryFieldOfTheResultAtItsPlace) {
    for (const int mode : {TARNWICK_FIT_ONE_THETA, TARNWICK_FIT_FIX_T12}) {
        SCOPED_TRACE(mode);
        const FitRecord r = labelledRecord(mode);
        const Json fit = JsonReader::parse(tarnwick_cli::fitJson(r, true));
        EXPECT_EQ(fit["dataset"].text, "set \"a\"");
        // Comparing the text of a number rather than its value also pins the spelling, so 400.0
        // would fail.
        EXPECT_EQ(fit["counts"]["nXYX"].text, "400");
        EXPECT_EQ(fit["mode"].text, mode == TARNWICK_FIT_ONE_THETA ? "one-theta" : "fixed-t12");
        // The listed order is not the index order: m12 is second in the output but has index 4.
        // Hence i below walks the output while j finds the slot in the result.
        const std::vector<Named> parameters =
            mode == TARNWICK_FIT_ONE_THETA
                ? std::vector<Named>{{"tau", 0}, {"m12", 4}, {"t12", 1}, {"theta", 2}}
                : std::vector<Named>{
                      {"tau", 0}, {"m12", 4}, {"t12", 1}, {"thetaRoot", 2}, {"thetaInner", 3}};
        // An ASSERT, because the loop below indexes the parsed items by position and must not run
        // on a list of another length.
        ASSERT_EQ(fit["parameters"].items.size(), parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            const Json &p = fit["parameters"][i];
            const int j = parameters[i].index;
            SCOPED_TRACE(parameters[i].name);
            EXPECT_EQ(p["name"].text, parameters[i].name);
            EXPECT_EQ(p["estimate"].number, at(TARNWICK_FIT_ESTIMATE + j));
            EXPECT_EQ(p["free"].boolean, j <= 2);
            EXPECT_EQ(p["weak"].boolean, j <= 1);
            EXPECT_EQ(p["boundary"].boolean, j <= 1);
            // Reached in the five-parameter mode alone, as the one-theta list has no thetaInner.
            // JSON has no NaN, so the missing error must be null.
            if (j == TARNWICK_PARAM_THETA_INNER) {
                EXPECT_TRUE(p["se"]["wald"].isNull());
            } else {
                EXPECT_EQ(p["se"]["wald"].number, at(TARNWICK_FIT_SE_WALD + j));
            }
            EXPECT_EQ(p["se"]["jackknife"].number, at(TARNWICK_FIT_SE_JACKKNIFE + j));
            EXPECT_EQ(p["se"]["bootstrap"].number, at(TARNWICK_FIT_SE_BOOTSTRAP + j));
            const std::pair<const char *, int> intervals[] = {
                {"wald", TARNWICK_FIT_WALD_LOWER},
                {"jackknife", TARNWICK_FIT_JACKKNIFE_LOWER},
                {"profile", TARNWICK_FIT_PROFILE_LOWER},
                {"bootstrap", TARNWICK_FIT_BOOTSTRAP_LOWER}};
            for (const auto &[name, lower] : intervals) {
                EXPECT_EQ(p["ci"][name][0].number, at(lower + j)) << name;
                // Five lower ends are followed by five upper ends, so the upper end for m12 (j =
                // 4) lies at lower + 9.
                EXPECT_EQ(p["ci"][name][1].number, at(lower + 5 + j)) << name;
            }
        }
        // The free parameters in the order listed: tau, t12, theta(Root).
        const Json &names = fit["correlation"]["names"];
        ASSERT_EQ(names.items.size(), 3u);
        EXPECT_EQ(names[2].text, mode == TARNWICK_FIT_ONE_THETA ? "theta" : "thetaRoot");
        // Rows of the correlation block lie five apart in the result, although the JSON matrix
        // covers three names. Cell [0][2] is therefore offset 2 and cell [2][1] offset 5 * 2 + 1 =
        // 11. The labels are not symmetric, so swapping rows and columns would show.
        EXPECT_EQ(fit["correlation"]["matrix"][0][2].number, at(TARNWICK_FIT_CORRELATION + 2));
        EXPECT_EQ(fit["correlation"]["matrix"][2][1].number,
                  at(TARNWICK_FIT_CORRELATION + 5 * 2 + 1));
        const std::vector<Named> scalars = {{"loglik", TARNWICK_FIT_LOGLIK},
                                            {"deviance", TARNWICK_FIT_DEVIANCE},
                                            {"sites", TARNWICK_FIT_SITES},
                                            {"blocks", TARNWICK_FIT_BLOCKS},
                                            {"level", TARNWICK_FIT_LEVEL},
                                            {"iterations", TARNWICK_FIT_ITERATIONS},
                                            {"evaluations", TARNWICK_FIT_EVALUATIONS},
                                            {"replicates", TARNWICK_FIT_REPLICATES}};
        for (const Named &s : scalars) {
            // The tolerance admits a field written as a whole number, as 1090 for 1090.25, yet
            // still tells neighbouring fields apart, since their labels differ by 1.
            EXPECT_NEAR(fit[s.name].number, at(s.index), 0.5) << s.name;
        }
        EXPECT_EQ(fit["df"].text, "1");
        EXPECT_EQ(fit["tau0"]["statistic"].number, at(TARNWICK_FIT_TAU0_STATISTIC));
        EXPECT_EQ(fit["tau0"]["p"].number, at(TARNWICK_FIT_TAU0_P));
        EXPECT_EQ(fit["symmetry"]["D"].number, at(TARNWICK_FIT_SYMMETRY_D));
        EXPECT_EQ(fit["symmetry"]["p"].number, at(TARNWICK_FIT_SYMMETRY_P));
        EXPECT_EQ(fit["symmetry"]["z"].number, at(TARNWICK_FIT_SYMMETRY_Z));
        EXPECT_TRUE(fit["identifiable"].boolean);
        EXPECT_EQ(fit["warning"].text, "a\tcaveat");
    }
}

TEST(FitRecordFormat, TsvRowsLineUpWithTheirHeader) {
    const FitRecord r = labelledRecord(TARNWICK_FIT_FIX_THETA_ROOT);
    const std::string header = tarnwick_cli::fitTsvHeader(r);
    const std::string row = tarnwick_cli::fitTsvRow(r);
    ASSERT_EQ(header.back(), '\n');
    ASSERT_EQ(row.back(), '\n');
    std::vector<std::string> names;
    std::vector<std::string> values;
    // One loop splits both lines: each pair holds a copy of the text and a pointer to the list
    // that receives its cells.
    for (const auto &[text, out] : {std::pair{header, &names}, std::pair{row, &values}}) {
        size_t start = 0;
        // A cell ends at a tab or a newline, so the last cell is captured only because the line
        // ends in a newline, which is asserted above. Empty cells are kept: "a\t\tb\n" gives
        // three.
        for (size_t tab; (tab = text.find_first_of("\t\n", start)) != std::string::npos;
             start = tab + 1) {
            out->push_back(text.substr(start, tab - start));
        }
    }
    ASSERT_EQ(names.size(), values.size());
    // Looks a cell up by column name. An unknown name yields a marker text, so the comparison
    // fails with the missing column in its message.
    auto value = [&](const std::string &name) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return values[i];
            }
        }
        return std::string("<no column ") + name + ">";
    };
    EXPECT_EQ(value("dataset"), "set \"a\"");
    EXPECT_EQ(value("nXXX"), "100");
    EXPECT_EQ(value("mode"), "fixed-thetaRoot");
    EXPECT_EQ(value("thetaInner"), "1003.25");
    EXPECT_EQ(value("thetaInner_se_wald"), "NA");
    // Field 64 of the result: the lower profile ends start at 55, the upper ends five later, and
    // m12 is parameter 4.
    EXPECT_EQ(value("m12_profile_upper"), "1064.25");
    EXPECT_EQ(value("t12_free"), "1");
    EXPECT_EQ(value("thetaInner_free"), "0");
    EXPECT_EQ(value("df"), "1");
    EXPECT_EQ(value("symmetry_z"), "1109.25");
    EXPECT_EQ(value("identifiable"), "1");
    // The tab in the warning becomes a space, which keeps the row at as many cells as its header.
    EXPECT_EQ(value("warning"), "a caveat");
}

// The cells of a header line and a row under it, by column name.
std::vector<std::pair<std::string, std::string>> tsvCells(const std::string &header,
                                                          const std::string &row) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const auto &[text, out] : {std::pair{header, &names}, std::pair{row, &values}}) {
        size_t start = 0;
        for (size_t tab; (tab = text.find_first_of("\t\n", start)) != std::string::npos;
             start = tab + 1) {
            out->push_back(text.substr(start, tab - start));
        }
    }
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one. The loop below stops at the shorter list, so a mismatch
    // is reported without reading past an end.
    EXPECT_EQ(names.size(), values.size());
    std::vector<std::pair<std::string, std::string>> cells;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        cells.emplace_back(names[i], values[i]);
    }
    return cells;
}

// Runs once with a generation time and once with zero, which stands for none given and leaves
// times in generations.
TEST(FitRecordFormat, UnitFieldsAreTheFitsValuesTimesTheirFactor) {
    const double rate = 1.25e-8;
    for (const double generation : {25.0, 0.0}) {
        SCOPED_TRACE(generation);
        FitRecord r = labelledRecord(TARNWICK_FIT_FIX_T12);
        r.result[TARNWICK_FIT_MODE] = TARNWICK_FIT_FIX_T12;
        r.result[TARNWICK_FIT_TRUSTED_UPPER + TARNWICK_PARAM_T12] = kNaN;
        // Copied before the rate and generation time are set, so the two records differ in nothing
        // else and their outputs can be compared at the end.
        const FitRecord plain = r;
        r.mutationRate = rate;
        r.generationTime = generation;
        // With 25 years per generation the factor is 25 / 1.25e-8 = 2e9; without a generation time
        // it is 1 / 1.25e-8 = 8e7.
        const double time = (generation > 0.0 ? generation : 1.0) / rate;
        // Theta is four times population size times mutation rate, so size is theta / (4 * rate);
        // the factor here is 2e7.
        const double size = 1.0 / (4.0 * rate);
        const std::string unit = generation > 0.0 ? "years" : "generations";
        const struct {
            const char *name;
            bool time;
            int parameter;  // -1: tau + t12, without an interval
        } cases[] = {{"tau", true, TARNWICK_PARAM_TAU},
                     {"t12", true, TARNWICK_PARAM_T12},
                     {"root_age", true, -1},
                     {"ne_root", false, TARNWICK_PARAM_THETA_ROOT},
                     {"ne_inner", false, TARNWICK_PARAM_THETA_INNER}};
        const Json fit = JsonReader::parse(tarnwick_cli::fitJson(r, true));
        const Json &units = fit["units"];
        EXPECT_EQ(units["time_unit"].text, unit);
        const auto cells = tsvCells(tarnwick_cli::fitTsvHeader(r), tarnwick_cli::fitTsvRow(r));
        const auto column = [&](const std::string &name) {
            for (const auto &[n, v] : cells) {
                if (n == name) {
                    return v;
                }
            }
            ADD_FAILURE() << "no column " << name;
            return std::string();
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const double factor = c.time ? time : size;
            // For the root age this gives NaN, which stays NaN when multiplied, so both interval
            // ends are expected to be missing.
            const auto value = [&](int field) {
                return c.parameter < 0 ? kNaN : r.result[static_cast<size_t>(field + c.parameter)];
            };
            // Estimate, lower end and upper end, in the order of the columns and JSON pointers
            // below. The root age in years is (1000.25 + 1001.25) * 2e9 = 4.003e12.
            const double expected[3] = {
                c.parameter < 0 ? (r.result[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_TAU] +
                                   r.result[TARNWICK_FIT_ESTIMATE + TARNWICK_PARAM_T12]) *
                                      time
                                : value(TARNWICK_FIT_ESTIMATE) * factor,
                value(TARNWICK_FIT_TRUSTED_LOWER) * factor,
                value(TARNWICK_FIT_TRUSTED_UPPER) * factor};
            // Time columns carry their unit and sizes do not: tau_years and tau_years_lower, but
            // ne_root and ne_root_lower.
            const std::string stem = std::string(c.name) + (c.time ? "_" + unit : "");
            const std::string columns[3] = {stem, stem + "_lower", stem + "_upper"};
            const Json *json[3] = {&units[c.name]["estimate"], &units[c.name]["interval"][0],
                                   &units[c.name]["interval"][1]};
            for (int k = 0; k < 3; ++k) {
                // NaN equals nothing, itself included, so a missing value needs its own branch:
                // null in JSON and NA in TSV. The NaN upper end of t12 comes here while its lower
                // end is still compared as a number.
                if (std::isnan(expected[k])) {
                    EXPECT_TRUE(json[k]->isNull()) << k;
                    EXPECT_EQ(column(columns[k]), "NA");
                } else {
                    EXPECT_DOUBLE_EQ(json[k]->number, expected[k]) << k;
                    EXPECT_DOUBLE_EQ(std::strtod(column(columns[k]).c_str(), nullptr), expected[k])
                        << columns[k];
                }
            }
            EXPECT_EQ(units[c.name]["unit"].text, c.time ? unit : "individuals");
        }
        EXPECT_NE(units["root_age"]["no_interval"].text.find("do not bound their sum"),
                  std::string::npos);
        // Without a mutation rate the row is the same less the unit columns.
        const auto without =
            tsvCells(tarnwick_cli::fitTsvHeader(plain), tarnwick_cli::fitTsvRow(plain));
        std::vector<std::pair<std::string, std::string>> kept;
        for (const auto &cell : cells) {
            // Searching from the end with position 0 tests for a prefix. The unit is sought
            // anywhere in the name because _lower or _upper may follow it.
            const bool unitColumn =
                cell.first.rfind("ne_", 0) == 0 || cell.first.find("_" + unit) != std::string::npos;
            if (!unitColumn) {
                kept.push_back(cell);
            }
        }
        // The cells are kept in column order, so this compares names, values and order at once.
        EXPECT_EQ(kept, without);
        EXPECT_EQ(tarnwick_cli::fitJson(plain, true).find("units"), std::string::npos);
    }
}

// Compares the whole TSV text, which pins column order and line ends as well as values, then
// spot-checks the JSON.
TEST(CountFormat, TsvAndJsonHoldEachBlockAndTheTotal) {
    tarnwick_cli::AlignmentCounts a;
    a.taxa[0] = "human";
    a.taxa[1] = "chimp";
    a.taxa[2] = "go\"rilla";
    a.blocks = 2;
    // One run of five classes per block, block after block: the second block starts at the sixth
    // value.
    a.counts = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
    // Ten reasons per block. The 1 in fourth place is the first block's skippedMissingSpecies, and
    // the closing 0.5 is the second block's skippedNotCallable.
    a.skipped = {7, 8, 9, 1, 0, 0, 0, 0, 0, 0, 70, 80, 90, 0, 2, 0, 0, 0, 0, 0.5};
    // A start and end pair per block; the total row is expected to span from the first start to
    // the last end, 0 to 7000000.
    a.extent = {0, 5000000, 5000000, 7000000};
    a.chromosome = {0, 0};
    a.chromosomes = {"chr1"};
    // Kept by hand as the sums over the two blocks, for instance 1 + 10 = 11; change them together
    // with the block values above.
    const double totals[5] = {11, 22, 33, 44, 55};
    const double skipped[10] = {77, 88, 99, 1, 2, 0, 0, 0, 0, 0.5};
    std::copy(totals, totals + 5, a.totalCounts);
    std::copy(skipped, skipped + 10, a.totalSkipped);
    // The usable column is the sum of the five classes, 1 + 2 + 3 + 4 + 5 = 15 for the first
    // block, and leaves the skipped sites out.
    EXPECT_EQ(
        tarnwick_cli::countsTsv(a, true),
        "taxon1\ttaxon2\ttaxon3\tblock\tnXXX\tnXXY\tnYXX\tnXYX\tnXYZ\tskippedGap\t"
        "skippedAmbiguous\tskippedOther\tchrom\tstart\tend\tusable\tskippedMissingSpecies\t"
        "skippedParalog\tskippedIndel\tskippedSymbolic\tskippedFiltered\t"
        "skippedNoCalledAllele\tskippedNotCallable\n"
        "human\tchimp\tgo\"rilla\t1\t1\t2\t3\t4\t5\t7\t8\t9\tchr1\t0\t5000000\t15\t1\t0\t0\t0\t0"
        "\t0\t0\n"
        "human\tchimp\tgo\"rilla\t2\t10\t20\t30\t40\t50\t70\t80\t90\tchr1\t5000000\t7000000\t150\t0"
        "\t2\t0\t0\t0\t0\t0.5\n"
        "human\tchimp\tgo\"rilla\ttotal\t11\t22\t33\t44\t55\t77\t88\t99\tchr1\t0\t7000000\t165\t1"
        "\t2\t0\t0\t0\t0\t0.5\n");
    const Json json = JsonReader::parse(tarnwick_cli::countsJson(a, true));
    EXPECT_EQ(json["taxa"][2].text, "go\"rilla");
    EXPECT_EQ(json["counts"]["nXYZ"].text, "55");
    EXPECT_EQ(json["skipped"]["ambiguous"].text, "88");
    EXPECT_EQ(json["blocks"][1]["counts"]["nXXY"].text, "20");
    EXPECT_EQ(json["blocks"][0]["skipped"]["other"].text, "9");
    // With false as the second argument the key is absent altogether rather than an empty list.
    EXPECT_FALSE(JsonReader::parse(tarnwick_cli::countsJson(a, false)).has("blocks"));
}

TEST(TextFormat, InvisibleCharactersAreSpelledOut) {
    // Two literals need care. The no-break space case is split because a hex escape swallows every
    // hex digit after it, the zeros included. The nul case passes its length, 8, because
    // construction from a plain literal would stop at the nul.
    const std::pair<std::string, std::string> cases[] = {
        {"plain 0.5", "plain 0.5"},
        {"0.5\r", "0.5\\r"},
        {"a\tb\nc", "a\\tb\\nc"},
        {"\xEF\xBB\xBFtau", "<BOM>tau"},
        {"1\xC2\xA0"
         "000",
         "1<NBSP>000"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7F\x1B", "\\x7F\\x1B"},
        {"\xFF\xC3", "\\xFF\\xC3"},
        {"th\xC3\xA9ta", "th\xC3\xA9ta"},
        // An overlong form and a surrogate are not UTF-8; four bytes can be.
        {"\xC0\xAF \xED\xA0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},
        {"ape \xF0\x9F\x90\x92", "ape \xF0\x9F\x90\x92"},
    };
    // The binding named shown hides the function of that name, so the call below has to be
    // qualified.
    for (const auto &[text, shown] : cases) {
        EXPECT_EQ(tarnwick_cli::shown(text), shown);
    }
}

TEST(TextFormat, JsonStringsReadBackAsTheirText) {
    for (const std::string text : {"plain", "quote \" and \\ backslash", "tab\tline\nreturn\r",
                                   "\x01\x1F", "th\xC3\xA9ta"}) {
        // A round trip through the reader checks the meaning of the escapes and leaves their
        // spelling open.
        EXPECT_EQ(JsonReader::parse(tarnwick_cli::jsonString(text)).text, text);
    }
    // A byte that is not UTF-8 is read as Latin-1, so the text stays valid JSON.
    EXPECT_EQ(JsonReader::parse(tarnwick_cli::jsonString("\xFF")).text, "\xC3\xBF");
}

// The count table's cells are the library's: a whole count as an integer,
// an expected count as the shortest decimal that reads back, in TSV and JSON.
TEST(CountFormat, CountsAreWholeOrTheShortestDecimalThatReadsBack) {
    tarnwick_cli::AlignmentCounts a;
    a.taxa[0] = "a";
    a.taxa[1] = "b";
    a.taxa[2] = "c";
    a.blocks = 1;
    a.counts = {0.1, 1e-300, 20, 2.5, 0};
    a.skipped = std::vector<double>(10, 0.0);
    a.extent = {0, 10};
    a.chromosome = {0};
    a.chromosomes = {"chr1"};
    // With a single block the totals are that block's own counts.
    std::copy(a.counts.begin(), a.counts.end(), a.totalCounts);
    std::fill(a.totalSkipped, a.totalSkipped + 10, 0.0);
    const std::string tsv = tarnwick_cli::countsTsv(a, false);
    // The match runs on into the first skipped column, so the fifth count must be exactly 0 and
    // not merely begin with that digit.
    EXPECT_NE(tsv.find("\ttotal\t0.1\t1e-300\t20\t2.5\t0\t0\t"), std::string::npos) << tsv;
    const std::string json = tarnwick_cli::countsJson(a, false);
    // Searches the raw text, since a parsed number would no longer show whether 20 had been
    // written as 20.0.
    EXPECT_NE(json.find("\"counts\": {\"nXXX\": 0.1, \"nXXY\": 1e-300, \"nYXX\": 20, \"nXYX\": "
                        "2.5, \"nXYZ\": 0}"),
              std::string::npos)
        << json;
}

}  // namespace
}  // namespace tarnwick_test
