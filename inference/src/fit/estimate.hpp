// The maximum composite likelihood estimate in one fitting mode: the best of
// the interior maximum and the maxima on each boundary where a free
// parameter is 0.
#ifndef TARNWICK_INFERENCE_ESTIMATE_HPP
#define TARNWICK_INFERENCE_ESTIMATE_HPP

#include <array>
#include <vector>

#include "fit/scoring.hpp"
#include "fit/submodel.hpp"
#include "model/likelihood.hpp"

namespace tarnwick_inference {

// A theta "at 0" is evaluated at the least theta of the accurate region
// (the module needs theta > 0); against any realistic scale of the data
// that is zero.
double zeroTheta();

// The value a parameter takes at 0: the least theta for a theta, else 0.
double zeroOf(int natural);

// The fit reports the parameters of its maximum as evaluated: a parameter
// at 0 is 0 on a face (a theta zeroTheta()), or the negligible value a
// climb carried it to, so that the estimates can always be evaluated again.
struct Estimate {
    Submodel base;  // the mode's free parameters
    Maximum best;   // the chosen maximum (its model may be a face of base)
    // Every parameter at 0: those of the chosen face, and any other free one
    // that the climb carried down to a negligible value.
    std::array<bool, kNaturals> atZero{};
    Maximum tauZero;  // the maximum with tau = 0 (when tau is free)
    int iterations = 0;
};

// The highest maximum of a submodel over its interior and every face where
// some of its free parameters are 0 (a theta at zeroTheta()).
struct Search {
    Maximum best;
    unsigned face = 0;                     // the chosen face, as a mask over the free parameters
    std::array<bool, kNaturals> atZero{};  // the parameters at 0 on that face
    Maximum tauZero;                       // the best face with tau at 0, where tau is free
    std::vector<Maximum> faces;            // the maximum of every face, by mask
    int iterations = 0;
};

// How maximise() searches: with `grid`, each face also from a grid of
// starts over its free parameters; without `tauZeroFaces` a face is left
// out (tauZero and its entry of `faces` unset) where a bound on its
// likelihood lies below the best found: those with tau at 0 by the star
// tree's, those of one theta that fix t12 and theta by the pair distance
// 1-2 they fix. `ridge`, where given, holds further starts of the
// interior: ranked with the others by their likelihood, one more of the
// best is climbed. Each climb ends as climb() says with `gainTolerance`.
struct SearchSettings {
    bool grid = true;
    bool tauZeroFaces = true;
    const std::vector<Parameters> *ridge = nullptr;
    double gainTolerance = 0.0;
};

// Every face fitted from the points near `near` and from the closed forms,
// as `settings` say. `best` and `face` are those of the full search.
Search maximise(const Likelihood &data, const Submodel &base, const std::vector<Parameters> &near,
                const SearchSettings &settings);

// The mode's submodel: which parameters are free and the fixed value.
Submodel modeSubmodel(int mode, double fixedValue);

// Fits the mode to the counts: maximise() over the mode's submodel with the
// grid of starts, its faces with tau at 0 fitted where `tauZeroFaces` asks
// (for the test of tau = 0: else tauZero is set only where the star tree's
// bound could reach the best, and the estimate is the same). Throws a
// failure for data without a finite estimate. With `from`, every face is
// climbed from those points (and its parent faces' maxima) alone, without
// the grid of starts: a local maximum near them.
Estimate estimate(const Likelihood &data, int mode, double fixedValue, bool tauZeroFaces = true,
                  const std::vector<Parameters> *from = nullptr);

// m12 = t12 + (1 - q) thetaInner / 2 + q thetaRoot / 2 with q = exp(-2 tau / thetaInner):
// lineages 1 and 2 meet after the split t12, in the inner population at rate
// 2 / thetaInner while it lasts (probability 1 - q), else in the root
// population at rate 2 / thetaRoot, whatever lineage 3 does meanwhile.
double meanCoalescenceAge(const Parameters &x);
// Its gradient in (tau, t12, thetaRoot, thetaInner).
void meanCoalescenceAgeGradient(const Parameters &x, double (&gradient)[kNaturals]);

}  // namespace tarnwick_inference

#endif
