/*
 * Turns genome-ordered runs of sites into windows with site-pattern counts, splitting a run
 * wherever a window, tile, sub-block or locus edge cuts it. Batches enter through add; a locus
 * that no edge cuts may enter by its totals through takeSums or takePieces, which check everything
 * before changing any state. Both routes share the queue of open windows and seenEnd_, the
 * furthest position reached, so input must move forward within a sequence. A window leaves from
 * the front of the queue once input has passed it, and is rounded on the way out. finish must come
 * last, or the windows still open are lost.
 */
#include "scan/windows.hpp"

#include <algorithm>
#include <utility>

#include "common/report.hpp"

namespace tarnwick_inference {
namespace {

// floor(a / b) for b > 0 and any sign of a.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    // C++ division drops the fraction towards zero, which is one too high for a negative a that b
    // does not divide: -3 / 10 gives 0, and the correction makes it -1. Window numbers near the
    // origin depend on this.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

bool usable(const SiteRun &run) { return run.reason == SkipReason::Usable; }

void addClasses(ExactClasses &to, const SiteRun &run, double n) { to.add(run.classes, n); }

// The sub-block of `count` within a window of `length` units that holds
// unit `at` (counted from the window's start): the last j with
// subBlockStart(length, count, j) <= at, found from its estimate.
int subBlockOf(std::int64_t length, int count, std::int64_t at) {
    // The estimate can be one block low because the starts are rounded down. With length 10 and
    // count 3 the blocks start at 0, 3 and 6; unit 3 gives 3 * 3 / 10 = 0, and the second loop
    // moves it to 1. The cap keeps a unit at the window's very end in the last block.
    int j = static_cast<int>(std::min<std::int64_t>(count - 1, at * count / length));
    while (j > 0 && subBlockStart(length, count, j) > at) {
        --j;
    }
    while (j + 1 < count && subBlockStart(length, count, j + 1) <= at) {
        ++j;
    }
    return j;
}

// Adds the n units [from, from + n) of a window (positions or sites,
// counted from the window's start) to the sub-blocks that hold them.
void addToSubBlocks(std::vector<ExactClasses> &blocks, std::int64_t length, std::int64_t from,
                    std::int64_t n, const SiteRun &run) {
    const int count = static_cast<int>(blocks.size());
    int j = subBlockOf(length, count, from);
    // Each pass fills one block up to the start of the next, and the last block takes whatever
    // remains. With length 10 and 3 blocks, units 2 to 6 add 1 site to block 0, 3 to block 1 and 1
    // to block 2.
    for (std::int64_t at = from, to = from + n; at < to; ++j) {
        const std::int64_t upto =
            j + 1 < count ? std::min(to, subBlockStart(length, count, j + 1)) : to;
        addClasses(blocks[static_cast<size_t>(j)], run, static_cast<double>(upto - at));
        at = upto;
    }
}

}  // namespace

std::int64_t subBlockStart(std::int64_t length, int n, int j) {
    // j * length cannot overflow for the lengths a chromosome has (< 2^40)
    // and sub-block counts the scan accepts (< 2^16).
    return j * length / n;
}

WindowBuilder::WindowBuilder(WindowLayout layout, Emit emit)
    : layout_(std::move(layout)), emit_(std::move(emit)) {}

void WindowBuilder::startChromosome(const std::string &name) {
    inChromosome_ = true;
    // Loci are told apart by sequence as well as number, so a locus number that comes up again in
    // a later sequence still starts a new genome locus.
    ++sequence_;
    chromosome_ = name;
    const bool inRegion = !layout_.originChromosome.empty() && name == layout_.originChromosome;
    origin_ = inRegion ? layout_.origin : 0;
    limit_ = inRegion ? layout_.limit : std::numeric_limits<std::int64_t>::max();
    // Starting at the origin rather than 0 means that what lies before a region never counts as
    // going back.
    seenEnd_ = origin_;
    nextWindow_ = 0;
    nextStart_ = origin_;
    windowSites_ = 0;
}

void WindowBuilder::add(const RunBatch &batch) {
    if (!layout_.originChromosome.empty() && batch.chromosome != layout_.originChromosome) {
        return;
    }
    // A batch without runs passes seenEnd_, which is not before itself, so on the same chromosome
    // it cannot begin a new sequence.
    beginBatch(batch.chromosome, batch.locus,
               batch.runs.empty() ? seenEnd_ : batch.runs.front().start);
    for (const SiteRun &run : batch.runs) {
        // A new locus that goes back has already begun its own sequence in beginBatch, so this
        // catches only runs that go back within one locus. Runs without positions are exempt, and
        // runs starting before the region are left to the clipping below.
        if (run.start < seenEnd_ && run.start >= origin_ && run.end > run.start) {
            throw badData("the runs of chromosome '" + chromosome_ + "' go back from position " +
                          std::to_string(seenEnd_) + " to " + std::to_string(run.start));
        }
        SiteRun clipped = run;
        clipped.start = std::max(run.start, origin_);
        clipped.end = std::min(run.end, limit_);
        const bool empty = run.end == run.start;
        // A run without positions is kept even at limit_ itself, since its columns may follow the
        // last scanned position. Any other run must keep at least one position after clipping.
        if (empty ? (run.start < origin_ || run.start > limit_) : clipped.end <= clipped.start) {
            continue;
        }
        if (!empty) {
            // Clipping may have shortened the run, so its columns are counted again from the
            // positions left.
            clipped.columns = clipped.end - clipped.start;
        }
        // Genome loci are gathered here, before the run is shared out among windows, so that
        // overlapping windows do not count a site twice.
        if (layout_.loci != LociUnit::None && !empty && usable(clipped)) {
            forEachLocusPart(clipped.start, clipped.end,
                             [&](std::int64_t locus, std::int64_t from, std::int64_t to) {
                                 addGenomeLocus(locus, clipped.classes,
                                                static_cast<double>(to - from));
                             });
        }
        if (layout_.sites > 0) {
            addSiteRun(clipped);
        } else {
            addCoordinateRun(clipped);
        }
        seenEnd_ = std::max(seenEnd_, clipped.end);
    }
}

// A new locus that starts again before the end of the last one (the loci
// of a multi-locus alignment, each named by its reference record; a MAF
// block that goes back) is a sequence of its own: windows do not run from
// one into the other.
bool WindowBuilder::opensSequence(const std::string &chromosome, std::int64_t locus,
                                  std::int64_t firstStart) const {
    return !inChromosome_ || chromosome != chromosome_ ||
           (locus != locus_ && firstStart < seenEnd_);
}

void WindowBuilder::beginBatch(const std::string &chromosome, std::int64_t locus,
                               std::int64_t firstStart) {
    if (opensSequence(chromosome, locus, firstStart)) {
        closeChromosome();
        startChromosome(chromosome);
    }
    locus_ = locus;
}

// Whether no edge of the coordinate layout lies in (low, high]: the same
// windows start at or before low and at or before high (no window starts
// between them, nor a tile ends, tiles ending where the next window
// starts), the same windows end after low and after high, and in each
// window holding low, low and high fall in one sub-block.
bool WindowBuilder::withinOneTile(std::int64_t low, std::int64_t high, std::int64_t origin) const {
    const std::int64_t step = layout_.step;
    const std::int64_t width = layout_.width;
    // Windows are numbered from the origin, and those holding a position run from firstHolding to
    // lastStarting. With width 100, step 50 and origin 0, position 120 gives 1 and 2, the windows
    // starting at 50 and 100; positions up to 149 give the same pair, and 150 begins window 3.
    const auto lastStarting = [&](std::int64_t at) { return floorDivide(at - origin, step); };
    const auto firstHolding = [&](std::int64_t at) {
        return std::max<std::int64_t>(0, floorDivide(at - origin - width, step) + 1);
    };
    const std::int64_t last = lastStarting(low);
    const std::int64_t first = firstHolding(low);
    if (lastStarting(high) != last || firstHolding(high) != first) {
        return false;
    }
    // Overlapping windows place their sub-block edges independently, so every window holding the
    // stretch has to be checked.
    if (layout_.subBlocks > 1) {
        for (std::int64_t n = first; n <= last; ++n) {
            const std::int64_t start = origin + n * step;
            if (subBlockOf(width, layout_.subBlocks, low - start) !=
                subBlockOf(width, layout_.subBlocks, high - start)) {
                return false;
            }
        }
    }
    return true;
}

// What add does for the runs of a locus within one tile, at once: every
// window open once the locus's first position is reached holds the whole
// locus, so each gets its classes and its positioned skipped columns; the
// columns without a position go to the first of them, as add gives each
// to the first window that holds the position it precedes.
bool WindowBuilder::admits(const LocusSums &sums, bool following) const {
    const bool inRegion = !layout_.originChromosome.empty();
    // Where a window by sites ends depends on how many usable sites came before, which totals
    // cannot be split to match.
    if (layout_.sites > 0 || sums.columns <= 0 ||
        (inRegion && sums.chromosome != layout_.originChromosome)) {
        return false;
    }
    const bool opens = !following && opensSequence(sums.chromosome, sums.locus, sums.start);
    const std::int64_t origin = inRegion ? layout_.origin : 0;
    const std::int64_t limit = inRegion ? layout_.limit : std::numeric_limits<std::int64_t>::max();
    const std::int64_t positions = sums.end - sums.start;
    const std::int64_t unplaced = sums.columns - positions;
    // Totals cannot be clipped, so the locus must lie wholly inside the scanned range. A following
    // piece skips the comparison with seenEnd_, because the piece before it has not been added yet
    // when it is checked.
    if (positions < 0 || unplaced < 0 || sums.start < origin || sums.end > limit ||
        (!following && sums.start < (opens ? origin : seenEnd_))) {
        return false;
    }
    // The positions the locus's columns lie at, those without a position
    // included: they may lie at its end, unless its last column has one.
    const std::int64_t low = sums.start;
    // A column without a position belongs with the position it precedes. If a locus covers [100,
    // 150) and its last column has none, that column goes with position 150, so an edge at 150
    // must make the locus fail the test.
    const std::int64_t high =
        unplaced > 0 && !sums.lastPositioned ? sums.end : std::max(low, sums.end - 1);
    return withinOneTile(low, high, origin) &&
           !(layout_.loci == LociUnit::Bases &&
             floorDivide(low, layout_.locusLength) != floorDivide(high, layout_.locusLength));
}

bool WindowBuilder::takeSums(const LocusSums &sums) {
    if (!admits(sums, false)) {
        return false;
    }
    addSums(sums);
    return true;
}

std::int64_t WindowBuilder::edgeAfter(const std::string &chromosome, std::int64_t position) const {
    const std::int64_t none = std::numeric_limits<std::int64_t>::max();
    const bool inRegion = !layout_.originChromosome.empty();
    if (layout_.sites > 0 || layout_.loci != LociUnit::None ||
        (inRegion && chromosome != layout_.originChromosome)) {
        return none;
    }
    const std::int64_t origin = inRegion ? layout_.origin : 0;
    // Before the region the first edge is its origin, where the first window starts.
    if (position < origin) {
        return origin;
    }
    const std::int64_t step = layout_.step;
    const std::int64_t width = layout_.width;
    const std::int64_t last = floorDivide(position - origin, step);
    const std::int64_t first =
        std::max<std::int64_t>(0, floorDivide(position - origin - width, step) + 1);
    // The next window's start, then the next sub-block's start (or the end)
    // of every window holding the position.
    std::int64_t edge = origin + (last + 1) * step;
    const int count = std::max(1, layout_.subBlocks);
    for (std::int64_t n = first; n <= last; ++n) {
        const std::int64_t start = origin + n * step;
        // Asking for the start of block number count gives width, so a position in the last
        // sub-block yields the window's end. With width 100, step 50 and 4 sub-blocks, position
        // 120 gets 125 from both windows holding it, ahead of the next window at 150.
        const int j = count > 1 ? subBlockOf(width, count, position - start) + 1 : 1;
        edge = std::min(edge, start + subBlockStart(width, count, j));
    }
    return edge;
}

bool WindowBuilder::takePieces(const std::vector<LocusSums> &pieces) {
    if (pieces.empty() || layout_.loci != LociUnit::None) {
        return false;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool following = i > 0;
        // Pieces must join end to end on one locus, which stands in for the order check that
        // admits leaves out for them. Nothing is added until all have passed, so a refusal leaves
        // the builder unchanged.
        if ((following && (pieces[i].start != pieces[i - 1].end ||
                           pieces[i].chromosome != pieces[i - 1].chromosome ||
                           pieces[i].locus != pieces[i - 1].locus)) ||
            !admits(pieces[i], following)) {
            return false;
        }
    }
    for (const LocusSums &piece : pieces) {
        addSums(piece);
    }
    return true;
}

void WindowBuilder::addSums(const LocusSums &sums) {
    const bool opens = opensSequence(sums.chromosome, sums.locus, sums.start);
    const std::int64_t positions = sums.end - sums.start;
    const std::int64_t unplaced = sums.columns - positions;
    const std::int64_t low = sums.start;
    if (opens) {
        closeChromosome();
        startChromosome(sums.chromosome);
    }
    locus_ = sums.locus;
    while (!open_.empty() && open_.front().end <= low) {
        emitFront();
    }
    // The locus lies within one tile, so the windows that hold its first position hold all of it.
    // Columns without positions open a window only when none is open.
    if (positions > 0 || open_.empty()) {
        openThrough(low, low);
    }
    double usableSites = 0.0;
    for (const double n : sums.classes) {
        usableSites += n;
    }
    double skippedColumns = 0.0;
    for (const double n : sums.skipped) {
        skippedColumns += n;
    }
    // Columns without a position are taken to be among the skipped ones. With 50 skipped columns,
    // 5 of them without a position, each open window adds 45 and the first adds the other 5 after
    // the loop.
    const double placedSkipped = skippedColumns - static_cast<double>(unplaced);
    const bool keepLoci = layout_.loci != LociUnit::None && usableSites > 0.0;
    // The classes are already totals over the locus, so they go in with weight 1, not once per
    // site. A locus without usable sites makes no entry.
    if (keepLoci) {
        addGenomeLocus(locusOf(low), sums.classes, 1.0);
    }
    for (WindowCounts &w : open_) {
        if (keepLoci) {
            addLocusPart(w, locusOf(low), sums.classes, 1.0,
                         w.subBlockSums.empty()
                             ? 0
                             : subBlockOf(layout_.width, layout_.subBlocks, low - w.start));
        }
        w.countSums.add(sums.classes, 1.0);
        w.sites += usableSites;
        w.skipped += placedSkipped;
        // Testing the first position is enough, because no tile ends inside the locus.
        if (low < w.start + layout_.step) {
            w.tileSums.add(sums.classes, 1.0);
        }
        if (!w.subBlockSums.empty()) {
            w.subBlockSums[static_cast<size_t>(
                               subBlockOf(layout_.width, layout_.subBlocks, low - w.start))]
                .add(sums.classes, 1.0);
        }
    }
    open_.front().skipped += static_cast<double>(unplaced);
    seenEnd_ = std::max(seenEnd_, sums.end);
}

WindowCounts &WindowBuilder::openAt(std::int64_t start) {
    WindowCounts w;
    w.chromosome = chromosome_;
    w.start = start;
    // By sites the end is not known in advance, so it starts at the window's start and moves along
    // as runs arrive.
    w.end = layout_.sites > 0 ? start : start + layout_.width;
    if (layout_.subBlocks > 1) {
        w.subBlockSums.assign(static_cast<size_t>(layout_.subBlocks), ExactClasses{});
    }
    open_.push_back(std::move(w));
    return open_.back();
}

void WindowBuilder::openThrough(std::int64_t from, std::int64_t to) {
    const std::int64_t last = floorDivide(to - origin_, layout_.step);
    // Windows that fall wholly in a gap are passed over and never emitted. With width 100 and step
    // 50, if input stops at 100 and resumes at 1000, the next windows opened are 19 and 20,
    // starting at 950 and 1000. nextWindow_ keeps a window from being opened twice.
    const std::int64_t first =
        std::max<std::int64_t>(0, floorDivide(from - origin_ - layout_.width, layout_.step) + 1);
    for (std::int64_t n = std::max(nextWindow_, first); n <= last; ++n) {
        openAt(origin_ + n * layout_.step);
    }
    nextWindow_ = std::max(nextWindow_, last + 1);
}

void WindowBuilder::addToWindow(WindowCounts &w, std::int64_t from, std::int64_t to,
                                const SiteRun &run) {
    if (!usable(run)) {
        // An empty range stands for columns without a position, whose number only run.columns
        // tells.
        w.skipped += static_cast<double>(to > from ? to - from : run.columns);
        return;
    }
    const double n = static_cast<double>(to - from);
    addClasses(w.countSums, run, n);
    w.sites += n;
    const std::int64_t tileEnd = w.start + layout_.step;
    // Only the part in the window's first step positions goes to its tile, so overlapping windows
    // share out a run without counting it twice. With width 100 and step 50, a run [40, 70) adds
    // 10 sites to the tile of window 0 and 20 to that of window 50.
    if (from < tileEnd) {
        addClasses(w.tileSums, run, static_cast<double>(std::min(to, tileEnd) - from));
    }
    if (!w.subBlockSums.empty()) {
        addToSubBlocks(w.subBlockSums, layout_.width, from - w.start, to - from, run);
    }
    if (layout_.loci != LociUnit::None) {
        forEachLocusPart(from, to, [&](std::int64_t locus, std::int64_t a, std::int64_t b) {
            addLocusPart(w, locus, run.classes, static_cast<double>(b - a),
                         w.subBlockSums.empty()
                             ? 0
                             : subBlockOf(layout_.width, layout_.subBlocks, a - w.start));
        });
    }
}

void WindowBuilder::addCoordinateRun(const SiteRun &run) {
    // Runs come in order, so a window that ends at or before this start can gain nothing more.
    // Ends rise from front to back, which lets the loop stop at the first window still in reach.
    while (!open_.empty() && open_.front().end <= run.start) {
        emitFront();
    }
    if (run.end == run.start) {
        // Columns without a reference position belong to the window that
        // holds the position they precede, or to the last one open.
        if (open_.empty() || open_.back().end < run.start) {
            openThrough(run.start, run.start);
        }
        for (WindowCounts &w : open_) {
            if (w.start <= run.start && run.start < w.end) {
                addToWindow(w, run.start, run.start, run);
                return;
            }
        }
        addToWindow(open_.back(), run.start, run.start, run);
        return;
    }
    // The last position held is run.end - 1; passing run.end would open the next window too early
    // when a run stops exactly at its start.
    openThrough(run.start, run.end - 1);
    for (WindowCounts &w : open_) {
        const std::int64_t from = std::max(run.start, w.start);
        const std::int64_t to = std::min(run.end, w.end);
        if (to > from) {
            addToWindow(w, from, to, run);
        }
    }
}

void WindowBuilder::addSiteRun(const SiteRun &run) {
    if (open_.empty()) {
        // Starting where the last full window ended, not at the run, makes windows by sites
        // adjoin; any gap between them falls to the later one.
        openAt(nextStart_);
    }
    // Skipped columns stretch the window's end but do not count towards the number of sites that
    // fills it.
    if (!usable(run)) {
        addToWindow(open_.back(), run.start, run.end, run);
        open_.back().end = std::max(open_.back().end, run.end);
        return;
    }
    for (std::int64_t at = run.start; at < run.end;) {
        if (open_.empty()) {
            openAt(nextStart_);
        }
        WindowCounts &w = open_.back();
        // A run may fill several windows. With 100 sites to a window and 70 already in, a run of
        // 80 usable sites gives 30 to this window, which is then emitted, and 50 to the next.
        const std::int64_t take = std::min(run.end - at, layout_.sites - windowSites_);
        const double n = static_cast<double>(take);
        addClasses(w.countSums, run, n);
        addClasses(w.tileSums, run, n);
        w.sites += n;
        if (!w.subBlockSums.empty()) {
            // Sub-blocks are measured here in usable sites since the window's start, not in
            // positions, hence windowSites_ as the offset.
            addToSubBlocks(w.subBlockSums, layout_.sites, windowSites_, take, run);
        }
        if (layout_.loci != LociUnit::None) {
            forEachLocusPart(at, at + take,
                             [&](std::int64_t locus, std::int64_t a, std::int64_t b) {
                                 addLocusPart(w, locus, run.classes, static_cast<double>(b - a),
                                              w.subBlockSums.empty()
                                                  ? 0
                                                  : subBlockOf(layout_.sites, layout_.subBlocks,
                                                               windowSites_ + (a - at)));
                             });
        }
        // This must follow the sub-block and locus steps above, which use the count from before
        // this piece as their offset.
        windowSites_ += take;
        at += take;
        w.end = at;
        if (windowSites_ == layout_.sites) {
            nextStart_ = at;
            windowSites_ = 0;
            // The window is removed from the queue here, so the reference w must not be used
            // afterwards.
            emitFront();
        }
    }
}

void WindowBuilder::emitFront() {
    // The window is taken out of the queue before emit_ runs, so the builder no longer holds it
    // during the call.
    WindowCounts w = std::move(open_.front());
    open_.pop_front();
    w.index = nextIndex_++;
    // One grid, taken from the window's total of usable sites, serves its counts, its tile and its
    // sub-blocks alike.
    const double grid = siteGrid(w.sites);
    const auto whole = [grid](const ExactClasses &sums) {
        ClassCounts counts = sums.onGrid(grid);
        keepSitesWhole(counts, grid);
        return counts;
    };
    w.counts = whole(w.countSums);
    w.tile = whole(w.tileSums);
    w.subBlocks.clear();
    for (const ExactClasses &block : w.subBlockSums) {
        w.subBlocks.push_back(whole(block));
    }
    w.subBlockSums.clear();
    emit_(std::move(w));
}

void WindowBuilder::closeChromosome() {
    if (!inChromosome_) {
        return;
    }
    while (!open_.empty()) {
        WindowCounts &w = open_.front();
        // A window by sites still open never reached its number, so it is short. On coordinates a
        // window is short only if input stopped inside it: one at 950 with width 100 and input
        // ending at 1000 becomes [950, 1000), while one ending exactly at 1000 stays full.
        if (layout_.sites > 0) {
            w.end = std::max(w.end, seenEnd_);
            w.isShort = true;
        } else if (w.end > seenEnd_) {
            w.end = std::max(w.start, seenEnd_);
            w.isShort = true;
        }
        emitFront();
    }
    // With the flag cleared, closing again does nothing, and the next batch begins a new sequence.
    inChromosome_ = false;
}

void WindowBuilder::finish() { closeChromosome(); }

std::int64_t WindowBuilder::locusOf(std::int64_t p) const {
    return layout_.loci == LociUnit::Bases ? floorDivide(p, layout_.locusLength) : locus_;
}

template <typename Part>
void WindowBuilder::forEachLocusPart(std::int64_t from, std::int64_t to, Part part) const {
    if (layout_.loci != LociUnit::Bases) {
        part(locus_, from, to);
        return;
    }
    // Cuts at multiples of locusLength counted from position 0, not from the region's origin. With
    // a length of 1000, [950, 2100) gives locus 0 [950, 1000), locus 1 [1000, 2000) and locus 2
    // [2000, 2100).
    for (std::int64_t at = from; at < to;) {
        const std::int64_t locus = floorDivide(at, layout_.locusLength);
        const std::int64_t upto = std::min(to, (locus + 1) * layout_.locusLength);
        part(locus, at, upto);
        at = upto;
    }
}

void WindowBuilder::addLocusPart(WindowCounts &w, std::int64_t locus,
                                 const std::array<double, 5> &classes, double n, int block) {
    // Only the last part is compared, so the sites of a locus must arrive together. The sub-block
    // is recorded when the part opens and stays the same if the locus runs on into the next one.
    if (w.loci.empty() || w.lastLocus != locus) {
        w.loci.push_back({});
        w.locusBlock.push_back(block);
        w.lastLocus = locus;
    }
    for (std::size_t k = 0; k < classes.size(); ++k) {
        w.loci.back()[k] += classes[k] * n;
    }
}

void WindowBuilder::addGenomeLocus(std::int64_t locus, const std::array<double, 5> &classes,
                                   double n) {
    // Segments of bases are numbered afresh on every chromosome, so segment 0 of two chromosomes
    // has to make two loci; comparing the sequence as well keeps them apart.
    if (genomeLoci_.empty() || genomeSequence_ != sequence_ || genomeLocus_ != locus) {
        genomeLoci_.push_back({});
        genomeSequence_ = sequence_;
        genomeLocus_ = locus;
    }
    for (std::size_t k = 0; k < classes.size(); ++k) {
        genomeLoci_.back()[k] += classes[k] * n;
    }
}

}  // namespace tarnwick_inference
