/*
 * Passes every argument of tripleProb by pointer, then prints its five outputs under names listed
 * in output order.
 */
#include <stdio.h>
#include <tarnwick.h>

int main(void) {
    double tau = 0.3, t12 = 0.1, thetaRoot = 0.5, thetaInner = 0.2, p[5];
    tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &p[0], &p[1], &p[2], &p[3], &p[4]);
    const char *names[5] = {"pxxx", "pxxy", "pyxx", "pxyx", "pxyz"};
    for (int i = 0; i < 5; ++i) {
        printf("%s %.17g\n", names[i], p[i]);
    }
    return 0;
}
