// Measures where the module's closed form is accurate (accuracy.hpp says what
// that means) and checks the region that the inference library accepts
// against it: over a grid of the whole range of doubles and over log-uniform
// random samples, every point is evaluated through tripleProb, classified as
// inside or outside by tarnwick_check_parameters, and assessed. For each
// parameter and side, the failing point outside the region through that
// parameter alone that lies nearest to the region is reported: what breaks
// just beyond the edge.
//
//   measure_region [--quick] [--jobs N]
//
// Exits 1 when a point inside the region fails. --quick measures every
// fourth grid value along each axis and 64000 points of each sample, in
// seconds; the full run takes several minutes on 16 cores. The module's trace lines go to the
// null device; the work is spread over processes, as the lines of one
// process share one lock.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "accuracy.hpp"
#include "tarnwick_inference.h"

namespace {

using tarnwick_region::Assessment;
using tarnwick_region::component;
using tarnwick_region::kFailureKinds;
using tarnwick_region::kFailureNames;
using tarnwick_region::Parameters;
using tarnwick_region::withComponent;

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kUnit53 = 0x1p-53;
const char *const kNames[4] = {"tau", "t12", "thetaRoot", "thetaInner"};

bool accepted(const Parameters &p) {
    int status = -1;
    int where = -1;
    tarnwick_check_parameters(&p.tau, &p.t12, &p.thetaRoot, &p.thetaInner, &status, &where, nullptr,
                              nullptr);
    return status == TARNWICK_OK;
}

// A point well inside the region, for telling which parameters put a point
// outside: parameter i does when the interior point with it alone replaced
// is rejected.
constexpr Parameters kInterior = {0.01, 0.01, 0.01, 0.01};

struct Nearest {
    bool found;
    double value;
    Parameters at;
    unsigned failures;
};

// Counts and extremes over a set of points; plain data, so that a worker
// process hands it back through a pipe.
struct Tally {
    std::int64_t points;
    std::int64_t inside;
    std::int64_t failingInside;
    std::int64_t failingOutside;
    std::int64_t kindInside[kFailureKinds];
    std::int64_t kindOutside[kFailureKinds];
    std::int64_t failingBeyondSeveral;  // failing, two or more parameters outside
    double maxSumError;                 // over accurate points inside
    Parameters atMaxSum;
    double maxReferenceError;
    Parameters atMaxReference;
    Nearest firstFailureInside;
    Nearest nearest[4][2];  // [parameter][0: below the region, 1: above]
};

void add(Tally &t, const Parameters &p) {
    const Assessment a = tarnwick_region::assess(p);
    ++t.points;
    if (accepted(p)) {
        ++t.inside;
        if (a.accurate()) {
            if (a.sumError > t.maxSumError) {
                t.maxSumError = a.sumError;
                t.atMaxSum = p;
            }
            if (a.referenceError > t.maxReferenceError) {
                t.maxReferenceError = a.referenceError;
                t.atMaxReference = p;
            }
            return;
        }
        ++t.failingInside;
        for (int k = 0; k < kFailureKinds; ++k) {
            t.kindInside[k] += (a.failures >> k) & 1u;
        }
        if (!t.firstFailureInside.found) {
            t.firstFailureInside = {true, 0.0, p, a.failures};
        }
        return;
    }
    if (a.accurate()) {
        return;
    }
    ++t.failingOutside;
    for (int k = 0; k < kFailureKinds; ++k) {
        t.kindOutside[k] += (a.failures >> k) & 1u;
    }
    int outside = 0;
    int which = -1;
    for (int i = 0; i < 4; ++i) {
        if (!accepted(withComponent(kInterior, i, component(p, i)))) {
            ++outside;
            which = i;
        }
    }
    if (outside != 1) {
        ++t.failingBeyondSeveral;
        return;
    }
    const double v = component(p, which);
    const int side = v < component(kInterior, which) ? 0 : 1;
    Nearest &n = t.nearest[which][side];
    if (!n.found || (side == 0 ? v > n.value : v < n.value)) {
        n = {true, v, p, a.failures};
    }
}

void merge(Tally &into, const Tally &t) {
    into.points += t.points;
    into.inside += t.inside;
    into.failingInside += t.failingInside;
    into.failingOutside += t.failingOutside;
    into.failingBeyondSeveral += t.failingBeyondSeveral;
    for (int k = 0; k < kFailureKinds; ++k) {
        into.kindInside[k] += t.kindInside[k];
        into.kindOutside[k] += t.kindOutside[k];
    }
    if (t.maxSumError > into.maxSumError) {
        into.maxSumError = t.maxSumError;
        into.atMaxSum = t.atMaxSum;
    }
    if (t.maxReferenceError > into.maxReferenceError) {
        into.maxReferenceError = t.maxReferenceError;
        into.atMaxReference = t.atMaxReference;
    }
    if (!into.firstFailureInside.found) {
        into.firstFailureInside = t.firstFailureInside;
    }
    for (int i = 0; i < 4; ++i) {
        for (int side = 0; side < 2; ++side) {
            const Nearest &n = t.nearest[i][side];
            Nearest &m = into.nearest[i][side];
            if (n.found && (!m.found || (side == 0 ? n.value > m.value : n.value < m.value))) {
                m = n;
            }
        }
    }
}

// Runs work(block, tally) for blocks 0 .. blocks - 1 in `jobs` processes and
// merges their tallies. A block's points depend on the block alone, so the
// result does not depend on the number of processes.
template <typename Work>
Tally inProcesses(int jobs, int blocks, Work work) {
    std::fflush(stdout);
    std::vector<pid_t> children;
    std::vector<int> pipes;
    for (int w = 0; w < jobs; ++w) {
        int fd[2];
        if (pipe(fd) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            std::exit(2);
        }
        if (pid == 0) {
            close(fd[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            Tally t{};
            for (int b = w; b < blocks; b += jobs) {
                work(b, t);
            }
            std::fflush(stdout);
            const char *bytes = reinterpret_cast<const char *>(&t);
            size_t left = sizeof t;
            while (left > 0) {
                const ssize_t n = write(fd[1], bytes, left);
                if (n <= 0) {
                    _exit(2);
                }
                bytes += n;
                left -= static_cast<size_t>(n);
            }
            _exit(0);
        }
        close(fd[1]);
        children.push_back(pid);
        pipes.push_back(fd[0]);
    }
    Tally total{};
    for (size_t w = 0; w < children.size(); ++w) {
        Tally t{};
        char *bytes = reinterpret_cast<char *>(&t);
        size_t got = 0;
        while (got < sizeof t) {
            const ssize_t n = read(pipes[w], bytes + got, sizeof t - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        close(pipes[w]);
        int status = 0;
        waitpid(children[w], &status, 0);
        if (got != sizeof t || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "measure_region: a worker process failed\n");
            std::exit(2);
        }
        merge(total, t);
    }
    return total;
}

void push(std::vector<double> &v, int fromExponent, int toExponent, int stepsPerDecade) {
    for (int i = fromExponent * stepsPerDecade; i <= toExponent * stepsPerDecade; ++i) {
        // Whole decades exactly as their decimal literal reads.
        char text[32];
        if (i % stepsPerDecade == 0) {
            std::snprintf(text, sizeof text, "1e%d", i / stepsPerDecade);
            v.push_back(std::strtod(text, nullptr));
        } else {
            v.push_back(std::pow(10.0, static_cast<double>(i) / stepsPerDecade));
        }
    }
}

void pushDecades(std::vector<double> &v, int fromExponent, int toExponent, int step) {
    for (int e = fromExponent; e <= toExponent; e += step) {
        push(v, e, e, 1);
    }
}

// Times: below 0 (outside), 0, the subnormals and the smallest normal, every
// tenth decade up to 1e-30, half decades where the probabilities change,
// then up to the largest double.
std::vector<double> timeValues() {
    std::vector<double> v = {-1e3,       -1.0, -1e-3,     -1e-10, -1e-300,
                             -kSmallest, 0.0,  kSmallest, 1e-320, kSmallestNormal};
    pushDecades(v, -300, -30, 10);
    v.push_back(1e-25);
    v.push_back(1e-20);
    push(v, -15, 4, 2);
    for (double x :
         {1e5, 1e10, 1e20, 1e50, 1e100, 1e150, 1e200, 1e250, 1e300, 1e307, kMax / 2, kMax}) {
        v.push_back(x);
    }
    return v;
}

// Thetas: the subnormals, every tenth decade, ten steps a decade across the
// lower edge (1e-10 to 1e-6, with the doubles next to 1e-7), half decades
// through the usual scales, then decades across the upper edge (with the
// doubles next to 1e150) up to the largest double.
std::vector<double> thetaValues() {
    std::vector<double> v = {kSmallest, 1e-320, 1e-310, kSmallestNormal};
    pushDecades(v, -300, -20, 10);
    v.push_back(1e-15);
    v.push_back(1e-12);
    push(v, -10, -6, 10);
    v.push_back(std::nextafter(1e-7, 0.0));
    v.push_back(std::nextafter(1e-7, 1.0));
    push(v, -5, 10, 2);
    for (double x : {1e12, 1e15, 1e20}) {
        v.push_back(x);
    }
    pushDecades(v, 30, 140, 10);
    for (double x : {1e145, 1e149, std::nextafter(1e150, 0.0), 1e150, std::nextafter(1e150, kMax),
                     1e151, 1e155, 1e160, 1e200, 1e250, 1e290, 1e295, 1e300, 1e305, kMax}) {
        v.push_back(x);
    }
    return v;
}

std::vector<double> everyFourth(const std::vector<double> &v) {
    std::vector<double> r;
    for (size_t i = 0; i < v.size(); i += 4) {
        r.push_back(v[i]);
    }
    return r;
}

// A log-uniform sampler of one parameter: with probability `zeros` exactly
// 0, else 10^u for u uniform over [log10 lo, log10 hi], at most hi.
struct LogUniform {
    double lo;
    double hi;
    double zeros;
    double operator()(std::mt19937_64 &g) const {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        if (zeros > 0 && u(g) < zeros) {
            return 0.0;
        }
        const double x = std::pow(10.0, std::log10(lo) + (std::log10(hi) - std::log10(lo)) * u(g));
        return x < lo ? lo : (x > hi ? hi : x);
    }
};

struct Sample {
    const char *what;
    LogUniform tau;
    LogUniform t12;
    LogUniform thetaRoot;
    LogUniform thetaInner;
};

std::string units53(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g (%.2f * 2^-53)", x, x / kUnit53);
    return text;
}

std::string failureList(unsigned failures) {
    std::string s;
    for (int k = 0; k < kFailureKinds; ++k) {
        if ((failures >> k) & 1u) {
            s += (s.empty() ? "" : "; ") + std::string(kFailureNames[k]);
        }
    }
    return s;
}

std::string kindCounts(const std::int64_t (&kinds)[kFailureKinds]) {
    std::string s;
    for (int k = 0; k < kFailureKinds; ++k) {
        s += (k == 0 ? "" : ", ") + std::string(kFailureNames[k]) + " " + std::to_string(kinds[k]);
    }
    return s;
}

void report(const Tally &t) {
    std::printf("  points %" PRId64 ", inside the region %" PRId64 ", outside %" PRId64 "\n",
                t.points, t.inside, t.points - t.inside);
    std::printf("  inside: %" PRId64 " failing", t.failingInside);
    if (t.failingInside > 0) {
        std::printf(" (%s), e.g. %s: %s", kindCounts(t.kindInside).c_str(),
                    tarnwick_region::describe(t.firstFailureInside.at).c_str(),
                    failureList(t.firstFailureInside.failures).c_str());
    }
    std::printf("\n");
    if (t.inside > 0) {
        std::printf("    largest |sum - 1| %s at %s\n", units53(t.maxSumError).c_str(),
                    tarnwick_region::describe(t.atMaxSum).c_str());
        std::printf("    largest |p - exact| %s at %s\n", units53(t.maxReferenceError).c_str(),
                    tarnwick_region::describe(t.atMaxReference).c_str());
    }
    if (t.points == t.inside) {
        return;
    }
    std::printf("  outside: %" PRId64 " failing (%s)\n", t.failingOutside,
                kindCounts(t.kindOutside).c_str());
    std::printf("    with two or more parameters outside: %" PRId64 "\n", t.failingBeyondSeveral);
    std::string none;
    for (int i = 0; i < 4; ++i) {
        for (int side = 0; side < 2; ++side) {
            const Nearest &n = t.nearest[i][side];
            const std::string edge = std::string(kNames[i]) + (side == 0 ? " below" : " above");
            if (!n.found) {
                none += (none.empty() ? "" : ", ") + edge;
                continue;
            }
            std::printf("    nearest failure with %s the region alone: %s = %.17g\n", edge.c_str(),
                        kNames[i], n.value);
            std::printf("      at %s: %s\n", tarnwick_region::describe(n.at).c_str(),
                        failureList(n.failures).c_str());
        }
    }
    if (!none.empty()) {
        std::printf("    no failure with one parameter alone outside: %s\n", none.c_str());
    }
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = false;
    int jobs = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: measure_region [--quick] [--jobs N]\n");
            return 2;
        }
    }
    jobs = jobs < 1 ? 1 : (jobs > 64 ? 64 : jobs);

    char region[TARNWICK_MESSAGE_SIZE];
    const int regionSize = sizeof region;
    tarnwick_region_text(region, &regionSize);
    std::printf("region: %s\n", region);
    std::printf("accurate: every probability finite and in [0, 1], |sum - 1| <= %s,\n",
                units53(tarnwick_region::kSumTolerance).c_str());
    std::printf("  each within %s of the closed form in extended precision\n",
                units53(tarnwick_region::kReferenceTolerance).c_str());

    bool fails = false;

    const std::vector<double> times = quick ? everyFourth(timeValues()) : timeValues();
    const std::vector<double> thetas = quick ? everyFourth(thetaValues()) : thetaValues();
    std::printf("\ngrid: %zu tau x %zu t12 x %zu thetaRoot x %zu thetaInner\n", times.size(),
                times.size(), thetas.size(), thetas.size());
    const Tally grid = inProcesses(jobs, static_cast<int>(times.size()), [&](int b, Tally &t) {
        for (double t12 : times) {
            for (double thetaRoot : thetas) {
                for (double thetaInner : thetas) {
                    add(t, {times[static_cast<size_t>(b)], t12, thetaRoot, thetaInner});
                }
            }
        }
    });
    report(grid);
    fails = fails || grid.failingInside > 0;

    const double thetaCorner = 1e-7;
    const Sample samples[] = {
        {"the whole region",
         {kSmallest, kMax, 0.05},
         {kSmallest, kMax, 0.05},
         {thetaCorner, 1e150, 0.0},
         {thetaCorner, 1e150, 0.0}},
        {"the corner of small times and thetas",
         {1e-12, 1e-3, 0.05},
         {1e-12, 1e-3, 0.05},
         {thetaCorner, 1e-4, 0.0},
         {thetaCorner, 1e-4, 0.0}},
        {"population-genetic scales",
         {1e-4, 1e-1, 0.05},
         {1e-4, 1.0, 0.05},
         {1e-5, 1e-1, 0.0},
         {1e-5, 1e-1, 0.0}},
        {"thetaRoot one decade below the region",
         {1e-12, 1e-3, 0.05},
         {1e-12, 1e-3, 0.05},
         {1e-8, thetaCorner, 0.0},
         {thetaCorner, 1e-4, 0.0}},
        {"thetaInner one decade below the region",
         {1e-12, 1e-3, 0.05},
         {1e-12, 1e-3, 0.05},
         {thetaCorner, 1e-4, 0.0},
         {1e-8, thetaCorner, 0.0}},
        {"thetaRoot times thetaInner beyond the largest double",
         {1e-3, 1e3, 0.05},
         {1e-3, 1e3, 0.05},
         {1e150, kMax, 0.0},
         {1e-7, 1e150, 0.0}},
    };
    const int blocks = 64;
    const std::int64_t perBlock = quick ? 1000 : 160000;
    for (const Sample &s : samples) {
        std::printf("\nrandom, %s: %" PRId64
                    " points, log-uniform tau [%g, %g], t12 [%g, %g],\n"
                    "  thetaRoot [%g, %g], thetaInner [%g, %g] (times 0 with probability %g)\n",
                    s.what, perBlock * blocks, s.tau.lo, s.tau.hi, s.t12.lo, s.t12.hi,
                    s.thetaRoot.lo, s.thetaRoot.hi, s.thetaInner.lo, s.thetaInner.hi, s.tau.zeros);
        const Tally t = inProcesses(jobs, blocks, [&](int b, Tally &tally) {
            std::mt19937_64 g(static_cast<std::uint64_t>(b) + 1);
            for (std::int64_t i = 0; i < perBlock; ++i) {
                Parameters p{};
                p.tau = s.tau(g);
                p.t12 = s.t12(g);
                p.thetaRoot = s.thetaRoot(g);
                p.thetaInner = s.thetaInner(g);
                add(tally, p);
            }
        });
        report(t);
        fails = fails || t.failingInside > 0;
    }
    std::printf("\n%s\n", fails ? "FAILED: points inside the region are not accurate"
                                : "every point inside the region is accurate");
    return fails ? 1 : 0;
}
