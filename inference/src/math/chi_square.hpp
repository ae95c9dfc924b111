// Upper tails of the chi-square distributions the tests refer to.
#ifndef TARNWICK_INFERENCE_MATH_CHI_SQUARE_HPP
#define TARNWICK_INFERENCE_MATH_CHI_SQUARE_HPP

namespace tarnwick_inference {

// Returns P(X > x) = erfc(sqrt(x / 2)) for X ~ chi-square with one degree of
// freedom; 1 for x <= 0.
double chiSquare1UpperTail(double x);

// Returns P(chi2_df >= x) for df = 1 to 4 (the degrees of freedom a fit can
// have): 1 at x = 0, NaN for a negative or NaN x and for any other df.
double chiSquareUpperTail(double x, int df);

}  // namespace tarnwick_inference

#endif
