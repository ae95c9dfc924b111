// The scan entry against the library's other entries: every row of a scan
// holds the counts tarnwick_count_genome gives for the window's region and
// the fit tarnwick_fit gives for them (with the window's sub-blocks as the
// blocks), for FASTA and MAF input, windows on coordinates and by sites,
// with and without sub-blocks; the rows are the same for every number of
// threads; the bundled example's planted regions are found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "coalescent_simulator.hpp"
#include "fit/fitting.hpp"
#include "tarnwick_inference.h"

namespace {

using Table = std::vector<std::map<std::string, std::string>>;

// A path of this process's own (tests run side by side).
std::string temporaryPath(const std::string &name) {
    // The name repeats from call to call within one process, so a test that writes the same name
    // again replaces the earlier file. Only the process id keeps parallel test processes apart.
    return testing::TempDir() + "tarnwick_scan_" + std::to_string(getpid()) + "_" + name;
}

// Returns the whole file byte for byte, line ends included, so two outputs can be compared
// exactly. A file that can't be opened reads as an empty string, which is why callers check the
// status or the size as well.
std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Turns tab-separated text into one map per line, keyed by the names in the header, so tests look
// columns up by name and not by position. A column name that occurs twice would keep only its last
// value.
Table parseTsv(const std::string &text) {
    Table rows;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        // getline yields no cell after a trailing tab, so a line that ends in an empty cell comes
        // out one field short and fails the size check below.
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        // The first line with any cells becomes the header. Blank lines before it leave the header
        // empty and are passed over.
        if (header.empty()) {
            header = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), header.size()) << line;
        std::map<std::string, std::string> row;
        // Bounded by both sizes, so a short line gives a row without its last columns. Reading one
        // of those with at() then throws.
        for (size_t i = 0; i < header.size() && i < fields.size(); ++i) {
            row[header[i]] = fields[i];
        }
        rows.push_back(row);
    }
    return rows;
}

// Reads a cell as a double, with NA as NaN. Callers must therefore test with isnan, since NaN
// compares unequal even to itself. A missing column or a cell that doesn't start with a number
// throws, which ends the test.
double number(const std::map<std::string, std::string> &row, const std::string &column) {
    const std::string &text = row.at(column);
    return text == "NA" ? std::nan("") : std::stod(text);
}

// The options of one scan. The tests fill it with positional braces, as in {"5kb", "2kb", 0.0, 5,
// 3, ""}, so a new field belongs at the end and with a default. An empty string or a zero leaves
// the option unset.
struct ScanRun {
    std::string window;
    std::string step;
    // Gives windows by number of sites in place of a width in bases. The scan refuses a run that
    // sets both this and window, or neither.
    double windowSites = 0.0;
    // Zero means no sub-blocks. One is refused, as the bad-option cases check.
    int subBlocks = 0;
    int threads = 1;
    std::string region;
    // The units of tarnwick_scan_units (a rate of 0: tarnwick_scan).
    double mutationRate = 0.0;
    // Read only when mutationRate is not 0. A positive value gives time columns in years, and 0
    // gives them in generations.
    double generationTime = 0.0;
};

// What one scan returned. The two texts are filled only when status is TARNWICK_OK, so after a
// failure they stay empty and only message tells more.
struct ScanResult {
    int status = TARNWICK_OK;
    std::string message;
    std::string text;
    std::string genome;
};

// Runs one scan through the C entry and returns its two output files as strings. Both files have
// fixed names and are removed before returning, so runs within a process must follow one another,
// as they do here. JSON output comes back in the same fields, but parseTsv can't read it.
ScanResult scan(const std::string &input, const ScanRun &r, int format = TARNWICK_SCAN_TSV) {
    const std::string output = temporaryPath("rows.tsv");
    const std::string genomeOutput = temporaryPath("genome.tsv");
    // The entries take their scalars and strings by address, so each constant needs a named
    // variable that lives until the call returns.
    const char *path = input.c_str();
    const char *empty = "";
    const char *region = r.region.c_str();
    const char *window = r.window.c_str();
    const char *step = r.step.c_str();
    const char *out = output.c_str();
    const char *genomeOut = genomeOutput.c_str();
    const int keepFiltered = 0;
    const int stream = 0;
    const int progress = 0;
    // The genome fit and the window count are received here only because the entry hands them
    // back. The tests read the genome's values from the file written to genomeOut.
    double genome[TARNWICK_FIT_RESULT_SIZE];
    double windows = 0.0;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    ScanResult result;
    // An exact comparison is enough, since the rate is a literal set by the caller and not a
    // computed value. Both branches pass the same input, window and output arguments. The first
    // adds the fit mode, a fixed value, the rate and the generation time.
    if (r.mutationRate != 0.0) {
        const int mode = TARNWICK_FIT_ONE_THETA;
        const double fixed = 0.0;
        tarnwick_scan_units(&path, &empty, &empty, &region, &empty, &keepFiltered, nullptr, nullptr,
                            nullptr, nullptr, &window, &step, &r.windowSites, &r.subBlocks, &mode,
                            &fixed, &r.mutationRate, &r.generationTime, &r.threads, &format, &empty,
                            &stream, &progress, &out, &genomeOut, genome, &windows, &result.status,
                            message, &messageSize);
    } else {
        tarnwick_scan(&path, &empty, &empty, &region, &empty, &keepFiltered, nullptr, nullptr,
                      nullptr, nullptr, &window, &step, &r.windowSites, &r.subBlocks, &r.threads,
                      &format, &empty, &stream, &progress, &out, &genomeOut, genome, &windows,
                      &result.status, message, &messageSize);
    }
    result.message = message;
    if (result.status == TARNWICK_OK) {
        result.text = readText(output);
        result.genome = readText(genomeOutput);
    }
    // Done after a failed scan too, in case it left a file behind. Removing a file that isn't
    // there only returns an error code, which is ignored.
    std::remove(output.c_str());
    std::remove(genomeOutput.c_str());
    return result;
}

// The five counts of a region, by the counting entry.
std::array<double, 5> countRegion(const std::string &input, const std::string &region) {
    const char *path = input.c_str();
    const char *empty = "";
    const char *regionText = region.c_str();
    const int keepFiltered = 0;
    const int mode = TARNWICK_BLOCKS_ONE;
    const int capacity = 1;
    // Room for five counts of the single block and then five totals: 5 * (capacity + 1) = 10 for a
    // capacity of 1.
    double counts[10] = {};
    double skipped[2 * TARNWICK_GENOME_SKIP_REASONS] = {};
    double extent[2] = {};
    int chromosome = 0;
    char chromosomes[256];
    const int chromosomesSize = sizeof chromosomes;
    int blockCount = 0;
    char names[256];
    const int namesSize = sizeof names;
    int invariantKnown = 0;
    int status = 0;
    char message[TARNWICK_MESSAGE_SIZE] = "";
    const int messageSize = sizeof message;
    tarnwick_count_genome(&path, &empty, &empty, &regionText, &empty, &keepFiltered, nullptr,
                          nullptr, nullptr, nullptr, &mode, &empty, &capacity, counts, skipped,
                          extent, &chromosome, chromosomes, &chromosomesSize, &blockCount, names,
                          &namesSize, &invariantKnown, &status, message, &messageSize);
    // Any status but TARNWICK_OK gives five zeros, which the caller building sub-blocks takes as a
    // block without sites and leaves out.
    std::array<double, 5> total{};
    if (status == TARNWICK_OK) {
        for (int k = 0; k < 5; ++k) {
            // The totals follow the blocks, so with a capacity of 1 they are counts[5] to
            // counts[9].
            total[static_cast<size_t>(k)] = counts[5 * capacity + k];
        }
    }
    return total;
}

// Turns the scan's start and end columns, zero-based with the end excluded, into a region that
// counts from 1 and includes its end. Start 5000 and end 10000 give "chr1:5001-10000". The cast to
// an integer keeps to_string from printing decimals.
std::string regionOf(const std::string &chromosome, double start, double end) {
    return chromosome + ":" + std::to_string(static_cast<long long>(start) + 1) + "-" +
           std::to_string(static_cast<long long>(end));
}

// Compares a scanned value with the one computed directly, to a relative tolerance. A NaN on one
// side must be a NaN on the other, and a direct value of 0 leaves no tolerance, so the scanned
// value must then be exactly 0.
void expectClose(double scanned, double direct, const std::string &what) {
    if (std::isnan(direct)) {
        EXPECT_TRUE(std::isnan(scanned)) << what << ": " << scanned;
        return;
    }
    EXPECT_NEAR(scanned, direct, 1e-12 * std::fabs(direct)) << what;
}

// Three aligned rows drawn by the coalescent simulator, as bases, with a
// sprinkling of gaps and Ns.
std::array<std::string, 3> simulatedRows(std::int64_t length, std::uint64_t seed) {
    tarnwick_test::CoalescentSimulator simulator({0.01, 0.01, 0.02, 0.02}, seed);
    // A generator apart from the simulator's, for the bases, Ns and gaps. Both follow from the
    // seed, so the same length and seed give the same rows on each run.
    std::mt19937_64 rng(seed + 1);
    static const char bases[] = "ACGT";
    std::array<std::string, 3> rows;
    for (std::int64_t i = 0; i < length; ++i) {
        const int x = static_cast<int>(rng() % 4);
        // Adds 1 to 3 modulo 4, so y always differs from x: x = 3 with a draw of 2 gives (3 + 1 +
        // 2) % 4 = 2.
        const int y = (x + 1 + static_cast<int>(rng() % 3)) % 4;
        int third = 0;
        // Finds the lowest base index that is neither x nor y. It stops at 2 at the latest: x = 0
        // and y = 1 give 2, while x = 2 and y = 3 give 0.
        while (third == x || third == y) {
            ++third;
        }
        int b[3];
        // The letters of a class name stand for the three rows in order, so kYXX puts the odd base
        // in the first row. The default covers the class with three different bases.
        switch (simulator.site()) {
            case tarnwick_test::kXXX:
                b[0] = b[1] = b[2] = x;
                break;
            case tarnwick_test::kXXY:
                b[0] = b[1] = x;
                b[2] = y;
                break;
            case tarnwick_test::kYXX:
                b[0] = y;
                b[1] = b[2] = x;
                break;
            case tarnwick_test::kXYX:
                b[0] = b[2] = x;
                b[1] = y;
                break;
            default:
                b[0] = x;
                b[1] = y;
                b[2] = third;
                break;
        }
        for (int t = 0; t < 3; ++t) {
            // Of 1000 values, 0 to 2 give an N in any row and 3 to 5 give a gap in the second and
            // third rows only. The first row thus has no gaps, and a column's index is also its
            // reference position, which the writers below rely on.
            const unsigned roll = static_cast<unsigned>(rng() % 1000);
            rows[static_cast<size_t>(t)] +=
                roll < 3 ? 'N' : (roll < 6 && t > 0 ? '-' : bases[b[t]]);
        }
    }
    return rows;
}

// The MAF source names, in the order of the rows from simulatedRows. The first is the reference.
const char *const kSpecies[3] = {"human", "chimp", "gorilla"};

// Writes the three rows as aligned FASTA records of one line each. The seed is fixed, so each call
// with the same length writes the same file. The first record is called chr1 because a region on
// this input names it as the chromosome.
std::string writeFasta(std::int64_t length) {
    const std::array<std::string, 3> rows = simulatedRows(length, 5);
    const std::string path = temporaryPath("input.fa");
    std::ofstream out(path);
    out << ">chr1\n" << rows[0] << "\n>chimp\n" << rows[1] << "\n>gorilla\n" << rows[2] << "\n";
    return path;
}

// Two chromosomes in blocks of a few kb with uncovered stretches between
// them, a block without gorilla, and columns the reference lacks.
std::string writeMaf(const std::vector<std::int64_t> &lengths) {
    const std::string path = temporaryPath("input.maf");
    std::ofstream out(path);
    out << "##maf version=1\n\n";
    std::mt19937_64 rng(9);
    for (size_t c = 0; c < lengths.size(); ++c) {
        const std::string name = "chr" + std::to_string(c + 1);
        // A seed per chromosome, so that no two chromosomes carry the same rows.
        const std::array<std::string, 3> rows = simulatedRows(lengths[c], 20 + c);
        std::int64_t sourceStart[3] = {0, 0, 0};
        int block = 0;
        // The first block starts 0 to 499 bases in, so a chromosome can begin with an uncovered
        // stretch. Here at is the block's zero-based reference position.
        for (std::int64_t at = static_cast<std::int64_t>(rng() % 500); at < lengths[c]; ++block) {
            // A block spans 2000 to 6999 reference bases, cut to what is left of the chromosome.
            const std::int64_t size = std::min<std::int64_t>(
                2000 + static_cast<std::int64_t>(rng() % 5000), lengths[c] - at);
            std::array<std::string, 3> text;
            for (int t = 0; t < 3; ++t) {
                text[static_cast<size_t>(t)] = rows[static_cast<size_t>(t)].substr(
                    static_cast<size_t>(at), static_cast<size_t>(size));
            }
            // Columns the reference lacks, in the middle of the block.
            if (block % 2 == 1) {
                // Inserted after the block was cut out of the rows, so that at and size go on
                // counting reference bases only. All three strings must grow by the same number of
                // columns to stay aligned.
                text[0].insert(static_cast<size_t>(size / 2), "---");
                text[1].insert(static_cast<size_t>(size / 2), "ACG");
                text[2].insert(static_cast<size_t>(size / 2), "ACT");
            }
            out << "a score=0\n";
            for (int t = 0; t < 3; ++t) {
                // Blocks count from 0, so this is a chromosome's fourth. Skipping the line also
                // leaves gorilla's source position where it was, as no letters of it were written.
                if (block == 3 && t == 2) {
                    continue;  // gorilla is missing from this block
                }
                const std::string &row = text[static_cast<size_t>(t)];
                // A MAF size counts the letters of the row without its gaps. N is a letter here,
                // and the bases inserted opposite a reference gap add 3 to the other two rows.
                std::int64_t letters = 0;
                for (const char ch : row) {
                    letters += ch != '-' ? 1 : 0;
                }
                // The reference starts at its true position, so the stretches between blocks stay
                // uncovered. The other two species run on from their previous block without a
                // break, whatever the reference skipped.
                const std::int64_t start = t == 0 ? at : sourceStart[t];
                // The source length is set well above the chromosome's, because the inserted bases
                // push chimp and gorilla past the number of letters in their simulated rows.
                out << "s " << kSpecies[t] << "." << name << " " << start << " " << letters << " + "
                    << lengths[c] + 100000 << " " << row << "\n";
                sourceStart[t] = start + letters;
            }
            out << "\n";
            // Skips 0 to 1499 reference bases, so neighbouring blocks may also touch.
            at += size + static_cast<std::int64_t>(rng() % 1500);
        }
    }
    return path;
}

// The coordinate windows of the cases below, in bases.
constexpr double kWindow = 5000.0;

// One way to lay out windows, with what is needed to rebuild its sub-blocks independently of the
// scan.
struct LayoutCase {
    const char *label;
    ScanRun run;
    // The windows of a scan whose rows are the sub-blocks of this one's
    // windows by sites (sub-blocks on coordinates are laid out in bases).
    double subSites;
};

// Windows by width and by sites, each with and without sub-blocks. The widths must equal kWindow,
// because the checks divide that constant to find sub-blocks and compare spans with it. For
// windows by sites, subSites is the window divided by its sub-blocks: 3500 / 5 = 700. The thread
// counts differ so that several are exercised.
std::vector<LayoutCase> layoutCases() {
    return {
        {"5 kb windows", {"5kb", "", 0.0, 0, 1, ""}, 0.0},
        {"5 kb windows every 2 kb, 5 sub-blocks", {"5kb", "2kb", 0.0, 5, 3, ""}, 0.0},
        {"3500 sites", {"", "", 3500.0, 0, 2, ""}, 0.0},
        {"3500 sites, 5 sub-blocks", {"", "", 3500.0, 5, 4, ""}, 700.0},
    };
}

// Scans the input, then recomputes each row from its own coordinates: countRegion gives the
// counts, the sub-blocks are counted one by one, and fitFlat fits them. A failed ASSERT leaves
// only this helper, so the calling test goes on with its next layout.
void expectRowsAreCountAndFit(const std::string &input, const LayoutCase &c) {
    const ScanResult result = scan(input, c.run);
    ASSERT_EQ(result.status, TARNWICK_OK) << result.message;
    const Table rows = parseTsv(result.text);
    ASSERT_GT(rows.size(), 5U);
    Table subRows;
    // Sub-blocks by sites have edges that can't be worked out from coordinates alone. A second
    // scan with windows of 700 sites finds them, as five of those in a row cover one window of
    // 3500.
    if (c.subSites > 0.0) {
        ScanRun sub;
        sub.windowSites = c.subSites;
        const ScanResult subResult = scan(input, sub);
        ASSERT_EQ(subResult.status, TARNWICK_OK) << subResult.message;
        subRows = parseTsv(subResult.text);
    }
    int fitted = 0;
    for (const auto &row : rows) {
        const std::string chrom = row.at("chrom");
        const double start = number(row, "start");
        const double end = number(row, "end");
        const std::string where = regionOf(chrom, start, end);
        const std::array<double, 5> counts = countRegion(input, where);
        static const char *const classNames[5] = {"nXXX", "nXXY", "nYXX", "nXYX", "nXYZ"};
        double sites = 0.0;
        for (int k = 0; k < 5; ++k) {
            // Counts are compared exactly. Only fitted values get a tolerance.
            EXPECT_EQ(number(row, classNames[k]), counts[static_cast<size_t>(k)])
                << where << " " << classNames[k];
            sites += counts[static_cast<size_t>(k)];
        }
        EXPECT_EQ(number(row, "sites"), sites) << where;
        // Such a row has no fit to compare, but its counts and its sum of sites have been checked
        // above.
        if (row.at("status") == "too_few_sites") {
            continue;
        }
        // The window's blocks: its sub-blocks that hold sites, else itself.
        std::vector<double> blocks;
        // blocks is flat, with five counts for each block in the order of classNames.
        if (c.run.subBlocks > 0) {
            std::vector<std::string> parts;
            if (c.subSites > 0.0) {
                for (const auto &sub : subRows) {
                    // A sub-window belongs to the window whose coordinates enclose it. The
                    // chromosome must match too, since positions start again on each one.
                    if (sub.at("chrom") == chrom && number(sub, "start") >= start &&
                        number(sub, "end") <= end) {
                        parts.push_back(regionOf(chrom, number(sub, "start"), number(sub, "end")));
                    }
                }
            } else {
                // Windows of 5000 bases in 5 sub-blocks give spans of 1000. The width comes from
                // the full window and not from this row, so a window cut to 2500 bases has parts
                // of 1000, 1000 and 500.
                const double span = kWindow / c.run.subBlocks;
                for (double from = start; from < end; from += span) {
                    parts.push_back(regionOf(chrom, from, std::min(end, from + span)));
                }
            }
            for (const std::string &part : parts) {
                const std::array<double, 5> n = countRegion(input, part);
                // A part without sites adds no block, so the jackknife runs over fewer blocks than
                // the layout asks for.
                if (n[0] + n[1] + n[2] + n[3] + n[4] > 0.0) {
                    blocks.insert(blocks.end(), n.begin(), n.end());
                }
            }
        }
        // Fewer than 10 numbers means fewer than two blocks, and a jackknife needs at least two.
        // The window then counts as a single block, which is also the path of the layouts without
        // sub-blocks.
        if (blocks.size() < 10) {
            blocks.assign(counts.begin(), counts.end());
        }
        // The window's fit leaves out the test of tau = 0, and takes its
        // jackknife and rootings without refits.
        tarnwick_test::Settings window;
        window.omit = TARNWICK_FIT_OMIT_TAU_ZERO_TEST | TARNWICK_FIT_OMIT_REFITS;
        const tarnwick_test::Fit fit = tarnwick_test::fitFlat(blocks, window);
        EXPECT_EQ(fit.status, TARNWICK_OK) << fit.message;
        const bool jackknife = blocks.size() >= 10;
        EXPECT_EQ(row.at("interval"), jackknife ? "jackknife" : "profile") << where;
        // These are the offsets of the first parameter's bounds in the fit's result. Adding the
        // parameter's index gives its own bound.
        const int lower = jackknife ? TARNWICK_FIT_JACKKNIFE_LOWER : TARNWICK_FIT_PROFILE_LOWER;
        const int upper = jackknife ? TARNWICK_FIT_JACKKNIFE_UPPER : TARNWICK_FIT_PROFILE_UPPER;
        const struct {
            const char *name;
            int param;
        } parameters[] = {{"tau", TARNWICK_PARAM_TAU},
                          {"m12", TARNWICK_PARAM_M12},
                          {"t12", TARNWICK_PARAM_T12},
                          {"theta", TARNWICK_PARAM_THETA_INNER}};
        const std::string notes = row.at("notes");
        for (const auto &p : parameters) {
            const std::string name = p.name;
            expectClose(number(row, name), fit[TARNWICK_FIT_ESTIMATE + p.param],
                        where + " " + name);
            // An interval the scan screens out is NA, with its reason.
            const bool screened = notes.find(name + " interval: ") != std::string::npos;
            // Works both ways: a lower bound that is NA must have its note, and a note must go
            // with an NA. A missing bound without a reason therefore fails here.
            EXPECT_EQ(std::isnan(number(row, name + "_lower")), screened) << where << " " << name;
            if (!screened) {
                expectClose(number(row, name + "_lower"), fit[lower + p.param],
                            where + " " + name + "_lower");
                expectClose(number(row, name + "_upper"), fit[upper + p.param],
                            where + " " + name + "_upper");
            }
        }
        expectClose(number(row, "D"), fit[TARNWICK_FIT_SYMMETRY_D], where + " D");
        expectClose(number(row, "D_p_independent"), fit[TARNWICK_FIT_SYMMETRY_P],
                    where + " D_p_independent");
        if (jackknife) {
            // D's p from its jackknife z on Student's t, whose tails are the normal's and more.
            expectClose(number(row, "D_z"), fit[TARNWICK_FIT_SYMMETRY_Z], where + " D_z");
            // The right side is the two-sided p of a normal z, for example about 0.05 at |z| =
            // 1.96. Student's t has heavier tails, so its p can't be smaller. The comparison needs
            // no degrees of freedom.
            EXPECT_GE(number(row, "D_p"),
                      std::erfc(std::fabs(fit[TARNWICK_FIT_SYMMETRY_Z]) / std::sqrt(2.0)))
                << where;
        } else {
            expectClose(number(row, "D_p"), fit[TARNWICK_FIT_SYMMETRY_P], where + " D_p");
        }
        // The three log-likelihoods lie next to each other in the result, in the order of these
        // names.
        for (int k = 0; k < 3; ++k) {
            static const char *const names[3] = {"loglik_12", "loglik_13", "loglik_23"};
            expectClose(number(row, names[k]), fit[TARNWICK_FIT_TREE_LOGLIK + k],
                        where + " " + names[k]);
        }
        ++fitted;
    }
    // Keeps the test from passing when nearly all rows were skipped as too_few_sites.
    EXPECT_GT(fitted, 3);
}

TEST(ScanEntry, RowsAreTheCountsAndTheFitOfEachWindowsRegion) {
    // 31000 bases make six full windows of 5 kb and one of 1 kb, which clears the helper's minimum
    // of more than five rows.
    const std::string fasta = writeFasta(31000);
    const std::string maf = writeMaf({26000, 19000});
    for (const std::string &input : {fasta, maf}) {
        for (const LayoutCase &c : layoutCases()) {
            SCOPED_TRACE(input + ": " + c.label);
            expectRowsAreCountAndFit(input, c);
        }
    }
}

TEST(ScanEntry, AGzipFastaScansToTheRowsOfItsPlainCopy) {
    const std::string fasta = writeFasta(31000);
    const std::string gzip = temporaryPath("input.fa.gz");
    // Needs a shell and the gzip program. The single quotes keep a temporary directory with spaces
    // in its name in one piece.
    ASSERT_EQ(std::system(("gzip -c '" + fasta + "' > '" + gzip + "'").c_str()), 0);
    for (const LayoutCase &c : layoutCases()) {
        SCOPED_TRACE(c.label);
        const ScanResult plain = scan(fasta, c.run);
        const ScanResult compressed = scan(gzip, c.run);
        ASSERT_EQ(plain.status, TARNWICK_OK) << plain.message;
        ASSERT_EQ(compressed.status, TARNWICK_OK) << compressed.message;
        // Two empty outputs would also compare equal, so the plain one must hold something.
        EXPECT_FALSE(plain.text.empty());
        EXPECT_EQ(compressed.text, plain.text);
        EXPECT_EQ(compressed.genome, plain.genome);
    }
    std::remove(gzip.c_str());
}

TEST(ScanEntry, UnitColumnsAreTheWindowsValuesTimesTheirFactor) {
    const std::string fasta = writeFasta(31000);
    // The run without units that the others are held against. Each later run copies it and changes
    // only the rate and the generation time, so rows match by index.
    ScanRun plainRun;
    plainRun.window = "10kb";
    plainRun.subBlocks = 5;
    const ScanResult plain = scan(fasta, plainRun);
    ASSERT_EQ(plain.status, TARNWICK_OK) << plain.message;
    const Table plainRows = parseTsv(plain.text);
    const Table plainGenome = parseTsv(plain.genome);
    ASSERT_FALSE(plainRows.empty());
    for (const double generation : {25.0, 0.0}) {
        SCOPED_TRACE(generation);
        ScanRun run = plainRun;
        run.mutationRate = 1.25e-8;
        run.generationTime = generation;
        const ScanResult units = scan(fasta, run);
        ASSERT_EQ(units.status, TARNWICK_OK) << units.message;
        // Times are in expected mutations per site, so dividing by the rate gives generations, and
        // the generation time turns those into years. At 1.25e-8 the factor is 8e7 generations, or
        // 2e9 years with 25 years each: a tau of 0.001 is 80000 generations or 2 million years.
        const double time = (generation > 0.0 ? generation : 1.0) / run.mutationRate;
        // From theta = 4 * N * mutation rate. At 1.25e-8 the factor is 2e7, so a theta of 0.001 is
        // a size of 20000.
        const double size = 1.0 / (4.0 * run.mutationRate);
        const std::string unit = generation > 0.0 ? "_years" : "_generations";
        const struct {
            std::string column;
            const char *of;  // the scan's own column, or "" for tau + t12
            double factor;
        } cases[] = {{"tau" + unit, "tau", time},
                     {"t12" + unit, "t12", time},
                     {"root_age" + unit, "", time},
                     {"ne", "theta", size},
                     {"ne_root", "theta_root", size}};
        // The window rows and the genome row go through the same checks, each against its own
        // table without units.
        for (const auto &[rows, own] : {std::pair{parseTsv(units.text), plainRows},
                                        std::pair{parseTsv(units.genome), plainGenome}}) {
            ASSERT_EQ(rows.size(), own.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                for (const auto &c : cases) {
                    for (const std::string end : {"", "_lower", "_upper"}) {
                        SCOPED_TRACE(c.column + end + " of row " + std::to_string(i));
                        // The root's age is the sum of two estimates and has no interval, so its
                        // _lower and _upper must be NA. For the other columns an NA in the plain
                        // table stays NaN through the product and must be NA here as well.
                        const double expected =
                            *c.of == '\0'
                                ? (end.empty()
                                       ? (number(own[i], "tau") + number(own[i], "t12")) * c.factor
                                       : std::nan(""))
                                : number(own[i], c.of + end) * c.factor;
                        const double got = number(rows[i], c.column + end);
                        if (std::isnan(expected)) {
                            EXPECT_TRUE(std::isnan(got)) << got;
                        } else {
                            // Allows only a few units in the last place, so both tables have to
                            // print their numbers with close to full double precision.
                            EXPECT_DOUBLE_EQ(got, expected);
                        }
                    }
                }
                // Every column of the scan without units is kept as it was.
                for (const auto &[name, text] : own[i]) {
                    EXPECT_EQ(rows[i].at(name), text) << name;
                }
            }
        }
    }
    // A rate of NULL is the scan as it is, to the byte.
    const ScanResult json = scan(fasta, plainRun, TARNWICK_SCAN_JSON);
    ASSERT_EQ(json.status, TARNWICK_OK) << json.message;
    // The generation time stays 0, so the keys looked for below end in generations and not in
    // years.
    ScanRun jsonRun = plainRun;
    jsonRun.mutationRate = 1e-8;
    const ScanResult jsonUnits = scan(fasta, jsonRun, TARNWICK_SCAN_JSON);
    ASSERT_EQ(jsonUnits.status, TARNWICK_OK) << jsonUnits.message;
    // The first find shows that the key is absent without a rate, which gives the finds after it
    // their meaning.
    EXPECT_EQ(json.text.find("ne_root"), std::string::npos);
    EXPECT_NE(jsonUnits.text.find("\"tau_generations_lower\": "), std::string::npos);
    EXPECT_NE(jsonUnits.text.find("\"ne_root_upper\": "), std::string::npos);
}

TEST(ScanEntry, WindowsStayOnTheirChromosomeAndTheLastOneIsShort) {
    const std::string maf = writeMaf({26000, 19000});
    for (const LayoutCase &c : layoutCases()) {
        SCOPED_TRACE(c.label);
        const Table rows = parseTsv(scan(maf, c.run).text);
        ASSERT_FALSE(rows.empty());
        for (size_t i = 0; i < rows.size(); ++i) {
            // A row is its chromosome's last when the table ends or the next row names another
            // chromosome. This relies on a chromosome's rows being next to each other.
            const bool last =
                i + 1 == rows.size() || rows[i + 1].at("chrom") != rows[i].at("chrom");
            const double span = number(rows[i], "end") - number(rows[i], "start");
            if (last) {
                EXPECT_EQ(rows[i].at("short"), "1") << i;
            }
            if (c.run.windowSites == 0.0) {
                // Overlapping windows near a chromosome's end are all cut by it.
                EXPECT_LE(span, kWindow);
                // With steps shorter than the window, more than one row can be short. On a
                // chromosome ending at 26000, windows of 5000 from 22000 and 24000 would span 4000
                // and 2000.
                EXPECT_EQ(rows[i].at("short"), span < kWindow ? "1" : "0") << i;
            } else {
                EXPECT_EQ(rows[i].at("short"), last ? "1" : "0") << i;
                // Each window but the last holds exactly the number of sites asked for, and the
                // last must hold a different number.
                EXPECT_EQ(number(rows[i], "sites") == c.run.windowSites, !last) << i;
            }
        }
        EXPECT_EQ(rows.front().at("chrom"), "chr1");
        EXPECT_EQ(rows.back().at("chrom"), "chr2");
    }
}

TEST(ScanEntry, OutputIsTheSameForOneThreadAndEight) {
    const std::string maf = writeMaf({26000, 19000});
    for (const int format : {TARNWICK_SCAN_TSV, TARNWICK_SCAN_JSON}) {
        // Windows of 5 kb every 2500 bases overlap by half, so neighbouring windows share data
        // while eight threads work on them. The step is given as a plain number of bases.
        ScanRun run{"5kb", "2500", 0.0, 4, 1, ""};
        const ScanResult one = scan(maf, run, format);
        run.threads = 8;
        const ScanResult eight = scan(maf, run, format);
        ASSERT_EQ(one.status, TARNWICK_OK) << one.message;
        // The second run's status needs no check of its own: a failure would leave its text empty,
        // and the first text is required to be long.
        EXPECT_EQ(one.text, eight.text);
        EXPECT_EQ(one.genome, eight.genome);
        EXPECT_GT(one.text.size(), 1000U);
    }
}

// MAF blocks that cross the edges of windows and sub-blocks are taken in
// pieces cut at the edges by their sums, and a FASTA locus's columns end at
// an edge; columns the reference lacks just before an edge, at a block's end
// and just after an edge go where the runs put them. The rows are those of
// the same file read through its runs (a region forces them), byte for byte.
TEST(ScanEntry, ColumnsCutAtTheEdgesGiveTheRowsOfTheirRuns) {
    const std::int64_t length = 40000;
    const std::array<std::string, 3> rows = simulatedRows(length, 31);
    const std::string path = temporaryPath("edges.maf");
    {
        // The inner scope closes the stream, so the whole file is on disk before a scan opens it.
        std::ofstream out(path);
        out << "##maf version=1\n\n";
        std::int64_t sourceStart[3] = {0, 0, 0};
        // Blocks of 7000 bases don't line up with edges every 2500, so blocks cross edges at
        // different offsets. They follow each other without uncovered stretches.
        for (std::int64_t at = 0; at < length; at += 7000) {
            const std::int64_t size = std::min<std::int64_t>(7000, length - at);
            std::array<std::string, 3> text;
            for (int t = 0; t < 3; ++t) {
                text[static_cast<size_t>(t)] = rows[static_cast<size_t>(t)].substr(
                    static_cast<size_t>(at), static_cast<size_t>(size));
            }
            // Reference gaps before and after the next edge of 2500 bases
            // (sub-blocks of a 5 kb window in two) and at the block's end.
            const std::int64_t edge = (at / 2500 + 1) * 2500;
            // Goes from right to left, so that an insertion doesn't move the places still to come.
            // For at = 7000 the cuts are 7000, 501 and 500: the block's end, one base past the
            // edge, and right at it.
            for (const std::int64_t cut : {size, edge + 1 - at, edge - at}) {
                if (cut > 0 && cut <= size) {
                    text[0].insert(static_cast<size_t>(cut), "--");
                    text[1].insert(static_cast<size_t>(cut), "AC");
                    text[2].insert(static_cast<size_t>(cut), "AT");
                }
            }
            out << "a score=0\n";
            for (int t = 0; t < 3; ++t) {
                const std::string &row = text[static_cast<size_t>(t)];
                std::int64_t letters = 0;
                for (const char ch : row) {
                    letters += ch != '-' ? 1 : 0;
                }
                out << "s " << kSpecies[t] << ".chr1 " << sourceStart[t] << " " << letters << " + "
                    << length + 100000 << " " << row << "\n";
                // Blocks adjoin in all three species. The reference has no gaps but the inserted
                // ones, so its source position stays equal to at.
                sourceStart[t] += letters;
            }
            out << "\n";
        }
    }
    // The same columns as one FASTA locus, read 1024 columns at a time:
    // pieces that reach an edge end before it.
    const std::string fasta = temporaryPath("edges.fa");
    {
        std::array<std::string, 3> text = rows;
        // From the last edge, 37500, down to 2500, again so that each insertion leaves the earlier
        // positions valid. The reference keeps its 40000 letters, so its coordinates are those of
        // the MAF file.
        for (std::int64_t edge = 40000 - 2500; edge > 0; edge -= 2500) {
            for (const std::int64_t cut : {edge + 1, edge}) {
                text[0].insert(static_cast<size_t>(cut), "--");
                text[1].insert(static_cast<size_t>(cut), "AC");
                text[2].insert(static_cast<size_t>(cut), "AT");
            }
        }
        std::ofstream out(fasta);
        out << ">chr1\n" << text[0] << "\n>chimp\n" << text[1] << "\n>gorilla\n" << text[2] << "\n";
    }
    for (const std::string &input : {path, fasta}) {
        SCOPED_TRACE(input);
        const ScanRun bySums{"5kb", "", 0.0, 2, 1, ""};
        ScanRun byRuns = bySums;
        // Reaches 10 bases past the end, so the region cuts nothing off and only changes how the
        // input is read.
        byRuns.region = "chr1:1-" + std::to_string(length + 10);
        const ScanResult a = scan(input, bySums);
        const ScanResult b = scan(input, byRuns);
        ASSERT_EQ(a.status, TARNWICK_OK) << a.message;
        ASSERT_EQ(b.status, TARNWICK_OK) << b.message;
        EXPECT_EQ(a.text, b.text);
        // 40000 bases in windows of 5000 make eight rows, so equal but truncated tables don't
        // pass.
        EXPECT_GE(parseTsv(a.text).size(), 8U);
    }
}

TEST(ScanEntry, TheBundledExampleShowsItsPlantedRegions) {
    // Windows of 20 kb in 10 sub-blocks of 2 kb each.
    ScanRun run{"20kb", "", 0.0, 10, 4, ""};
    const ScanResult result = scan(TARNWICK_SCAN_EXAMPLE, run);
    ASSERT_EQ(result.status, TARNWICK_OK) << result.message;
    std::vector<std::string> tauOutliers;
    std::vector<std::string> dOutliers;
    for (const auto &row : parseTsv(result.text)) {
        // Uses the start cell as text, so the expected names below also fix how a start is
        // printed: as plain digits.
        const std::string at = row.at("chrom") + ":" + row.at("start");
        // An NA reads as NaN, which is not below 0.05, so rows without a q value are left out.
        if (number(row, "tau_q") < 0.05) {
            tauOutliers.push_back(at);
        }
        if (number(row, "D_q") < 0.05) {
            dOutliers.push_back(at);
            // The sign gives the direction of the gene flow signal: the planted pair, taxa 2 and
            // 3, must show as a positive D.
            EXPECT_GT(number(row, "D"), 0.0);
        }
    }
    // Low tau on chr1:120-160 kb; gene flow between taxa 2 and 3 on chr2:160-200 kb, which
    // makes discordant gene trees as well.
    EXPECT_EQ(tauOutliers, (std::vector<std::string>{"chr1:120000", "chr1:140000", "chr2:160000",
                                                     "chr2:180000"}));
    // Compares whole lists in row order, so an additional outlier fails the test just as a missing
    // one does.
    EXPECT_EQ(dOutliers, (std::vector<std::string>{"chr2:160000", "chr2:180000"}));
    const Table genome = parseTsv(result.genome);
    ASSERT_EQ(genome.size(), 1U);
    EXPECT_EQ(genome[0].at("chrom"), "genome");
    EXPECT_EQ(number(genome[0], "sites"), 600000.0);
}

TEST(ScanEntry, BadOptionsAreRefusedWithTheirName) {
    // A readable file, so that a refusal can only come from the options.
    const std::string maf = writeMaf({12000});
    // Each case is wrong in one respect: no window at all, two kinds at once, a step longer than
    // the window, a single sub-block, a width that isn't a number, a fraction of a site, a
    // negative thread count, and a region that ends before it starts. The word beside it must
    // occur in the message, with the same case.
    const struct {
        ScanRun run;
        const char *named;
    } cases[] = {
        {{"", "", 0.0, 0, 1, ""}, "window"},       {{"10kb", "", 500.0, 0, 1, ""}, "window"},
        {{"10kb", "20kb", 0.0, 0, 1, ""}, "step"}, {{"10kb", "", 0.0, 1, 1, ""}, "sub-blocks"},
        {{"ten", "", 0.0, 0, 1, ""}, "--window"},  {{"", "", 2.5, 0, 1, ""}, "sites per window"},
        {{"10kb", "", 0.0, 0, -1, ""}, "threads"}, {{"10kb", "", 0.0, 0, 1, "chr1:9-2"}, "region"},
    };
    for (const auto &c : cases) {
        const ScanResult result = scan(maf, c.run);
        EXPECT_EQ(result.status, TARNWICK_STATUS_BAD_ARGUMENT) << c.named;
        EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
    }
    // The options are valid here, so the absent file alone decides the status, which must differ
    // from that of a bad argument.
    const ScanResult missing = scan(temporaryPath("absent.maf"), {"10kb", "", 0.0, 0, 1, ""});
    EXPECT_EQ(missing.status, TARNWICK_STATUS_FILE_ERROR) << missing.message;
}

}  // namespace
