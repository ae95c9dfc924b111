// The genome scan: windows read from a stream of runs, fitted on worker
// threads while the input is still being read, and handed on in genome
// order; then the genome-wide fit and each window's place against it.
//
// Streaming and genome-wide context: a window's z against the genome-wide
// tau and the q values across windows need every window, so they cannot
// be known while the input is read. The scan therefore keeps, per window,
// only its row (a few hundred bytes: counts, estimates, intervals) and its
// tile's five counts, never the sites; the data of at most a few windows
// per thread are held at a time. Without streaming the rows are handed on
// at the end with their context; streamed, each row is handed on as soon
// as it and every window before it are fitted, with the context NaN.
#ifndef TARNWICK_INFERENCE_SCAN_SCAN_HPP
#define TARNWICK_INFERENCE_SCAN_SCAN_HPP

#include <cstdint>
#include <functional>
#include <string>

#include "readers/site_runs.hpp"
#include "scan/context.hpp"
#include "scan/table.hpp"
#include "scan/windows.hpp"

namespace tarnwick_inference {

// With model.likelihood TARNWICK_LIKELIHOOD_LOCI, layout.loci says which
// loci the windows keep (not LociUnit::None).
struct ScanSettings {
    WindowLayout layout;
    ScanModel model;
    int threads = 1;
    bool stream = false;
};

struct ScanOutcome {
    FitResult genome;
    ClassCounts counts{};
    double sites = 0.0;
    std::int64_t windows = 0;
    EmpiricalNull null;  // the windows' empirical null (see setEmpiricalNull)
    // "" or a warning for the caller to show: fewer fitting threads than
    // asked for could be started.
    std::string notice;
};

// Progress of a scan: bytes of the input read (of all; 0 when unknown),
// the place reached on the reference (for readers that count no bytes)
// and windows fitted.
struct ScanPlace {
    std::uint64_t read = 0;
    std::uint64_t total = 0;
    std::string chromosome;
    std::int64_t position = 0;
    std::int64_t windows = 0;
};
using ScanProgress = std::function<void(const ScanPlace &place)>;

// Scans `reader`, calling `onRow` for every window in genome order (the
// same rows for every number of threads) and `progress` (if set) as the
// input is read. A failure of the reader is thrown once the workers have
// stopped.
ScanOutcome runScan(RunReader &reader, const ScanSettings &settings,
                    const std::function<void(const WindowRow &)> &onRow,
                    const ScanProgress &progress = nullptr);

// The number of processors this process may run on (its affinity mask
// where the system has one), at least 1.
int availableProcessors();

}  // namespace tarnwick_inference

#endif
