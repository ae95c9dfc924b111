// Windows of a genome scan: stretches of one chromosome of the reference,
// laid out on its coordinates (a width and a step) or by usable sites (a
// number of them), each with the site-pattern counts of its positions and
// of its sub-blocks. Runs of sites are split wherever a window or a
// sub-block begins or ends, so every position adds to exactly the windows
// and the sub-blocks that hold it; a locus that no such edge cuts may come
// by its totals instead.
#ifndef TARNWICK_INFERENCE_SCAN_WINDOWS_HPP
#define TARNWICK_INFERENCE_SCAN_WINDOWS_HPP

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "readers/site_runs.hpp"
#include "readers/whole_sites.hpp"

namespace tarnwick_inference {

using ClassCounts = std::array<double, 5>;

// The loci a scan keeps for the full likelihood of loci: none, the input's
// own (a MAF block, a locus of a multi-locus alignment: RunBatch::locus and
// LocusSums::locus), or segments of `locusLength` bases of the reference
// from each sequence's position 0.
enum class LociUnit { None, Input, Bases };

// How windows are laid out. With `sites` > 0 a window holds that many
// usable sites and the next one starts where it ends; otherwise windows
// are `width` positions long and start every `step` positions (step <=
// width), from `origin` on the chromosome `originChromosome` (a region's
// start) and from 0 on any other. Positions outside [origin, limit) of
// that chromosome are not scanned. `subBlocks` > 1 splits each window into
// that many sub-blocks: of equal span on coordinates, of equal numbers of
// usable sites by sites.
struct WindowLayout {
    std::int64_t width = 0;
    std::int64_t step = 0;
    std::int64_t sites = 0;
    int subBlocks = 0;
    std::string originChromosome;
    std::int64_t origin = 0;
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    LociUnit loci = LociUnit::None;
    std::int64_t locusLength = 0;
};

// One window as its runs left it. `index` numbers the windows of a scan in
// genome order. `tile` holds the counts of the window's first `step`
// positions (all of them by sites): the tiles of a scan partition its
// positions, so they are the blocks of the genome-wide fit even where
// windows overlap. `isShort` marks a window cut by the end of its
// chromosome (or of the region): narrower than `width`, or with fewer than
// `sites` usable sites. The counts are summed exactly (`countSums`,
// `tileSums`, `subBlockSums`) and handed on rounded to the window's grid
// (readers/whole_sites.hpp), summing to its whole number of sites, so that
// a count whose expected counts add up to a whole number is whole.
struct WindowCounts {
    std::int64_t index = 0;
    std::string chromosome;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool isShort = false;
    double sites = 0.0;
    double skipped = 0.0;
    ClassCounts counts{};
    ClassCounts tile{};
    std::vector<ClassCounts> subBlocks;
    ExactClasses countSums;
    ExactClasses tileSums;
    std::vector<ExactClasses> subBlockSums;
    // With loci: the usable sites of each locus within the window, in
    // order. A locus across an edge of the window is split there: each
    // window holds the part of it between its edges, so that the parts of
    // one window never overlap and add up to its counts. `locusBlock` is
    // the sub-block holding each part's first usable site (0 without
    // sub-blocks); `lastLocus` the locus the last part belongs to.
    std::vector<ClassCounts> loci;
    std::vector<int> locusBlock;
    std::int64_t lastLocus = -1;
};

// Turns run batches into windows, handing each to `emit` as soon as no
// later run can reach it, in genome order. Memory holds the open windows
// only (width / step of them on coordinates, one by sites).
class WindowBuilder : public SumsTaker {
public:
    using Emit = std::function<void(WindowCounts &&)>;
    WindowBuilder(WindowLayout layout, Emit emit);

    void add(const RunBatch &batch);
    // Instead of add, a locus by its sums: adds what add would add for its
    // runs and returns true where the locus lies within one tile of the
    // layout on coordinates (between two neighbouring edges of any window,
    // step or sub-block, its columns without a position included), so that
    // every window and sub-block holds all of it or none of it. False, with
    // nothing changed, for windows by sites, a locus across an edge, outside
    // the scanned positions or going back: then add its runs.
    bool takeSums(const LocusSums &sums) override;
    // The next edge of any window, step or sub-block after `position` on
    // coordinates without loci (none by sites or with loci), and the pieces
    // of a locus cut there, each as takeSums takes it, all or none.
    std::int64_t edgeAfter(const std::string &chromosome, std::int64_t position) const override;
    bool takePieces(const std::vector<LocusSums> &pieces) override;
    // Closes the windows still open; call once at the end of the input.
    void finish();
    // With loci: every locus of the scanned positions, whole (not split at
    // window edges), with its usable sites, in genome order: the loci the
    // fit of loci forms from the same input.
    const std::vector<ClassCounts> &genomeLoci() const { return genomeLoci_; }

private:
    // Whether a batch starting at `firstStart` begins a sequence of its
    // own (see add), and beginning it.
    bool opensSequence(const std::string &chromosome, std::int64_t locus,
                       std::int64_t firstStart) const;
    void beginBatch(const std::string &chromosome, std::int64_t locus, std::int64_t firstStart);
    bool withinOneTile(std::int64_t low, std::int64_t high, std::int64_t origin) const;
    // Whether takeSums may take the locus: with `following`, as the piece
    // after one just taken (the chromosome and its place then known).
    bool admits(const LocusSums &sums, bool following) const;
    void addSums(const LocusSums &sums);
    void startChromosome(const std::string &name);
    void closeChromosome();
    void addCoordinateRun(const SiteRun &run);
    void addSiteRun(const SiteRun &run);
    // Opens the windows not yet open that hold any of positions [from, to].
    void openThrough(std::int64_t from, std::int64_t to);
    WindowCounts &openAt(std::int64_t start);
    void addToWindow(WindowCounts &w, std::int64_t from, std::int64_t to, const SiteRun &run);
    void emitFront();
    // The locus of position p: the batch's for the input's own loci, else
    // its segment of locusLength bases.
    std::int64_t locusOf(std::int64_t p) const;
    // Calls part(locus, from, to) for the pieces of [from, to) that lie in
    // one locus each.
    template <typename Part>
    void forEachLocusPart(std::int64_t from, std::int64_t to, Part part) const;
    // Adds n sites of `classes` of `locus` to window w's loci (a new part
    // in sub-block `block` when the locus is not its last part's).
    static void addLocusPart(WindowCounts &w, std::int64_t locus,
                             const std::array<double, 5> &classes, double n, int block);
    void addGenomeLocus(std::int64_t locus, const std::array<double, 5> &classes, double n);

    WindowLayout layout_;
    Emit emit_;
    bool inChromosome_ = false;
    std::string chromosome_;
    std::int64_t origin_ = 0;
    std::int64_t limit_ = 0;
    std::int64_t seenEnd_ = 0;      // the end of the last run of the chromosome
    std::int64_t nextWindow_ = 0;   // coordinates: the next window's number on the chromosome
    std::int64_t nextStart_ = 0;    // sites: where the next window starts
    std::int64_t windowSites_ = 0;  // sites: usable sites of the open window so far
    std::int64_t nextIndex_ = 0;
    std::int64_t locus_ = 0;
    std::deque<WindowCounts> open_;
    std::int64_t sequence_ = 0;  // sequences begun so far (startChromosome)
    std::vector<ClassCounts> genomeLoci_;
    std::int64_t genomeSequence_ = -1;  // the last genome locus's sequence and locus
    std::int64_t genomeLocus_ = -1;
};

// Where sub-block j of n begins within a window of `length` units
// (positions or sites): floor(j * length / n), so the n sub-blocks differ
// by at most one unit.
std::int64_t subBlockStart(std::int64_t length, int n, int j);

}  // namespace tarnwick_inference

#endif
