// The scan entry: options read and checked, the input opened by the reader
// layer, the rows written to a file (or the process's standard output) as
// TSV, JSON lines or bedGraph.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/output_paths.hpp"
#include "common/report.hpp"
#include "fit/units.hpp"
#include "readers/alignment_reader.hpp"
#include "readers/coordinates.hpp"
#include "readers/site_runs.hpp"
#include "scan/progress.hpp"
#include "scan/scan.hpp"
#include "scan/table.hpp"
#include "scan/window_fit.hpp"
#include "scan/window_loci_fit.hpp"
#include "tarnwick_inference.h"

#if defined(_WIN32)
#include <io.h>
// The Windows C runtime has these two POSIX calls under names with a leading underscore; the
// macros let streamOn be written once.
#define tw_dup _dup
#define tw_fdopen _fdopen
#else
#include <unistd.h>
#define tw_dup dup
#define tw_fdopen fdopen
#endif

namespace tarnwick_inference {
namespace {

// Enough sub-blocks for any jackknife; more would leave most of them empty.
constexpr int kMostSubBlocks = 10000;
// The value of *subBlocks that asks for the default.
constexpr int kDefaultSubBlocks = -1;
// The refusal of a bad thread count spells this limit out as text, and the one for sites per
// window does so with the limit below: change number and message together.
constexpr int kMostThreads = 1024;
constexpr double kMostWindowSites = 1e15;

// Hosts pass strings by pointer to pointer. Null at either level becomes the empty string, so
// callers have one test, empty(), for an argument that was not given.
std::string text(const char *const *value) {
    return value == nullptr || *value == nullptr ? std::string() : std::string(*value);
}

// An empty list passes through as no names, without an error. Anything else must come out as
// exactly three names, none empty and no two alike.
std::vector<std::string> taxaList(const std::string &list) {
    std::vector<std::string> names;
    if (list.empty()) {
        return names;
    }
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        // The last name has no comma after it, and a length of npos makes substr take the rest.
        // "A,B,C" gives three names; "A,B," gives A, B and an empty third, which the check below
        // refuses.
        names.push_back(
            trimmed(list.substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (names.size() != 3 || names[0].empty() || names[1].empty() || names[2].empty() ||
        names[0] == names[1] || names[0] == names[2] || names[1] == names[2]) {
        throw badArgument("taxa must be three distinct names A,B,C, not '" + list + "'");
    }
    return names;
}

// A stream of its own on a standard descriptor (1 or 2): the module's
// silenced output during the fits cannot swallow what goes through it, and
// the C runtime's stdout and stderr are never touched.
std::FILE *streamOn(int descriptor) {
    // The stream gets a duplicate of the descriptor because fclose closes the descriptor beneath
    // it: closing this stream leaves the process's own 1 or 2 open.
    const int copy = tw_dup(descriptor);
    return copy >= 0 ? tw_fdopen(copy, "w") : nullptr;
}

// A file the rows go to, every write checked: "-" is the process's
// standard output.
class OutputFile {
public:
    // Mode "w" empties an existing file at once, so any check of the path against the inputs has
    // to come before an OutputFile is built.
    explicit OutputFile(const std::string &path) : path_(path) {
        if (path == "-") {
            file_ = streamOn(1);
        } else {
            file_ = std::fopen(path.c_str(), "w");
        }
        if (file_ == nullptr) {
            throw Failure(TARNWICK_STATUS_FILE_ERROR,
                          "cannot write '" + path_ + "': " + std::strerror(errno));
        }
    }
    // Reached with an open file only when an exception cut the work short before close(). A
    // failure of fclose is dropped here, since a destructor must not throw.
    ~OutputFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // The object owns its stream; a copy would lead to a second fclose of the same one.
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const std::string &text) {
        // A full count means only that the C library took the bytes, perhaps into its buffer. A
        // full disk may therefore show up first in flush() or close(), which check as well.
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
            fail();
        }
    }
    // Rows streamed to a terminal or a pipe are seen at once.
    void flush() {
        if (std::fflush(file_) != 0) {
            fail();
        }
    }
    // Must end every successful use, as it is the one place where an error in writing the last
    // buffered bytes is reported. No write or flush may follow it, for file_ is null from then on.
    void close() {
        std::FILE *file = file_;
        // Cleared before fclose: the stream is gone even when fclose fails, and the destructor,
        // which runs after fail() throws, must not close it again.
        file_ = nullptr;
        if (std::fclose(file) != 0) {
            fail();
        }
    }

private:
    [[noreturn]] void fail() {
        throw Failure(TARNWICK_STATUS_FILE_ERROR,
                      "cannot write '" + path_ + "': " + std::strerror(errno));
    }
    std::string path_;
    std::FILE *file_ = nullptr;
};

// Turns the window arguments into a layout, with windows either of a length in bases or of a
// number of sites. The locus fields are not set here but in setLoci, which needs the open reader.
// defaultSubBlocks is used only when subBlocks asks for the default.
WindowLayout layoutOf(const Interval &region, const std::string &window, const std::string &step,
                      double windowSites, int subBlocks, int defaultSubBlocks) {
    WindowLayout layout;
    // Without a region the chromosome is empty, and origin and limit keep the layout's own
    // defaults.
    if (!region.chromosome.empty()) {
        layout.originChromosome = region.chromosome;
        layout.origin = region.start;
        layout.limit = region.end;
    }
    const bool bySites = windowSites != 0.0;
    // True when both or neither are given. 500 sites with a length compares true with true, 0
    // sites without a length false with false; both are refused.
    if (bySites == !window.empty()) {
        throw badArgument("give either a window length or a number of sites per window");
    }
    if (bySites) {
        // Written as a negated range so that NaN, which fails every comparison, is refused too. Up
        // to 1e15 a double holds every whole number exactly, so the floor test is reliable and the
        // cast to 64 bits below loses nothing.
        if (!(windowSites >= 1.0 && windowSites <= kMostWindowSites) ||
            std::floor(windowSites) != windowSites) {
            throw badArgument("sites per window must be a whole number from 1 to 1e15, not " +
                              numberText(windowSites));
        }
        if (!step.empty()) {
            throw badArgument("windows of a number of sites follow each other; they take no step");
        }
        layout.sites = static_cast<std::int64_t>(windowSites);
    } else {
        layout.width = parseLength(window, Argument::Window);
        // Without a step the windows lie end to end; a smaller step makes them overlap.
        layout.step = step.empty() ? layout.width : parseLength(step, Argument::Step);
        if (layout.step > layout.width) {
            throw badArgument("the step (" + std::to_string(layout.step) +
                              ") must not exceed the window (" + std::to_string(layout.width) +
                              "): every position belongs to a window");
        }
    }
    // The most sub-blocks a window can be cut into, one per site or per base, depending on the
    // kind of window.
    const std::int64_t units = bySites ? layout.sites : layout.width;
    if (subBlocks == kDefaultSubBlocks) {
        // The default holds for linked sites; a window too short for it
        // takes one sub-block per unit, and one of a single unit none.
        const std::int64_t n = std::min<std::int64_t>(defaultSubBlocks, units);
        // With a default of 20, say, a window of 8 sites would get 8 sub-blocks. A window of a
        // single unit gives n = 1, which becomes 0, as one sub-block is no division at all.
        layout.subBlocks = n >= 2 ? static_cast<int>(n) : 0;
        return layout;
    }
    // An explicit number is never adjusted, unlike the default: 60 sub-blocks for a window of 50
    // sites is an error, not 50. 1 is refused as well; 0 is the way to ask for none.
    if (subBlocks != 0 && (subBlocks < 2 || subBlocks > kMostSubBlocks || subBlocks > units)) {
        throw badArgument("sub-blocks must be -1 (the default), 0 (none) or from 2 to " +
                          std::to_string(std::min<std::int64_t>(kMostSubBlocks, units)) +
                          " (at most one per " + (bySites ? "site" : "base") +
                          " of a window), not " + std::to_string(subBlocks));
    }
    layout.subBlocks = subBlocks;
    return layout;
}

// The model of every window, checked once before any is read: the fit's own
// check of the mode and the fixed value, on counts any mode can fit.
ScanModel modelOf(int mode, double fixedValue) {
    const ScanModel model{mode, fixedValue};
    // One block of five class counts, all above zero. It serves only to get the arguments checked,
    // and the numbers fitted to it are thrown away.
    const std::vector<double> probe = {1000.0, 50.0, 30.0, 25.0, 5.0};
    double result[TARNWICK_FIT_RESULT_SIZE];
    // Only a bad argument matters here; any other status of the probe is ignored, since it would
    // concern these counts and not the windows to come.
    if (callFit(probe, model, result) == TARNWICK_STATUS_BAD_ARGUMENT) {
        int status = TARNWICK_OK;
        char message[TARNWICK_MESSAGE_SIZE] = "";
        const int messageSize = sizeof message;
        const int count = 1;
        const int bootstrap = 0;
        const double seed = 0.0;
        const double level = kScanLevel;
        const int trace = 0;
        // callFit hands back a status without its text. The same probe goes through the C entry
        // again, with no bootstrap and the scan's level, just to obtain the message for the
        // exception.
        tarnwick_fit(&count, probe.data(), &model.mode, &model.fixedValue, &bootstrap, &seed,
                     &level, &trace, result, &status, message, &messageSize);
        throw badArgument(message);
    }
    return model;
}

// The loci of a scan by the full likelihood of loci, as the fit of loci
// forms them: segments of `length` bases of the reference where it is
// given, else the input's own loci where it has them, else segments of
// TARNWICK_DEFAULT_LOCUS_LENGTH.
void setLoci(WindowLayout &layout, const std::string &length, const RunReader &reader) {
    // A length given by the caller wins over loci the input brings along; those are used only when
    // no length was asked for.
    if (length.empty() && reader.hasLoci()) {
        layout.loci = LociUnit::Input;
        return;
    }
    layout.loci = LociUnit::Bases;
    layout.locusLength =
        parseLength(length.empty() ? TARNWICK_DEFAULT_LOCUS_LENGTH : length, Argument::LocusLength);
}

// The scan of an input: the body of the scan entries, which differ in the
// arguments they take.
void scanInput(const char *const *path, const char *const *taxa, const char *const *samples,
               const char *const *region, const char *const *callable, const int *keepFiltered,
               const int *minDepth, const int *minGq, const char *const *mask,
               const int *readingFlags, const char *const *window, const char *const *step,
               const double *windowSites, const int *subBlocks, const int *mode,
               const double *fixedValue, const int *likelihood, const char *const *locusLength,
               const double *mutationRate, const double *generationTime, const int *threads,
               const int *format, const char *const *field, const int *stream, const int *progress,
               const char *const *output, const char *const *genomeOutput, double *genome,
               double *windowCount, int *status, char *message, const int *messageSize);

}  // namespace
}  // namespace tarnwick_inference

using namespace tarnwick_inference;

// The entries form a chain in which each fills in what its own signature lacks: this one fixes the
// mode and a fixed value of 0, the next passes no units, the third no likelihood, and scanInput
// does the work. A new option is best added at the end of the chain, so that the older signatures
// stay as callers know them.
extern "C" TARNWICK_INFERENCE_API void tarnwick_scan(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *threads, const int *format, const char *const *field,
    const int *stream, const int *progress, const char *const *output,
    const char *const *genomeOutput, double *genome, double *windowCount, int *status,
    char *message, const int *messageSize) {
    const int mode = TARNWICK_FIT_ONE_THETA;
    const double fixedValue = 0.0;
    tarnwick_scan_model(path, taxa, samples, region, callable, keepFiltered, minDepth, minGq, mask,
                        readingFlags, window, step, windowSites, subBlocks, &mode, &fixedValue,
                        threads, format, field, stream, progress, output, genomeOutput, genome,
                        windowCount, status, message, messageSize);
}

// The two nulls stand for the mutation rate and the generation time. Without a rate scanInput
// makes no unit factors.
extern "C" TARNWICK_INFERENCE_API void tarnwick_scan_model(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const int *threads,
    const int *format, const char *const *field, const int *stream, const int *progress,
    const char *const *output, const char *const *genomeOutput, double *genome, double *windowCount,
    int *status, char *message, const int *messageSize) {
    tarnwick_scan_units(path, taxa, samples, region, callable, keepFiltered, minDepth, minGq, mask,
                        readingFlags, window, step, windowSites, subBlocks, mode, fixedValue,
                        nullptr, nullptr, threads, format, field, stream, progress, output,
                        genomeOutput, genome, windowCount, status, message, messageSize);
}

// The two nulls stand for the likelihood and the locus length, which scanInput reads as the
// likelihood of sites and no length. A rate of 0 is passed on as a rate here; only
// tarnwick_scan_likelihood takes it for none.
extern "C" TARNWICK_INFERENCE_API void tarnwick_scan_units(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const double *mutationRate,
    const double *generationTime, const int *threads, const int *format, const char *const *field,
    const int *stream, const int *progress, const char *const *output,
    const char *const *genomeOutput, double *genome, double *windowCount, int *status,
    char *message, const int *messageSize) {
    scanInput(path, taxa, samples, region, callable, keepFiltered, minDepth, minGq, mask,
              readingFlags, window, step, windowSites, subBlocks, mode, fixedValue, nullptr,
              nullptr, mutationRate, generationTime, threads, format, field, stream, progress,
              output, genomeOutput, genome, windowCount, status, message, messageSize);
}

// Goes straight to scanInput, as it takes every argument the body knows. Its likelihood is passed
// on as a pointer, so null still means sites.
extern "C" TARNWICK_INFERENCE_API void tarnwick_scan_likelihood(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const char *const *window, const char *const *step, const double *windowSites,
    const int *subBlocks, const int *mode, const double *fixedValue, const int *likelihood,
    const char *const *locusLength, const double *mutationRate, const double *generationTime,
    const int *threads, const int *format, const char *const *field, const int *stream,
    const int *progress, const char *const *output, const char *const *genomeOutput, double *genome,
    double *windowCount, int *status, char *message, const int *messageSize) {
    // A rate of 0 is no rate: hosts that cannot pass NULL pass 0.
    scanInput(path, taxa, samples, region, callable, keepFiltered, minDepth, minGq, mask,
              readingFlags, window, step, windowSites, subBlocks, mode, fixedValue, likelihood,
              locusLength, mutationRate != nullptr && *mutationRate == 0.0 ? nullptr : mutationRate,
              generationTime, threads, format, field, stream, progress, output, genomeOutput,
              genome, windowCount, status, message, messageSize);
}

namespace tarnwick_inference {
namespace {

// Works in a fixed order: check all arguments, compare outputs with inputs, open the outputs, open
// the reader, scan, then write the footer, the genome table and the caller's numbers. The checks
// come first because opening an output empties it. Rows leave through the callback given to
// runScan, and the results that need the whole scan come from the outcome it returns.
void scanInput(const char *const *path, const char *const *taxa, const char *const *samples,
               const char *const *region, const char *const *callable, const int *keepFiltered,
               const int *minDepth, const int *minGq, const char *const *mask,
               const int *readingFlags, const char *const *window, const char *const *step,
               const double *windowSites, const int *subBlocks, const int *mode,
               const double *fixedValue, const int *likelihood, const char *const *locusLength,
               const double *mutationRate, const double *generationTime, const int *threads,
               const int *format, const char *const *field, const int *stream, const int *progress,
               const char *const *output, const char *const *genomeOutput, double *genome,
               double *windowCount, int *status, char *message, const int *messageSize) {
    Report report(status, message, messageSize);
    // Everything that can throw belongs inside this call: the checks below signal errors by
    // exception, and report holds the caller's status and message.
    report.run([&] {
        if (mode == nullptr || fixedValue == nullptr) {
            throw badArgument("scan needs mode and fixedValue");
        }
        // These pointers are read below without a further test. The other arguments may be null,
        // and each is tested, or goes through text(), where it is used.
        if (path == nullptr || *path == nullptr || output == nullptr || *output == nullptr ||
            windowSites == nullptr || threads == nullptr || format == nullptr ||
            stream == nullptr || progress == nullptr) {
            throw badArgument(
                "scan needs path, output, windowSites, threads, format, stream and progress");
        }
        ReaderOptions options;
        options.path = *path;
        options.taxa = taxaList(text(taxa));
        options.samples = text(samples);
        options.region = text(region);
        options.callable = text(callable);
        options.keepFiltered = keepFiltered != nullptr && *keepFiltered != 0;
        setReadingFilters(options, minDepth, minGq, mask, readingFlags);
        const Interval interval = options.region.empty() ? Interval{} : parseRegion(options.region);
        ScanSettings settings;
        // Settled before the layout, because the default number of sub-blocks differs between the
        // two likelihoods.
        const int fitted = likelihood == nullptr ? TARNWICK_LIKELIHOOD_SITES : *likelihood;
        settings.layout =
            layoutOf(interval, text(window), text(step), *windowSites,
                     subBlocks == nullptr ? kDefaultSubBlocks : *subBlocks,
                     fitted == TARNWICK_LIKELIHOOD_LOCI ? TARNWICK_SCAN_LOCI_SUB_BLOCKS
                                                        : TARNWICK_SCAN_SUB_BLOCKS);
        if (*threads < 0 || *threads > kMostThreads) {
            throw badArgument(
                "threads must be 0 (every processor this process may use) or from 1 "
                "to 1024, not " +
                std::to_string(*threads));
        }
        // From here on the count is a real number of threads; 0 is replaced by the processors
        // available.
        settings.threads = *threads == 0 ? availableProcessors() : *threads;
        const std::string lociLength = text(locusLength);
        if (fitted == TARNWICK_LIKELIHOOD_LOCI) {
            // The model of loci has a check of its own. The probe in modelOf goes through the fit
            // of site counts, so it serves only the other branch.
            settings.model = {*mode, *fixedValue, TARNWICK_LIKELIHOOD_LOCI};
            checkLociModel(settings.model);
        } else if (fitted == TARNWICK_LIKELIHOOD_SITES) {
            // Refused and not ignored, so that nobody takes a scan of sites for one whose loci had
            // the length they gave.
            if (!lociLength.empty()) {
                throw badArgument(
                    "a locus length applies with the full likelihood of loci only "
                    "(TARNWICK_LIKELIHOOD_LOCI)");
            }
            settings.model = modelOf(*mode, *fixedValue);
        } else {
            throw badArgument("likelihood must be 0 (sites) or 1 (loci), not " +
                              std::to_string(fitted));
        }
        settings.stream = *stream != 0;
        // The range is checked on the plain int, before the cast to the enumeration. Tsv and Bed
        // are the two ends of it: a format added after Bed needs this bound and the message
        // changed.
        if (*format < static_cast<int>(ScanFormat::Tsv) ||
            *format > static_cast<int>(ScanFormat::Bed)) {
            throw badArgument(
                "format must be 0 (TSV), 1 (JSON lines), 2 (bedGraph) or 3 (BED of the "
                "outliers), not " +
                std::to_string(*format));
        }
        const ScanFormat scanFormat = static_cast<ScanFormat>(*format);
        if (scanFormat == ScanFormat::Bed && settings.stream) {
            throw badArgument(
                "a BED of the outlier windows needs every window's q, known only once the "
                "input is read: it cannot be streamed");
        }
        const std::string fieldName = text(field).empty() ? "tau" : text(field);
        ScanTable table(scanFormat, fieldName, settings.layout.width, settings.layout.step);
        std::optional<UnitFactors> units;
        if (mutationRate != nullptr) {
            // Worked out before any output is opened, so a rate refused here leaves existing files
            // as they were. The factors are also kept in units for the genome table further down.
            units = unitFactors(*mutationRate, generationTime == nullptr ? 0.0 : *generationTime);
            table.setUnits(*units);
        }

        // Outputs are checked against the inputs and opened before anything
        // is read: a scan never replaces what it reads, and an output that
        // cannot be written fails at once.
        const std::string genomePath = text(genomeOutput);
        // The input's index files are in the list too, since writing over one of them would
        // destroy part of what the reader needs.
        std::vector<NamedPath> inputs = inputWithIndexes(options.path);
        inputs.push_back({options.samples, named(Argument::Samples)});
        inputs.push_back({options.callable, named(Argument::Callable)});
        const NamedPath rowsOutput{*output, "the output"};
        const NamedPath genomeTable{genomePath, "--genome"};
        refuseOutputOverInput(rowsOutput, inputs);
#if !defined(_WIN32)
        // "-" is no path that could be compared, yet the shell may have redirected standard output
        // onto one of the inputs. /dev/stdout names whatever descriptor 1 leads to; Windows has no
        // such path.
        if (*output == std::string("-")) {
            refuseOutputOverInput({"/dev/stdout", "the standard output", false}, inputs);
        }
#endif
        refuseOutputOverInput(genomeTable, inputs);
        // Both outputs on one file would be two streams writing over each other's text.
        refuseOutputOverInput(genomeTable, {rowsOutput});
        OutputFile out(*output);
        std::unique_ptr<OutputFile> genomeFile;
        if (!genomePath.empty()) {
            genomeFile = std::make_unique<OutputFile>(genomePath);
        }

        // The outputs exist by now, so an input that cannot be opened leaves them behind empty.
        std::unique_ptr<RunReader> reader = openRuns(options);
        if (fitted == TARNWICK_LIKELIHOOD_LOCI) {
            // The layout is complete only after this: whether the input has loci of its own is
            // known once the reader is open, and runScan needs the answer.
            setLoci(settings.layout, lociLength, *reader);
        }
        // An all-sites VCF or a gVCF says so by its reference records, read
        // with the first window: no row goes out before the reader knows.
        const auto refuseVariantsOnly = [&] {
            if (!reader->invariantSitesKnown()) {
                throw badData("'" + options.path +
                              "' lists variable sites only (no record without ALT, <*> or "
                              "<NON_REF> before the first window's end), so the windows' "
                              "invariant sites (nXXX) are unknown and no window can be fitted; "
                              "give the callable regions (" +
                              named(Argument::Callable) + ")");
            }
        };
        // The header goes out with the first row (or at the end), so that
        // input refused before any window (a region it lacks, say) leaves
        // the output empty.
        bool headed = false;
        auto head = [&] {
            if (!headed) {
                out.write(table.header());
                headed = true;
            }
        };
        std::unique_ptr<ProgressLine> line;
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> terminal(nullptr, std::fclose);
        ScanProgress onProgress;
        if (*progress != 0) {
            // streamOn gives null when the descriptor cannot be duplicated, for instance when
            // standard error is closed. The scan then runs without a progress line, as that is no
            // reason to fail.
            terminal.reset(streamOn(2));
        }
        if (terminal != nullptr) {
            line = std::make_unique<ProgressLine>(terminal.get());
            // Holds line by reference, which is sound because line outlives the call of runScan.
            onProgress = [&line](const ScanPlace &place) { line->update(place); };
        }
        const ScanOutcome outcome = runScan(
            *reader, settings,
            [&](const WindowRow &row) {
                // Has to stay ahead of head(): when it throws on the first row, not even the
                // header has been written.
                refuseVariantsOnly();
                head();
                out.write(table.row(row));
                // A flush per row is paid only by streamed scans, whose rows are wanted as they
                // come; otherwise the C library's buffer collects them.
                if (settings.stream) {
                    out.flush();
                }
            },
            onProgress);
        if (line) {
            line->finish();
        }
        // Asked again for a scan that produced no row, where the callback never ran. The same
        // holds for head() below, which does nothing if the header is already out.
        refuseVariantsOnly();
        head();
        out.write(table.footer(outcome.genome, outcome.counts, outcome.sites));
        // Closed explicitly so that a failed last write becomes an error of the scan; left to the
        // destructor it would pass unnoticed.
        out.close();
        if (genomeFile) {
            // The genome table is TSV whatever the format of the rows, so it needs a table of its
            // own, with the same units where a rate was given.
            ScanTable tsv(ScanFormat::Tsv, "");
            if (units) {
                tsv.setUnits(*units);
            }
            genomeFile->write(tsv.header());
            genomeFile->write(tsv.genomeRow(outcome.genome, outcome.counts, outcome.sites));
            genomeFile->close();
        }
        // Filled only after the files are written and closed, so a scan that fails on the way
        // leaves the caller's numbers alone. The array must have room for every value of the
        // genome fit.
        if (genome != nullptr) {
            std::copy(outcome.genome.begin(), outcome.genome.end(), genome);
        }
        if (windowCount != nullptr) {
            *windowCount = static_cast<double>(outcome.windows);
        }
        // Warnings of the reader (a region read through, records left out)
        // and of the threads.
        const std::string read = reader->notice();
        // The separator appears only between two notices: "a" and "b" give "a; b", while one alone
        // is copied as it is.
        copyText(read + (read.empty() || outcome.notice.empty() ? "" : "; ") + outcome.notice,
                 message, messageSize);
    });
}

}  // namespace
}  // namespace tarnwick_inference

// Can be called twice: first with a null textSize to learn the length, then with a buffer of that
// size.
extern "C" TARNWICK_INFERENCE_API void tarnwick_scan_columns(char *text, const int *textSize,
                                                             int *textLength) {
    const std::string kinds = tarnwick_inference::scanColumnKinds();
    if (textLength != nullptr) {
        *textLength = static_cast<int>(kinds.size() + 1);
    }
    // The length reported counts the closing zero. For 12 characters textLength is 13, and a
    // buffer of 13 passes this test while one of 12 does not. Text is never cut short: a buffer
    // too small is left untouched, and the caller can tell by comparing the two sizes.
    if (textSize != nullptr && static_cast<size_t>(*textSize) > kinds.size()) {
        tarnwick_inference::copyText(kinds, text, textSize);
    }
}
