#include "fit/one_step.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "fit/estimate.hpp"
#include "tarnwick_inference.h"

namespace tarnwick_inference {

namespace {

// The coordinate u moved by the step d on its parameter's own scale: a log
// coordinate's value x to x (1 + d), a logit's phi to phi + phi (1 - phi) d
// (kept within [0, 1]), which is u + d to first order. A parameter the data
// fix loosely near 0 (a large d) then goes to 0, where a fresh fit takes
// it, rather than far above it as exp(u + d) would.
double stepped(Coordinate c, double u, double d) {
    if (c == Coordinate::LogitPhi) {
        const double phi = 1.0 / (1.0 + std::exp(-u));
        const double moved = std::fmin(1.0, std::fmax(0.0, phi + phi * (1.0 - phi) * d));
        return std::log(moved) - std::log1p(-moved);
    }
    return u + std::log(std::fmax(0.0, 1.0 + d));
}

}  // namespace

Statistics oneStepStatistics(const Likelihood &data, const Maximum &best) {
    struct At {
        Submodel model;
        Point u{};
        Merged pi{};
        double jacobian[kMerged][kMaxFree] = {};
        bool ok = false;
    };
    auto at = std::make_shared<At>();
    at->model = best.model;
    at->u = best.u;
    at->ok = best.ok && data.probabilities(best.model.parameters(best.u), at->pi) &&
             probabilityJacobian(data, best.model, best.u, at->pi, at->jacobian);
    return [at](const Counts &counts, std::vector<double> &values) {
        if (!at->ok) {
            return false;
        }
        const Likelihood other(counts);  // its merged classes and sites
        const Merged &m = other.merged();
        const double n = other.sites();
        const int d = at->model.size;
        double score[kMaxFree] = {};
        double information[kMaxFree][kMaxFree] = {};
        for (int j = 0; j < kMerged; ++j) {
            for (int a = 0; a < d; ++a) {
                score[a] += m[j] / at->pi[j] * at->jacobian[j][a];
                for (int b = 0; b < d; ++b) {
                    information[a][b] += n * at->jacobian[j][a] * at->jacobian[j][b] / at->pi[j];
                }
            }
        }
        double step[kMaxFree] = {};
        if (d > 0 && !choleskySolve(d, information, score, step)) {
            return false;
        }
        Point u = at->u;
        for (int a = 0; a < d; ++a) {
            u[a] = stepped(at->model.coordinates[static_cast<std::size_t>(a)], u[a], step[a]);
        }
        const Parameters x = at->model.parameters(at->model.clamp(u));
        for (int i = 0; i < kNaturals; ++i) {
            values[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
        }
        values[TARNWICK_PARAM_M12] = meanCoalescenceAge(x);
        constexpr std::size_t kReported = TARNWICK_PARAMS;
        for (std::size_t i = kReported; i < values.size() && i < 2 * kReported; ++i) {
            const double v = values[i - kReported];
            values[i] = v > 0.0 ? std::log(v) : std::numeric_limits<double>::quiet_NaN();
        }
        return true;
    };
}

}  // namespace tarnwick_inference
