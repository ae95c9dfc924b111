// Site-pattern classes of alignment columns: one column at a time through a
// table of the 256 bytes, sixteen at a time in portable vectors, and the
// choice between these and the AVX2 kernel; blocks of columns.
#include "readers/site_classes.hpp"

#include <cstring>

namespace tarnwick_inference {
namespace {

// What a byte of an alignment is: a base (its code, U as T, in either case)
// or one of the flags below. Flags of three bytes or-ed together give the
// skip reason of their column by precedence, the highest flag winning.
constexpr unsigned char kOther = 4;
constexpr unsigned char kAmbiguous = 8;
constexpr unsigned char kGap = 16;
constexpr unsigned char kBaseCodes = 4;  // codes below this are bases

struct ByteCodes {
    unsigned char code[256] = {};

    constexpr ByteCodes() {
        for (unsigned char &c : code) {
            c = kOther;
        }
        const char *const bases[kBaseCodes] = {"Aa", "Cc", "Gg", "TtUu"};
        for (unsigned char base = 0; base < kBaseCodes; ++base) {
            for (const char *p = bases[base]; *p != '\0'; ++p) {
                code[static_cast<unsigned char>(*p)] = base;
            }
        }
        for (const char *p = "NRYSWKMBDHVnryswkmbdhv?"; *p != '\0'; ++p) {
            code[static_cast<unsigned char>(*p)] = kAmbiguous;
        }
        code[static_cast<unsigned char>('-')] = kGap;
        code[static_cast<unsigned char>('.')] = kGap;
    }
};

constexpr ByteCodes kCodes;

// The class of a column of three bases from which of the pairs (1,2), (1,3)
// and (2,3) agree, bit 0, 1 and 2 of the index; the other indices cannot
// occur, since agreement is transitive.
constexpr unsigned char kClassOfAgreement[8] = {
    TARNWICK_CLASS_XYZ, TARNWICK_CLASS_XXY, TARNWICK_CLASS_XYX, TARNWICK_CLASS_XYZ,
    TARNWICK_CLASS_YXX, TARNWICK_CLASS_XYZ, TARNWICK_CLASS_XYZ, TARNWICK_CLASS_XXX};

// One column by the byte table: its class, or the reason it is skipped.
void countColumn(unsigned char a, unsigned char b, unsigned char c, SiteCounts &counts) {
    const unsigned ca = kCodes.code[a];
    const unsigned cb = kCodes.code[b];
    const unsigned cc = kCodes.code[c];
    const unsigned flags = ca | cb | cc;
    if (flags < kBaseCodes) {
        const unsigned agreement = static_cast<unsigned>(ca == cb) |
                                   static_cast<unsigned>(ca == cc) << 1 |
                                   static_cast<unsigned>(cb == cc) << 2;
        ++counts.classes[kClassOfAgreement[agreement]];
    } else if ((flags & kGap) != 0) {
        ++counts.skipped[TARNWICK_SKIP_GAP];
    } else if ((flags & kAmbiguous) != 0) {
        ++counts.skipped[TARNWICK_SKIP_AMBIGUOUS];
    } else {
        ++counts.skipped[TARNWICK_SKIP_OTHER];
    }
}

// Sixteen bytes side by side; a comparison gives -1 in the lanes where it
// holds, so subtracting it from counters (which wrap, being unsigned)
// counts them.
using Lanes = signed char __attribute__((vector_size(16)));
using Counters = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);
// Byte counters overflow after 255 additions.
constexpr std::size_t kRunsBeforeOverflow = 255;

Lanes load(const unsigned char *p) {
    Lanes v;
    std::memcpy(&v, p, kLanes);
    return v;
}

// A mask as counters: 255, that is -1, in the lanes where it holds.
Counters asCounters(Lanes mask) {
    Counters counters;
    std::memcpy(&counters, &mask, kLanes);
    return counters;
}

bool anyLane(Lanes mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, kLanes);
    return (halves[0] | halves[1]) != 0;
}

// The sum of the sixteen byte counters (each at most 255).
std::uint64_t laneSum(Counters counters) {
    std::uint64_t halves[2];
    std::memcpy(halves, &counters, kLanes);
    std::uint64_t sum = 0;
    for (std::uint64_t h : halves) {
        const std::uint64_t pairs =
            (h & 0x00FF00FF00FF00FFull) + ((h >> 8) & 0x00FF00FF00FF00FFull);
        sum += (pairs * 0x0001000100010001ull) >> 48;
    }
    return sum;
}

// A byte of each lane in upper case with U made T: then a base is one of
// A, C, G, T and two bases agree when these bytes are equal. Clearing bit 5
// maps only a letter's two cases onto the same upper-case letter.
Lanes upperWithUAsT(Lanes raw) {
    const Lanes upper = raw & static_cast<signed char>(0xDF);
    return upper + (upper == 'U');
}

Lanes isBase(Lanes upper) {
    return (upper == 'A') | (upper == 'C') | (upper == 'G') | (upper == 'T');
}

Lanes isGap(Lanes raw) { return (raw == '-') | (raw == '.'); }

// Counters of sixteen-column runs in which every column is three bases, or
// holds a gap or an N: the classes follow from how many columns agree in
// each pair of taxa, and the skipped columns from the gaps and the Ns.
struct RunCounters {
    Counters agree12 = {}, agree13 = {}, agree23 = {}, agreeAll = {}, gap = {}, n = {};
    std::uint64_t columns = 0;

    void addTo(SiteCounts &counts) const {
        const std::uint64_t all = laneSum(agreeAll);
        const std::uint64_t only12 = laneSum(agree12) - all;
        const std::uint64_t only13 = laneSum(agree13) - all;
        const std::uint64_t only23 = laneSum(agree23) - all;
        const std::uint64_t gaps = laneSum(gap);
        const std::uint64_t ambiguous = laneSum(n);
        const std::uint64_t bases = columns - gaps - ambiguous;
        counts.classes[TARNWICK_CLASS_XXX] += all;
        counts.classes[TARNWICK_CLASS_XXY] += only12;
        counts.classes[TARNWICK_CLASS_XYX] += only13;
        counts.classes[TARNWICK_CLASS_YXX] += only23;
        counts.classes[TARNWICK_CLASS_XYZ] += bases - all - only12 - only13 - only23;
        counts.skipped[TARNWICK_SKIP_GAP] += gaps;
        counts.skipped[TARNWICK_SKIP_AMBIGUOUS] += ambiguous;
    }
};

}  // namespace

std::uint64_t SiteCounts::usable() const {
    std::uint64_t sum = 0;
    for (std::uint64_t n : classes) {
        sum += n;
    }
    return sum;
}

std::uint64_t SiteCounts::columns() const {
    std::uint64_t sum = usable();
    for (std::uint64_t n : skipped) {
        sum += n;
    }
    return sum;
}

void SiteCounts::add(const SiteCounts &other) {
    for (int k = 0; k < TARNWICK_CLASSES; ++k) {
        classes[k] += other.classes[k];
    }
    for (int r = 0; r < TARNWICK_SKIP_REASONS; ++r) {
        skipped[r] += other.skipped[r];
    }
}

void countColumnsOneByOne(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, SiteCounts &counts) {
    for (std::size_t i = 0; i < n; ++i) {
        countColumn(a[i], b[i], c[i], counts);
    }
}

#if defined(TARNWICK_AVX2_KERNELS)
bool processorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

void countColumns(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                  std::size_t n, SiteCounts &counts) {
#if defined(TARNWICK_AVX2_KERNELS)
    if (processorHasAvx2()) {
        countColumnsAvx2(a, b, c, n, counts);
        return;
    }
#endif
    countColumnsPortable(a, b, c, n, counts);
}

// Runs of sixteen columns go through the lanes unless one of them holds a
// character other than a base, a gap or an N (another ambiguity code, or
// anything else): such a run, and the columns after the last whole run,
// go through the byte table one column at a time.
void countColumnsPortable(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                          std::size_t n, SiteCounts &counts) {
    std::size_t i = 0;
    while (n - i >= kLanes) {
        RunCounters run;
        for (std::size_t r = 0; r < kRunsBeforeOverflow && n - i >= kLanes; ++r, i += kLanes) {
            const Lanes ra = load(a + i), rb = load(b + i), rc = load(c + i);
            const Lanes ua = upperWithUAsT(ra), ub = upperWithUAsT(rb), uc = upperWithUAsT(rc);
            const Lanes bases = isBase(ua) & isBase(ub) & isBase(uc);
            const Lanes gap = isGap(ra) | isGap(rb) | isGap(rc);
            const Lanes nWithoutGap = ((ua == 'N') | (ub == 'N') | (uc == 'N')) & ~gap;
            if (anyLane(~(bases | gap | nWithoutGap))) {
                for (std::size_t j = i; j < i + kLanes; ++j) {
                    countColumn(a[j], b[j], c[j], counts);
                }
                continue;
            }
            const Lanes agree12 = (ua == ub) & bases;
            const Lanes agree13 = (ua == uc) & bases;
            run.agree12 -= asCounters(agree12);
            run.agree13 -= asCounters(agree13);
            run.agree23 -= asCounters((ub == uc) & bases);
            run.agreeAll -= asCounters(agree12 & agree13);
            run.gap -= asCounters(gap);
            run.n -= asCounters(nWithoutGap);
            run.columns += kLanes;
        }
        run.addTo(counts);
    }
    for (; i < n; ++i) {
        countColumn(a[i], b[i], c[i], counts);
    }
}

namespace {

// The default splits one locus into this many blocks, grouped from between
// kFineBlocks / 2 and kFineBlocks fine blocks (fewer in a short alignment).
constexpr std::size_t kDefaultBlocks = 100;
constexpr std::size_t kFineBlocks = 2000;

}  // namespace

BlockTally::BlockTally(long long blockLength, std::size_t keep)
    : blockLength_(blockLength), keep_(keep) {}

void BlockTally::keep(const SiteCounts &block) {
    if (kept_.size() < keep_) {
        kept_.push_back(block);
    }
    total_.add(block);
    ++blockCount_;
}

void BlockTally::close() {
    keep(current_);
    current_ = SiteCounts();
    inCurrent_ = 0;
}

void BlockTally::closeFine() {
    fine_.push_back(current_);
    locus_.add(current_);
    current_ = SiteCounts();
    inCurrent_ = 0;
    if (fine_.size() == kFineBlocks) {
        for (std::size_t i = 0; i < fine_.size() / 2; ++i) {
            SiteCounts merged = fine_[2 * i];
            merged.add(fine_[2 * i + 1]);
            fine_[i] = merged;
        }
        fine_.resize(fine_.size() / 2);
        fineLength_ *= 2;
    }
}

std::uint64_t BlockTally::openLength() const {
    return blockLength_ == TARNWICK_BLOCK_DEFAULT ? fineLength_
                                                  : static_cast<std::uint64_t>(blockLength_);
}

void BlockTally::add(const unsigned char *a, const unsigned char *b, const unsigned char *c,
                     std::size_t n) {
    if (blockLength_ == TARNWICK_BLOCK_NONE || blockLength_ == TARNWICK_BLOCK_PER_LOCUS) {
        countColumns(a, b, c, n, current_);
        return;
    }
    while (n > 0) {
        const std::uint64_t length = openLength();
        const std::uint64_t room = length - inCurrent_;
        const std::size_t take = n < room ? n : static_cast<std::size_t>(room);
        countColumns(a, b, c, take, current_);
        inCurrent_ += take;
        a += take;
        b += take;
        c += take;
        n -= take;
        if (inCurrent_ == length) {
            if (blockLength_ == TARNWICK_BLOCK_DEFAULT) {
                closeFine();
            } else {
                close();
            }
        }
    }
}

void BlockTally::endLocus() {
    if (blockLength_ == TARNWICK_BLOCK_DEFAULT) {
        if (inCurrent_ > 0) {
            closeFine();
        }
        loci_.push_back(locus_);
        locus_ = SiteCounts();
        return;
    }
    if (blockLength_ == TARNWICK_BLOCK_PER_LOCUS || inCurrent_ > 0) {
        close();
    }
}

void BlockTally::finish() {
    if (blockLength_ == TARNWICK_BLOCK_NONE) {
        close();
    }
    if (blockLength_ != TARNWICK_BLOCK_DEFAULT) {
        return;
    }
    if (loci_.size() > 1) {
        for (const SiteCounts &locus : loci_) {
            keep(locus);
        }
        return;
    }
    const std::size_t n = fine_.size();
    const std::size_t groups = n < kDefaultBlocks ? n : kDefaultBlocks;
    for (std::size_t g = 0; g < groups; ++g) {
        SiteCounts block;
        for (std::size_t i = g * n / groups; i < (g + 1) * n / groups; ++i) {
            block.add(fine_[i]);
        }
        keep(block);
    }
    if (groups == 0) {
        keep(SiteCounts());
    }
}

}  // namespace tarnwick_inference
