/*
 * Cuts the runs of another reader at the edges of two optional interval lists, one of positions to
 * keep and one of positions to drop, and marks what falls outside the first or inside the second
 * as NotCallable. Each call of next() fetches a batch from the inner reader, looks up the lists
 * for its chromosome and rebuilds the runs through split(), which steps from edge to edge with
 * edgeAfter(). The chromosomes met on the way gather in seen_, so notice() can judge the files
 * only once batches have been read.
 */
#include "readers/masked_runs.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "readers/callable_regions.hpp"

namespace tarnwick_inference {
namespace {

class MaskedRuns : public RunReader {
public:
    MaskedRuns(std::unique_ptr<RunReader> inner, const std::string &callable,
               const std::string &mask)
        : inner_(std::move(inner)) {
        if (!callable.empty()) {
            callable_ = readCallableRegions(callable);
            hasCallable_ = true;
        }
        if (!mask.empty()) {
            mask_ = readCallableRegions(mask);
            hasMask_ = true;
        }
    }

    bool next(RunBatch &batch) override {
        if (!inner_->next(batch)) {
            return false;
        }
        // Recorded before the early return below, so that notice() also knows the chromosomes of
        // batches passed on uncut.
        seen_.insert(batch.chromosome);
        const std::vector<CallableSpan> *keep =
            hasCallable_ ? &callable_.of(batch.chromosome) : nullptr;
        const std::vector<CallableSpan> *drop = hasMask_ ? &mask_.of(batch.chromosome) : nullptr;
        // An empty list means opposite things for the two files: a callable list without spans
        // leaves every position out, so the runs must still be split, while an empty mask drops
        // nothing.
        if (!hasCallable_ && (drop == nullptr || drop->empty())) {
            return true;
        }
        out_.clear();
        for (const SiteRun &run : batch.runs) {
            // A run of no width holds columns without a position; the loop in split() would not
            // turn once for it and its columns would be lost.
            if (run.start == run.end) {
                out_.push_back(run);
                continue;
            }
            split(run, keep, drop);
        }
        batch.runs.swap(out_);
        return true;
    }

    std::array<std::string, 3> names() const override { return inner_->names(); }
    std::uint64_t bytesRead() const override { return inner_->bytesRead(); }
    std::uint64_t bytesTotal() const override { return inner_->bytesTotal(); }
    bool invariantSitesKnown() const override { return inner_->invariantSitesKnown(); }
    bool isAlignment() const override { return inner_->isAlignment(); }
    bool hasLoci() const override { return inner_->hasLoci(); }
    std::string notice() const override {
        std::string text = inner_->notice();
        for (const CallableRegions *regions : {&callable_, &mask_}) {
            if (regions->chromosomes.empty() || seen_.empty()) {
                continue;
            }
            const bool any =
                std::any_of(regions->chromosomes.begin(), regions->chromosomes.end(),
                            [&](const std::string &name) { return seen_.count(name) != 0; });
            if (!any) {
                text += (text.empty() ? "" : "; ") + std::string("'") + regions->path +
                        "' names no chromosome of the input (such as '" + *seen_.begin() +
                        "'): it " + (regions == &mask_ ? "masks" : "keeps") +
                        " nothing there; are the chromosomes named otherwise?";
            }
        }
        return text;
    }

private:
    // Whether position p is kept, and the first position after p where that
    // may change.
    static std::int64_t edgeAfter(const std::vector<CallableSpan> &list, std::int64_t p,
                                  bool *inside) {
        // Needs spans sorted by start and not overlapping, since just the last span starting at or
        // before p is tested. With [10,20) and [30,40), p = 15 is inside with edge 20, p = 20 is
        // outside with edge 30, and p = 40 has no edge left.
        auto after =
            std::upper_bound(list.begin(), list.end(), p,
                             [](std::int64_t x, const CallableSpan &s) { return x < s.start; });
        if (after != list.begin() && std::prev(after)->end > p) {
            *inside = true;
            return std::prev(after)->end;
        }
        *inside = false;
        return after == list.end() ? kNoEdge : after->start;
    }

    // With run [0,50), keep [10,20) and drop [15,18), the pieces end at 10, 15, 18, 20 and 50, and
    // those from 10 and from 18 are kept. Each edge lies beyond `at`, so the loop always advances.
    void split(const SiteRun &run, const std::vector<CallableSpan> *keep,
               const std::vector<CallableSpan> *drop) {
        std::int64_t at = run.start;
        while (at < run.end) {
            std::int64_t to = run.end;
            bool kept = true;
            if (keep != nullptr) {
                bool inside = false;
                to = std::min(to, edgeAfter(*keep, at, &inside));
                kept = inside;
            }
            if (drop != nullptr) {
                bool inside = false;
                to = std::min(to, edgeAfter(*drop, at, &inside));
                kept = kept && !inside;
            }
            SiteRun piece = run;
            if (!kept) {
                piece.classes = {};
                piece.reason = SkipReason::NotCallable;
            }
            piece.start = at;
            piece.end = to;
            piece.columns = to - at;
            SiteRun *last = out_.empty() ? nullptr : &out_.back();
            // Neighbouring skipped pieces grow into one run, so edges between two skipped
            // stretches leave no cut.
            if (last != nullptr && !kept && last->reason == SkipReason::NotCallable &&
                last->end == at) {
                last->end = to;
                last->columns += to - at;
            } else {
                out_.push_back(piece);
            }
            at = to;
        }
    }

    static constexpr std::int64_t kNoEdge = std::numeric_limits<std::int64_t>::max();

    std::unique_ptr<RunReader> inner_;
    CallableRegions callable_;
    CallableRegions mask_;
    bool hasCallable_ = false;
    bool hasMask_ = false;
    std::set<std::string> seen_;
    std::vector<SiteRun> out_;
};

}  // namespace

std::unique_ptr<RunReader> maskRuns(std::unique_ptr<RunReader> inner, const std::string &callable,
                                    const std::string &mask) {
    if (callable.empty() && mask.empty()) {
        return inner;
    }
    return std::make_unique<MaskedRuns>(std::move(inner), callable, mask);
}

}  // namespace tarnwick_inference
