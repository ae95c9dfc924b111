#include "scan/scan.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "common/report.hpp"
#include "common/spelling.hpp"
#include "common/threads.hpp"
#include "fit/result_layout.hpp"
#include "readers/whole_sites.hpp"
#include "scan/reference.hpp"
#include "scan/window_fit.hpp"
#include "scan/window_loci_fit.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace tarnwick_inference {
namespace {

// Windows handed to the workers but not yet handed on, per worker: enough
// to keep every worker busy while the reader runs ahead, few enough that
// memory does not grow with the input.
constexpr std::int64_t kWindowsInFlightPerThread = 4;

WindowRow fittedRow(WindowCounts &&window, const ScanModel &model) {
    WindowRow row;
    row.fit = model.likelihood == TARNWICK_LIKELIHOOD_LOCI ? fitWindowLoci(window, model)
                                                           : fitWindow(window, model);
    row.window = std::move(window);
    row.window.subBlocks.clear();
    row.window.subBlocks.shrink_to_fit();
    row.window.loci.clear();
    row.window.loci.shrink_to_fit();
    row.window.locusBlock.clear();
    row.window.locusBlock.shrink_to_fit();
    return row;
}

// Fits windows on worker threads and hands the rows on in the order of
// their index. Starts as many of `threads` workers as the system lets it
// (see started() and whyFewer()).
class FitPool {
public:
    FitPool(int threads, const ScanModel &model, std::function<void(WindowRow &&)> deliver)
        : model_(model), deliver_(std::move(deliver)) {
        for (int t = 0; t < threads && workers_.start([this] { work(); }); ++t) {
        }
        limit_ = kWindowsInFlightPerThread * std::max(1, workers_.started());
    }
    int started() const { return workers_.started(); }
    // Why fewer workers than asked for were started ("" when all were).
    const std::string &whyFewer() const { return workers_.why(); }
    ~FitPool() { stop(); }
    FitPool(const FitPool &) = delete;
    FitPool &operator=(const FitPool &) = delete;

    // Queues a window (waiting while too many are in flight), then hands
    // on the rows that are ready.
    void submit(WindowCounts &&window) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Ready rows go first, because handing them on is what lowers the number in flight. A
        // failure is looked for before waiting, since a failed window never becomes a row.
        for (;;) {
            handOnReady(lock);
            rethrow(lock);
            if (submitted_ - delivered_ < limit_) {
                break;
            }
            changed_.wait(lock);
        }
        queue_.push_back(std::move(window));
        ++submitted_;
        work_.notify_one();
    }

    // Waits for every window and hands on the rest.
    void finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            handOnReady(lock);
            rethrow(lock);
            if (delivered_ == submitted_) {
                break;
            }
            changed_.wait(lock);
        }
        lock.unlock();
        stop();
    }

private:
    // Throws the first worker failure on the calling thread. stop() locks the same mutex and joins
    // workers that need it, so the lock is released first.
    void rethrow(std::unique_lock<std::mutex> &lock) {
        if (failure_ != nullptr) {
            std::exception_ptr failure = failure_;
            lock.unlock();
            stop();
            std::rethrow_exception(failure);
        }
    }

    // Hands on, outside the lock, every row whose predecessors are all out.
    void handOnReady(std::unique_lock<std::mutex> &lock) {
        // delivered_ doubles as the index due next, so indexes must run from 0 without gaps. With
        // rows 0 and 2 done, only 0 goes out; 2 stays in the map until 1 is in.
        while (!done_.empty() && done_.begin()->first == delivered_) {
            WindowRow row = std::move(done_.begin()->second);
            done_.erase(done_.begin());
            lock.unlock();
            deliver_(std::move(row));
            lock.lock();
            ++delivered_;
            changed_.notify_all();
        }
    }

    void work() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty()) {
                return;
            }
            WindowCounts window = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            const std::int64_t index = window.index;
            try {
                WindowRow row = fittedRow(std::move(window), model_);
                lock.lock();
                done_.emplace(index, std::move(row));
            } catch (...) {
                lock.lock();
                if (failure_ == nullptr) {
                    failure_ = std::current_exception();
                }
            }
            changed_.notify_all();
        }
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        work_.notify_all();
        workers_.join();
    }

    const ScanModel model_;
    std::function<void(WindowRow &&)> deliver_;
    std::int64_t limit_ = 0;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable changed_;
    std::deque<WindowCounts> queue_;
    std::map<std::int64_t, WindowRow> done_;
    std::int64_t submitted_ = 0;
    std::int64_t delivered_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    // Last, so that the workers end before what they use goes.
    ThreadGroup workers_;
};

// The windows as a taker of sums, keeping the place reached for progress.
class PlaceTaker : public SumsTaker {
public:
    PlaceTaker(WindowBuilder &builder, ScanPlace &place) : builder_(builder), place_(place) {}
    bool takeSums(const LocusSums &sums) override {
        if (!builder_.takeSums(sums)) {
            return false;
        }
        place_.chromosome = sums.chromosome;
        place_.position = sums.end;
        return true;
    }
    std::int64_t edgeAfter(const std::string &chromosome, std::int64_t position) const override {
        return builder_.edgeAfter(chromosome, position);
    }
    bool takePieces(const std::vector<LocusSums> &pieces) override {
        if (!builder_.takePieces(pieces)) {
            return false;
        }
        place_.chromosome = pieces.back().chromosome;
        place_.position = pieces.back().end;
        return true;
    }

private:
    WindowBuilder &builder_;
    ScanPlace &place_;
};

}  // namespace

// The affinity mask can hold fewer processors than the machine has. Where it can't be read the
// hardware count serves, with its 0 for unknown turned into 1.
int availableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) {
            return n;
        }
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

ScanOutcome runScan(RunReader &reader, const ScanSettings &settings,
                    const std::function<void(const WindowRow &)> &onRow,
                    const ScanProgress &progress) {
    ScanOutcome outcome;
    std::vector<ExactClasses> tileSums;
    double sites = 0.0;
    std::vector<WindowRow> held;
    std::int64_t handedOn = 0;
    auto deliver = [&](WindowRow &&row) {
        ++handedOn;
        if (settings.stream) {
            onRow(row);
        } else {
            held.push_back(std::move(row));
        }
    };
    // One thread fits in the reader's thread; more fit beside it.
    std::unique_ptr<FitPool> pool;
    if (settings.threads > 1) {
        pool = std::make_unique<FitPool>(settings.threads, settings.model, deliver);
        if (pool->started() < settings.threads) {
            outcome.notice = namedWith(Argument::Threads, std::to_string(settings.threads), false) +
                             ": only " + std::to_string(std::max(1, pool->started())) +
                             " fitting thread(s) could be started (" + pool->whyFewer() +
                             "); the scan ran on them, with the same rows";
        }
        if (pool->started() == 0) {
            pool.reset();
        }
    }
    WindowBuilder builder(settings.layout, [&](WindowCounts &&window) {
        tileSums.push_back(window.tileSums);
        for (const double n : window.tile) {
            sites += n;
        }
        ++outcome.windows;
        if (pool) {
            pool->submit(std::move(window));
        } else {
            deliver(fittedRow(std::move(window), settings.model));
        }
    });
    RunBatch batch;
    ScanPlace place;
    auto report = [&] {
        place.read = reader.bytesRead();
        place.total = reader.bytesTotal();
        place.windows = handedOn;
        progress(place);
    };
    // Loci within one tile come by their sums where the reader can total
    // them, the others as runs.
    PlaceTaker taker(builder, place);
    for (ReadStep step = reader.nextOrSums(batch, taker); step != ReadStep::End;
         step = reader.nextOrSums(batch, taker)) {
        pollInterrupt();
        if (step == ReadStep::Runs) {
            builder.add(batch);
            if (!batch.runs.empty()) {
                place.chromosome = batch.chromosome;
                place.position = batch.runs.back().end;
            }
        }
        if (progress) {
            report();
        }
    }
    builder.finish();
    if (pool) {
        pool->finish();
    }
    // The tiles on one grid, so that the genome's counts add up to its
    // whole number of sites; the genome's counts its exact sums on it.
    const double grid = siteGrid(std::nearbyint(sites));
    const auto whole = [grid](const ExactClasses &sums) {
        ClassCounts counts = sums.onGrid(grid);
        keepSitesWhole(counts, grid);
        return counts;
    };
    std::vector<double> tiles;
    ExactClasses genome;
    for (const ExactClasses &tile : tileSums) {
        const ClassCounts counts = whole(tile);
        tiles.insert(tiles.end(), counts.begin(), counts.end());
        genome.add(tile);
    }
    outcome.counts = whole(genome);
    for (const double n : outcome.counts) {
        outcome.sites += n;
    }
    // By loci, the genome-wide fit is that of all its loci, whole.
    outcome.genome = settings.model.likelihood == TARNWICK_LIKELIHOOD_LOCI
                         ? genomeLociFit(builder.genomeLoci(), settings.model, settings.threads)
                         : genomeFit(tiles, settings.model);
    if (!settings.stream) {
        const double genomeTau =
            unpackFit(outcome.genome.data()).parameters[TARNWICK_PARAM_TAU].estimate;
        for (WindowRow &row : held) {
            setGenomeContrast(row, genomeTau);
        }
        outcome.null = setEmpiricalNull(held);
        setFalseDiscovery(held);
        for (const WindowRow &row : held) {
            onRow(row);
        }
    }
    if (progress) {
        report();
    }
    return outcome;
}

}  // namespace tarnwick_inference
