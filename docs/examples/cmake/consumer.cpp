/*
 * Prints one pxxx value with 17 significant digits, enough to recover the double.
 */
#include <tarnwick.h>

#include <cstdio>

int main() {
    const double tau = 0.3, t12 = 0.1, thetaRoot = 0.5, thetaInner = 0.2;
    std::printf("pxxx = %.17g\n", pxxx(tau, t12, thetaRoot, thetaInner));
    return 0;
}
