// The few distribution functions the fits and tests need.
#ifndef TARNWICK_INFERENCE_DISTRIBUTIONS_HPP
#define TARNWICK_INFERENCE_DISTRIBUTIONS_HPP

namespace tarnwick_inference {

// Phi^-1(p) for 0 < p < 1, to full double precision.
double normalQuantile(double p);

// P(Z > z) for a standard normal Z.
double normalUpperTail(double z);

// P(X > x) for X ~ chi-square with one degree of freedom.
double chiSquare1UpperTail(double x);

// The two-sided exact p of k successes in m trials under Binomial(m, 1/2):
// min(1, 2 P(X <= min(k, m - k))), which is what R's binom.test reports for p = 1/2.
double binomialHalfTwoSided(double k, double m);

// P(|T| > |t|) for T Student-t with `df` degrees of freedom (normal for
// infinite df): I_{df / (df + t^2)}(df / 2, 1 / 2), the regularized
// incomplete beta function.
double studentTwoSided(double t, double df);

// The c with P(|T| <= c) = level for T Student-t with `df` degrees of
// freedom (the normal quantile Phi^-1((1 + level) / 2) for infinite df):
// the root of studentTwoSided(c, df) = 1 - level, by bisection. NaN for a
// level outside (0, 1) or df not above 0.
double studentCritical(double level, double df);

}  // namespace tarnwick_inference

#endif
