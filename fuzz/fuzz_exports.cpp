// libFuzzer target: arbitrary doubles and ints into every export that takes
// its arguments by value, and into tripleProb and simnucleotides with valid
// buffers, through the module loaded as a host loads it. Besides crashes and
// sanitizer reports, it stops at the first broken property:
//   - nextNucleotide returns a code from 1 to 4, and so does every site that
//     simnucleotides writes; simulating in place gives the same codes;
//   - the five results of tripleProb carry the bits of the five single
//     pattern functions (a NaN matches any NaN: where a NaN argument meets a
//     NaN that the arithmetic makes, which payload survives depends on how
//     the compiler orders the operands of + and *);
//   - for tau and t12 in [0, 1000] and both thetas in [1e-9, 1e6] the five
//     results are finite and add up to 1 within 1e-15;
//   - caseIprob does not read t12, caseIIprob reads only thetaRoot, alpha
//     and beta, and the per-case functions treat every nonzero case flag as 1;
//   - findMaxtrixElement returns the element at (col - 1) * nrow + row - 1.
//
// Input layout, little-endian, zero-filled past its end: six doubles (tau,
// t12, thetaRoot, thetaInner, alpha, beta), four 32-bit words (case flag and
// code, count, seed, matrix shape), then 32-bit codes for the sequence.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarnwick.h"

namespace {

// The range of parameters over which the five results add up to 1.
constexpr double kBranchMax = 1000.0;
constexpr double kThetaMin = 1e-9;
constexpr double kThetaMax = 1e6;
constexpr double kSumTolerance = 1e-15;

constexpr int kMaxSites = 64;
constexpr int kMaxMatrixSide = 8;

struct Exports {
    decltype(&::findMaxtrixElement) findMaxtrixElement;
    decltype(&::caseIprob) caseIprob;
    decltype(&::caseIIprob) caseIIprob;
    decltype(&::p0) perCase[4];
    decltype(&::pxxx) pattern[5];
    decltype(&::tripleProb) tripleProb;
    decltype(&::rndu) rndu;
    decltype(&::nextNucleotide) nextNucleotide;
    decltype(&::simnucleotides) simnucleotides;
};

Exports exports;

void *resolve(void *handle, const char *name) {
    void *symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "fuzz_exports: export %s does not resolve\n", name);
        std::abort();
    }
    return symbol;
}

template <typename F>
void resolveInto(void *handle, const char *name, F *slot) {
    *slot = reinterpret_cast<F>(resolve(handle, name));
}

[[noreturn]] void broken(const char *property, const double *d, int word) {
    std::fprintf(stderr, "property broken: %s\n  doubles %a %a %a %a %a %a, first word %d\n",
                 property, d[0], d[1], d[2], d[3], d[4], d[5], word);
    std::abort();
}

std::uint64_t bitsOf(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool sameBits(double a, double b) { return bitsOf(a) == bitsOf(b); }

bool sameResult(double a, double b) { return sameBits(a, b) || (a != a && b != b); }

// Reads the input front to back; past its end every value is 0.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::uint64_t word64() { return take(8); }
    std::uint32_t word32() { return static_cast<std::uint32_t>(take(4)); }
    double real() {
        const std::uint64_t b = word64();
        double x = 0.0;
        std::memcpy(&x, &b, sizeof x);
        return x;
    }
    bool exhausted() const { return pos_ >= size_; }

private:
    std::uint64_t take(std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i, ++pos_) {
            if (pos_ < size_) {
                v |= static_cast<std::uint64_t>(data_[pos_]) << (8 * i);
            }
        }
        return v;
    }

    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// `raw` if it lies in [lo, hi]; otherwise a value in [lo, hi] spread from its
// bits, uniformly or, for the thetas, uniformly in the logarithm.
double intoRange(double raw, double lo, double hi, bool logarithmic) {
    if (raw >= lo && raw <= hi) {
        return raw;
    }
    const double u = static_cast<double>(bitsOf(raw) >> 11) * 0x1p-53;
    const double v = logarithmic ? lo * std::pow(hi / lo, u) : lo + (hi - lo) * u;
    return std::fmin(std::fmax(v, lo), hi);
}

void checkKernels(const double *d, int word) {
    const double k1 = exports.caseIprob(d[0], d[1], d[2], d[3], d[4], d[5]);
    if (!sameBits(k1, exports.caseIprob(d[0], d[5], d[2], d[3], d[4], d[5]))) {
        broken("caseIprob depends on t12", d, word);
    }
    const double k2 = exports.caseIIprob(d[0], d[1], d[2], d[3], d[4], d[5]);
    if (!sameBits(k2, exports.caseIIprob(d[4], d[5], d[2], d[0], d[4], d[5]))) {
        broken("caseIIprob depends on tau, t12 or thetaInner", d, word);
    }
}

void checkPerCase(const double *d, int caseII) {
    for (auto *f : exports.perCase) {
        const double asGiven = f(d[0], d[1], d[2], d[3], caseII);
        const double asFlag = f(d[0], d[1], d[2], d[3], caseII != 0 ? 1 : 0);
        if (!sameBits(asGiven, asFlag)) {
            broken("a nonzero case flag is not case II", d, caseII);
        }
    }
}

// tripleProb against the single pattern functions; returns its results.
void checkTripleProb(const double *d, int word, double *five) {
    const double tau = d[0], t12 = d[1], thetaRoot = d[2], thetaInner = d[3];
    exports.tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &five[0], &five[1], &five[2], &five[3],
                       &five[4]);
    for (int c = 0; c < 5; ++c) {
        const double single = exports.pattern[c](tau, t12, thetaRoot, thetaInner);
        if (!sameResult(five[c], single)) {
            std::fprintf(stderr, "result %d of tripleProb: %016llx, single function: %016llx\n", c,
                         static_cast<unsigned long long>(bitsOf(five[c])),
                         static_cast<unsigned long long>(bitsOf(single)));
            broken("tripleProb differs from the single pattern functions", d, word);
        }
    }
}

void checkSumToOne(const double *raw, int word) {
    const double d[6] = {intoRange(raw[0], 0.0, kBranchMax, false),
                         intoRange(raw[1], 0.0, kBranchMax, false),
                         intoRange(raw[2], kThetaMin, kThetaMax, true),
                         intoRange(raw[3], kThetaMin, kThetaMax, true),
                         raw[4],
                         raw[5]};
    double five[5];
    checkTripleProb(d, word, five);
    double sum = 0.0;
    for (double x : five) {
        if (!std::isfinite(x)) {
            broken("a result in the model's range is not finite", d, word);
        }
        sum += x;
    }
    if (!(std::fabs(sum - 1.0) <= kSumTolerance)) {
        std::fprintf(stderr, "sum - 1 = %a\n", sum - 1.0);
        broken("the five results do not add up to 1 within 1e-15", d, word);
    }
}

void checkMatrix(std::uint32_t shape, const double *d) {
    const int nrow = 1 + static_cast<int>(shape % kMaxMatrixSide);
    const int ncol = 1 + static_cast<int>((shape / kMaxMatrixSide) % kMaxMatrixSide);
    const int col = 1 + static_cast<int>((shape >> 6) % ncol);
    // A row beyond nrow reaches into later columns; it stays inside the array.
    const int row = 1 + static_cast<int>((shape >> 9) % (nrow * (ncol - col + 1)));
    std::vector<double> values(static_cast<std::size_t>(nrow) * ncol);
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = static_cast<double>(k) + 0.5;
    }
    const double element = exports.findMaxtrixElement(row, col, nrow, values.data());
    if (!sameBits(element, values[(col - 1) * nrow + row - 1])) {
        broken("findMaxtrixElement returns another element", d, static_cast<int>(shape));
    }
}

bool isCode(int code) { return code >= 1 && code <= 4; }

void checkSimulation(Reader &in, int code, std::int32_t countWord, unsigned seed, const double *d) {
    const double u = exports.rndu();
    if (!(u >= 0.0 && u < 1.0)) {
        broken("rndu is outside [0, 1)", d, code);
    }
    for (double branchLength : {d[4], d[0]}) {
        if (!isCode(exports.nextNucleotide(code, branchLength))) {
            broken("nextNucleotide returns a code outside 1 to 4", d, code);
        }
    }

    // From -kMaxSites to kMaxSites sites; the arrays hold exactly the count.
    const int count = countWord % (kMaxSites + 1);
    const std::size_t sites = count > 0 ? static_cast<std::size_t>(count) : 0;
    std::vector<int> seq(sites, code);
    for (std::size_t i = 0; i < sites && !in.exhausted(); ++i) {
        seq[i] = static_cast<int>(in.word32());
    }
    const double branchLength = d[4];
    std::vector<int> out(sites, 0);
    std::srand(seed);
    exports.simnucleotides(seq.data(), &count, &branchLength, out.data());
    for (int c : out) {
        if (!isCode(c)) {
            broken("simnucleotides writes a code outside 1 to 4", d, code);
        }
    }
    std::vector<int> inPlace = seq;
    std::srand(seed);
    exports.simnucleotides(inPlace.data(), &count, &branchLength, inPlace.data());
    if (inPlace != out) {
        broken("simulating in place gives other codes", d, code);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The trace lines of p1 go nowhere; libFuzzer reports on standard error.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    void *handle = dlopen(TARNWICK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "fuzz_exports: %s\n", dlerror());
        std::abort();
    }
    resolveInto(handle, "findMaxtrixElement", &exports.findMaxtrixElement);
    resolveInto(handle, "caseIprob", &exports.caseIprob);
    resolveInto(handle, "caseIIprob", &exports.caseIIprob);
    const char *perCase[] = {"p0", "p1", "p2", "p4"};
    for (int i = 0; i < 4; ++i) {
        resolveInto(handle, perCase[i], &exports.perCase[i]);
    }
    const char *patterns[] = {"pxxx", "pxxy", "pyxx", "pxyx", "pxyz"};
    for (int i = 0; i < 5; ++i) {
        resolveInto(handle, patterns[i], &exports.pattern[i]);
    }
    resolveInto(handle, "tripleProb", &exports.tripleProb);
    resolveInto(handle, "rndu", &exports.rndu);
    resolveInto(handle, "nextNucleotide", &exports.nextNucleotide);
    resolveInto(handle, "simnucleotides", &exports.simnucleotides);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Reader in(data, size);
    double d[6];
    for (double &x : d) {
        x = in.real();
    }
    const int word = static_cast<int>(in.word32());
    const auto countWord = static_cast<std::int32_t>(in.word32());
    const unsigned seed = in.word32();
    const std::uint32_t shape = in.word32();

    checkKernels(d, word);
    checkPerCase(d, word);
    double five[5];
    checkTripleProb(d, word, five);
    checkSumToOne(d, word);
    checkMatrix(shape, d);
    checkSimulation(in, word, countWord, seed, d);
    return 0;
}
