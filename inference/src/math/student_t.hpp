// Student's t distribution.
#ifndef TARNWICK_INFERENCE_MATH_STUDENT_T_HPP
#define TARNWICK_INFERENCE_MATH_STUDENT_T_HPP

namespace tarnwick_inference {

// Returns P(|T| > |t|) for T Student-t with `df` degrees of freedom (normal
// for infinite df): I_{df / (df + t^2)}(df / 2, 1 / 2), the regularized
// incomplete beta function; NaN for a NaN t or df <= 0.
double studentTwoSided(double t, double df);

// The c with P(|T| <= c) = level for T Student-t with `df` degrees of
// freedom (the normal quantile Phi^-1((1 + level) / 2) for infinite df):
// the root of studentTwoSided(c, df) = 1 - level, by bisection. NaN for a
// level outside (0, 1) or df not above 0.
double studentCritical(double level, double df);

}  // namespace tarnwick_inference

#endif
