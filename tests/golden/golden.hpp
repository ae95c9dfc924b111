// The golden table: the bits that the site-pattern exports give at a spread
// of parameter sets, and the codes that simnucleotides gives from fixed
// seeds, recorded once as hex doubles. Every build of the module on this
// platform must reproduce them exactly. The generator, the golden test and
// the reliability tests read and evaluate the table through this header; it
// needs only dlfcn and the C++ standard library, not GoogleTest.
//
// Format, one record a line, '#' starting a comment:
//   probs TAU T12 THETAROOT THETAINNER PXXX PXXY PYXX PXYX PXYZ
//   sim SEED BRANCHLENGTH ANCESTRAL SIMULATED
// Doubles are written as hex() writes them; ANCESTRAL and SIMULATED are the codes, one
// decimal digit a site.
#ifndef TARNWICK_TESTS_GOLDEN_GOLDEN_HPP
#define TARNWICK_TESTS_GOLDEN_GOLDEN_HPP

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bits.hpp"

namespace tarnwick_golden {

using PatternFn = double(double, double, double, double);
using TripleProbFn = void(const double *, const double *, const double *, const double *, double *,
                          double *, double *, double *, double *);
using SimnucleotidesFn = void(const int *, const int *, const double *, int *);

struct Params {
    double tau;
    double t12;
    double thetaRoot;
    double thetaInner;
};

// The five site-pattern classes, in the order of tripleProb's outputs.
inline constexpr int kClasses = 5;
inline constexpr const char *kClassNames[kClasses] = {"pxxx", "pxxy", "pyxx", "pxyx", "pxyz"};
using Five = std::array<double, kClasses>;

using tarnwick_test::bitsOf;
using tarnwick_test::sameBits;

// The double as the table writes it: %a, except that a NaN shows its sign
// and all 52 bits of its mantissa as [-]nan(0xMANTISSA), so that signalling
// NaNs such as R's NA (mantissa 0x7a2) read back unchanged.
inline std::string hex(double x) {
    char text[48];
    if (x != x) {
        const std::uint64_t b = bitsOf(x);
        std::snprintf(text, sizeof text, "%snan(0x%llx)", (b >> 63) != 0 ? "-" : "",
                      static_cast<unsigned long long>(b & ((std::uint64_t{1} << 52) - 1)));
    } else {
        std::snprintf(text, sizeof text, "%a", x);
    }
    return text;
}

inline std::string describe(const Params &p) {
    return "tau " + hex(p.tau) + ", t12 " + hex(p.t12) + ", thetaRoot " + hex(p.thetaRoot) +
           ", thetaInner " + hex(p.thetaInner);
}

// The exports that the table records, resolved from one loaded module.
struct Exports {
    PatternFn *pattern[kClasses] = {};
    TripleProbFn *tripleProb = nullptr;
    SimnucleotidesFn *simnucleotides = nullptr;

    bool complete() const {
        for (PatternFn *f : pattern) {
            if (f == nullptr) {
                return false;
            }
        }
        return tripleProb != nullptr && simnucleotides != nullptr;
    }
};

inline Exports resolveExports(void *handle) {
    Exports e;
    for (int c = 0; c < kClasses; ++c) {
        e.pattern[c] = reinterpret_cast<PatternFn *>(dlsym(handle, kClassNames[c]));
    }
    e.tripleProb = reinterpret_cast<TripleProbFn *>(dlsym(handle, "tripleProb"));
    e.simnucleotides = reinterpret_cast<SimnucleotidesFn *>(dlsym(handle, "simnucleotides"));
    return e;
}

// The five single exports, one call each.
inline Five singleResults(const Exports &e, const Params &p) {
    Five r{};
    for (int c = 0; c < kClasses; ++c) {
        r[c] = e.pattern[c](p.tau, p.t12, p.thetaRoot, p.thetaInner);
    }
    return r;
}

// One tripleProb call.
inline Five tripleProbResults(const Exports &e, const Params &p) {
    Five r{};
    e.tripleProb(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &r[0], &r[1], &r[2], &r[3], &r[4]);
    return r;
}

// A simulated sequence: the C runtime's generator seeded with `seed`, then
// one simnucleotides call over `ancestral`.
struct SequenceCase {
    unsigned seed;
    double branchLength;
    std::vector<int> ancestral;
};

inline std::vector<int> simulate(const Exports &e, const SequenceCase &s) {
    const int count = static_cast<int>(s.ancestral.size());
    std::vector<int> out(s.ancestral.size(), -1);
    std::srand(s.seed);
    e.simnucleotides(s.ancestral.data(), &count, &s.branchLength, out.data());
    return out;
}

struct ProbabilityRow {
    Params params;
    Five expected;
};

struct SequenceRow {
    SequenceCase input;
    std::vector<int> expected;
};

struct Table {
    std::vector<ProbabilityRow> probabilities;
    std::vector<SequenceRow> sequences;
};

inline std::string digits(const std::vector<int> &codes) {
    std::string text;
    for (int c : codes) {
        text += (c >= 0 && c <= 9) ? static_cast<char>('0' + c) : '?';
    }
    return text;
}

inline bool parseDouble(const std::string &word, double *value) {
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    constexpr std::uint64_t kExponent = std::uint64_t{0x7ff} << 52;
    constexpr std::uint64_t kMantissa = (std::uint64_t{1} << 52) - 1;
    const bool negative = !word.empty() && word[0] == '-';
    const std::string unsigned_ = negative ? word.substr(1) : word;
    if (unsigned_.rfind("nan(0x", 0) == 0 && unsigned_.back() == ')') {
        char *end = nullptr;
        const unsigned long long mantissa = std::strtoull(unsigned_.c_str() + 6, &end, 16);
        if (*end != ')' || mantissa == 0 || mantissa > kMantissa) {
            return false;
        }
        const std::uint64_t bits = (negative ? kSign : 0) | kExponent | mantissa;
        std::memcpy(value, &bits, sizeof *value);
        return true;
    }
    char *end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0';
}

inline bool parseDigits(const std::string &word, std::vector<int> *codes) {
    codes->clear();
    for (char ch : word) {
        if (ch < '0' || ch > '9') {
            return false;
        }
        codes->push_back(ch - '0');
    }
    return true;
}

// Reads the table at `path`; on failure returns false with the reason in
// `error`.
inline bool readTable(const std::string &path, Table *table, std::string *error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) {
            continue;
        }
        std::vector<std::string> fields;
        for (std::string w; words >> w;) {
            fields.push_back(w);
        }
        if (kind == "probs" && fields.size() == 4 + kClasses) {
            ProbabilityRow row{};
            double *params[] = {&row.params.tau, &row.params.t12, &row.params.thetaRoot,
                                &row.params.thetaInner};
            bool ok = true;
            for (int i = 0; i < 4; ++i) {
                ok = ok && parseDouble(fields[i], params[i]);
            }
            for (int c = 0; c < kClasses; ++c) {
                ok = ok && parseDouble(fields[4 + c], &row.expected[c]);
            }
            if (!ok) {
                *error = where + "a field is not a double";
                return false;
            }
            table->probabilities.push_back(row);
        } else if (kind == "sim" && fields.size() == 4) {
            SequenceRow row{};
            char *end = nullptr;
            const unsigned long seed = std::strtoul(fields[0].c_str(), &end, 10);
            if (*end != '\0' || !parseDouble(fields[1], &row.input.branchLength) ||
                !parseDigits(fields[2], &row.input.ancestral) ||
                !parseDigits(fields[3], &row.expected) ||
                row.input.ancestral.size() != row.expected.size()) {
                *error = where + "malformed sim record";
                return false;
            }
            row.input.seed = static_cast<unsigned>(seed);
            table->sequences.push_back(row);
        } else {
            *error = where + "unknown or incomplete record '" + kind + "'";
            return false;
        }
    }
    if (table->probabilities.empty() || table->sequences.empty()) {
        *error = path + ": no probs or no sim records";
        return false;
    }
    return true;
}

// Points standard output (descriptor 1) at /dev/null while it lives, so that
// the trace lines of the module go nowhere; what was buffered goes out first.
class SilencedStdout {
public:
    SilencedStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        std::FILE *sink = std::fopen("/dev/null", "w");
        if (sink != nullptr) {
            dup2(fileno(sink), 1);
            std::fclose(sink);
        }
    }
    ~SilencedStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    SilencedStdout(const SilencedStdout &) = delete;
    SilencedStdout &operator=(const SilencedStdout &) = delete;

private:
    int saved_ = -1;
};

}  // namespace tarnwick_golden

#endif
