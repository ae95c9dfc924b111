#include "fit/scoring.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace tarnwick_inference {
namespace {

// Steps of the central differences in u (log or logit units): small enough
// for a truncation error of about h^2, large enough that the rounding of the
// probabilities (about 1e-16) stays far below the differences.
constexpr double kFirstStep = 1e-5;
constexpr double kSecondStep = 1e-4;
// A scoring step shorter than this in every coordinate ends the climb.
constexpr double kConverged = 1e-8;
constexpr int kHalvings = 30;
// The longest scoring step in any coordinate (log or logit units).
constexpr double kLongestStep = 2.0;
constexpr int kStalled = 3;
constexpr int kNewtonSteps = 20;

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// The scoring step with some coordinates held still: those that sit on a
// bound with the score pushing beyond it, those that a step would carry
// beyond one, and, where the information is singular, the one with the least
// information (a parameter at 0, on the log scale, carries none). The others
// then move as the reduced information asks.
bool projectedStep(const Submodel &model, const Point &u, const double (&score)[kMaxFree],
                   const double (&information)[kMaxFree][kMaxFree], double (&step)[kMaxFree]) {
    bool held[kMaxFree] = {};
    {
        Point pushed = u;
        for (int a = 0; a < model.size; ++a) {
            pushed[a] += score[a] > 0.0 ? 1e-3 : -1e-3;
        }
        const Point kept = model.clamp(pushed);
        for (int a = 0; a < model.size; ++a) {
            held[a] = kept[a] == u[a];
        }
    }
    for (int round = 0; round <= 2 * model.size; ++round) {
        int index[kMaxFree];
        int d = 0;
        for (int a = 0; a < model.size; ++a) {
            if (!held[a]) {
                index[d++] = a;
            }
        }
        for (double &value : step) {
            value = 0.0;
        }
        if (d == 0) {
            return true;
        }
        double reduced[kMaxFree][kMaxFree] = {};
        double rhs[kMaxFree] = {};
        for (int i = 0; i < d; ++i) {
            rhs[i] = score[index[i]];
            for (int j = 0; j < d; ++j) {
                reduced[i][j] = information[index[i]][index[j]];
            }
        }
        double solution[kMaxFree] = {};
        if (!choleskySolve(d, reduced, rhs, solution)) {
            int least = index[0];
            for (int i = 1; i < d; ++i) {
                if (information[index[i]][index[i]] < information[least][least]) {
                    least = index[i];
                }
            }
            held[least] = true;
            continue;
        }
        for (int i = 0; i < d; ++i) {
            step[index[i]] = solution[i];
        }
        bool changed = false;
        Point next = u;
        for (int a = 0; a < model.size; ++a) {
            next[a] += step[a];
        }
        const Point kept = model.clamp(next);
        for (int a = 0; a < model.size; ++a) {
            if (!held[a] && kept[a] != next[a] && kept[a] == u[a]) {
                held[a] = true;
                changed = true;
            }
        }
        if (!changed) {
            return true;
        }
    }
    return false;
}

}  // namespace

double logLikelihoodAt(const Likelihood &data, const Submodel &model, const Point &u) {
    Merged pi{};
    if (!data.probabilities(model.parameters(u), pi)) {
        return kMinusInfinity;
    }
    return data.logLikelihood(pi);
}

namespace {

// Where a climb stands: its point, the probabilities there and their
// log-likelihood.
struct ClimbState {
    Point u{};
    Merged pi{};
    double current = 0.0;
};

// The score sum_j (m_j / pi_j - n) J_j. The probabilities add up to 1, so
// sum_j J_j = 0 and this is the score sum_j m_j J_j / pi_j; written so, it
// is free of the rounding of the sum to 1, which the differences would
// otherwise magnify.
void addScore(const Merged &counts, const Merged &pi, double n,
              const double (&jacobian)[kMerged][kMaxFree], int size, double (&score)[kMaxFree]) {
    for (int j = 0; j < kMerged; ++j) {
        for (int a = 0; a < size; ++a) {
            score[a] += (counts[j] / pi[j] - n) * jacobian[j][a];
        }
    }
}

// The score and the expected information n sum_j J_j J_j' / pi_j at the
// state; false where the Jacobian cannot be evaluated.
bool scoreAndExpectedInformation(const Likelihood &data, const Submodel &model,
                                 const ClimbState &at, double (&score)[kMaxFree],
                                 double (&information)[kMaxFree][kMaxFree]) {
    double jacobian[kMerged][kMaxFree] = {};
    if (!probabilityJacobian(data, model, at.u, at.pi, jacobian)) {
        return false;
    }
    const Merged &counts = data.merged();
    const double n = data.sites();
    for (int j = 0; j < kMerged; ++j) {
        for (int a = 0; a < model.size; ++a) {
            score[a] += (counts[j] / at.pi[j] - n) * jacobian[j][a];
            for (int b = 0; b < model.size; ++b) {
                information[a][b] += n * jacobian[j][a] * jacobian[j][b] / at.pi[j];
            }
        }
    }
    return true;
}

// The step of one scoring iteration: I d = score where the information
// allows, else a step of 0.1 along the score. False when the climb has
// converged: the step's largest coordinate below kConverged, or the gain
// score . step / 2 it promises below gainTolerance, or no score left.
bool scoringStep(const Submodel &model, const Point &u, const double (&score)[kMaxFree],
                 const double (&information)[kMaxFree][kMaxFree], double gainTolerance,
                 double (&step)[kMaxFree]) {
    if (projectedStep(model, u, score, information, step)) {
        double largest = 0.0;
        double gain = 0.0;
        for (int a = 0; a < model.size; ++a) {
            largest = std::fmax(largest, std::fabs(step[a]));
            gain += 0.5 * score[a] * step[a];
        }
        return !(largest < kConverged || gain < gainTolerance);
    }
    // A singular information: climb along the score instead.
    double norm = 0.0;
    for (int a = 0; a < model.size; ++a) {
        norm += score[a] * score[a];
    }
    norm = std::sqrt(norm);
    if (!(norm > 0.0)) {
        return false;
    }
    for (int a = 0; a < model.size; ++a) {
        step[a] = 0.1 * score[a] / norm;
    }
    return true;
}

// Rounding of the sum n_k log p_k: a step that loses less than this has not
// made the likelihood fall.
double roundingSlack(double logLikelihood) { return 1e-13 * std::fabs(logLikelihood) + 1e-300; }

// Takes the step from the state, or the first of its tries that does not
// lower the likelihood. A step longer than kLongestStep in some coordinate
// is shortened to it; where such a step heads for a bound (a parameter
// going to 0, or phi to 0 or 1) the bound itself is tried first, since the
// maximum then often lies on it and the climb would otherwise crawl there;
// then the step halved kHalvings times. Returns whether the climb goes on:
// it moved by more than kConverged, and not for kStalled iterations running
// by no more than the rounding of the sum (as along the edge of the region,
// where every longer step fails and halving leaves ever shorter ones).
bool lineSearch(const Likelihood &data, const Submodel &model, const double (&step)[kMaxFree],
                ClimbState &state, int &stalled) {
    const double slack = roundingSlack(state.current);
    double largestStep = 0.0;
    for (int a = 0; a < model.size; ++a) {
        largestStep = std::fmax(largestStep, std::fabs(step[a]));
    }
    const bool toBound = largestStep > kLongestStep;
    const double shorten = toBound ? kLongestStep / largestStep : 1.0;
    auto nextTry = [&](int index) {
        Point next = state.u;
        if (toBound && index == 0) {
            for (int a = 0; a < model.size; ++a) {
                next[a] += step[a] * 1e6;
            }
            next = model.clamp(next);
            for (int a = 0; a < model.size; ++a) {
                if (std::fabs(step[a]) < kLongestStep) {
                    next[a] = state.u[a] + step[a];
                }
            }
            return model.clamp(next);
        }
        const double scale = std::ldexp(shorten, -(index - (toBound ? 1 : 0)));
        for (int a = 0; a < model.size; ++a) {
            next[a] += scale * step[a];
        }
        return model.clamp(next);
    };
    const int tries = kHalvings + (toBound ? 1 : 0);
    for (int t = 0; t < tries; ++t) {
        const Point next = nextTry(t);
        Merged piNext{};
        if (!data.probabilities(model.parameters(next), piNext)) {
            continue;
        }
        const double value = data.logLikelihood(piNext);
        if (value >= state.current - slack) {
            double largest = 0.0;
            for (int a = 0; a < model.size; ++a) {
                largest = std::fmax(largest, std::fabs(next[a] - state.u[a]));
            }
            state.u = next;
            state.pi = piNext;
            stalled = value - state.current <= slack ? stalled + 1 : 0;
            state.current = value > state.current ? value : state.current;
            return largest > kConverged && stalled < kStalled;
        }
    }
    return false;
}

// Fisher scoring from the state for at most maxIterations iterations: the
// step solves I(u) d = score(u) with the expected information, then the
// line search. Returns the iterations taken.
int fisherScoring(const Likelihood &data, const Submodel &model, const ClimbSettings &settings,
                  ClimbState &state) {
    int iteration = 0;
    int stalled = 0;
    while (model.size > 0 && iteration < settings.maxIterations) {
        ++iteration;
        double score[kMaxFree] = {};
        double information[kMaxFree][kMaxFree] = {};
        if (!scoreAndExpectedInformation(data, model, state, score, information)) {
            break;
        }
        double step[kMaxFree] = {};
        if (!scoringStep(model, state.u, score, information, settings.gainTolerance, step) ||
            !lineSearch(data, model, step, state, stalled)) {
            break;
        }
    }
    return iteration;
}

// Fisher scoring steers by the expected information, which where the model
// fits the counts poorly can point along a ridge and stop short of its
// crest; Newton steps with the observed information then finish the climb,
// at most kNewtonSteps of them, each (or its half, quarter, ...) kept only
// where it gains more than the rounding of the sum.
void newtonPolish(const Likelihood &data, const Submodel &model, ClimbState &state) {
    const Merged &counts = data.merged();
    const double n = data.sites();
    for (int polish = 0; model.size > 0 && polish < kNewtonSteps; ++polish) {
        double jacobian[kMerged][kMaxFree] = {};
        double information[kMaxFree][kMaxFree] = {};
        if (!probabilityJacobian(data, model, state.u, state.pi, jacobian) ||
            !observedInformation(data, model, state.u, information)) {
            break;
        }
        double score[kMaxFree] = {};
        addScore(counts, state.pi, n, jacobian, model.size, score);
        double step[kMaxFree] = {};
        if (!projectedStep(model, state.u, score, information, step)) {
            break;
        }
        const double slack = roundingSlack(state.current);
        bool gained = false;
        double scale = 1.0;
        for (int h = 0; h < kHalvings && !gained; ++h, scale *= 0.5) {
            Point next = state.u;
            for (int a = 0; a < model.size; ++a) {
                next[a] += scale * std::fmax(-kLongestStep, std::fmin(kLongestStep, step[a]));
            }
            next = model.clamp(next);
            Merged piNext{};
            if (!data.probabilities(model.parameters(next), piNext)) {
                continue;
            }
            const double value = data.logLikelihood(piNext);
            if (value > state.current + slack) {
                state.u = next;
                state.pi = piNext;
                state.current = value;
                gained = true;
            }
        }
        if (!gained) {
            break;
        }
    }
}

}  // namespace

bool probabilityJacobian(const Likelihood &data, const Submodel &model, const Point &u,
                         const Merged &pi, double (&jacobian)[kMerged][kMaxFree]) {
    for (int i = 0; i < model.size; ++i) {
        Point up = u;
        Point down = u;
        up[i] += kFirstStep;
        down[i] -= kFirstStep;
        Merged piUp{};
        Merged piDown{};
        const bool okUp = data.probabilities(model.parameters(up), piUp);
        const bool okDown = data.probabilities(model.parameters(down), piDown);
        for (int j = 0; j < kMerged; ++j) {
            if (okUp && okDown) {
                jacobian[j][i] = (piUp[j] - piDown[j]) / (2.0 * kFirstStep);
            } else if (okUp) {
                jacobian[j][i] = (piUp[j] - pi[j]) / kFirstStep;
            } else if (okDown) {
                jacobian[j][i] = (pi[j] - piDown[j]) / kFirstStep;
            } else {
                return false;
            }
        }
    }
    return true;
}

Maximum climb(const Likelihood &data, const Submodel &model, const Point &start,
              const ClimbSettings &settings) {
    Maximum m;
    m.model = model;
    ClimbState state;
    state.u = model.clamp(start);
    m.u = state.u;
    if (!data.probabilities(model.parameters(state.u), state.pi)) {
        return m;
    }
    state.current = data.logLikelihood(state.pi);
    const int iterations = fisherScoring(data, model, settings, state);
    if (settings.newtonPolish) {
        newtonPolish(data, model, state);
    }
    m.ok = true;
    m.u = state.u;
    m.x = model.parameters(m.u);
    m.logLikelihood = data.logLikelihood(state.pi);
    m.iterations = iterations;
    return m;
}

bool observedInformation(const Likelihood &data, const Submodel &model, const Point &u,
                         double (&information)[kMaxFree][kMaxFree]) {
    const int d = model.size;
    const double h = kSecondStep;
    Merged centre{};
    if (!data.probabilities(model.parameters(u), centre)) {
        return false;
    }
    auto at = [&](int i, double di, int j, double dj, Merged &pi) {
        Point v = u;
        v[i] += di;
        if (j >= 0) {
            v[j] += dj;
        }
        return data.probabilities(model.parameters(v), pi);
    };
    Merged up[kMaxFree];
    Merged down[kMaxFree];
    for (int i = 0; i < d; ++i) {
        if (!at(i, h, -1, 0.0, up[i]) || !at(i, -h, -1, 0.0, down[i])) {
            return false;
        }
    }
    const Merged &counts = data.merged();
    const double n = data.sites();
    for (int a = 0; a < d; ++a) {
        for (int b = a; b < d; ++b) {
            double second[kMerged] = {};
            if (a == b) {
                for (int j = 0; j < kMerged; ++j) {
                    second[j] = (up[a][j] - 2.0 * centre[j] + down[a][j]) / (h * h);
                }
            } else {
                Merged pp{};
                Merged pm{};
                Merged mp{};
                Merged mm{};
                if (!at(a, h, b, h, pp) || !at(a, h, b, -h, pm) || !at(a, -h, b, h, mp) ||
                    !at(a, -h, b, -h, mm)) {
                    return false;
                }
                for (int j = 0; j < kMerged; ++j) {
                    second[j] = (pp[j] - pm[j] - mp[j] + mm[j]) / (4.0 * h * h);
                }
            }
            double value = 0.0;
            for (int j = 0; j < kMerged; ++j) {
                const double da = (up[a][j] - down[a][j]) / (2.0 * h);
                const double db = (up[b][j] - down[b][j]) / (2.0 * h);
                // -d^2/du_a du_b of m_j log pi_j, with sum_j d^2 pi_j = 0 taken
                // out as in the score.
                value += counts[j] * da * db / (centre[j] * centre[j]) -
                         (counts[j] / centre[j] - n) * second[j];
            }
            information[a][b] = value;
            information[b][a] = value;
        }
    }
    return true;
}

}  // namespace tarnwick_inference
