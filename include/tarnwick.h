/*
 * tarnwick: site-pattern probabilities and Jukes–Cantor sequence simulation
 * for three taxa on the species tree ((1,2),3).
 *
 * Every function has C linkage and is exported under its own name. Model
 * parameters always come in the order tau (inner branch length), t12 (age of
 * the split of taxa 1 and 2), thetaRoot and thetaInner (population-size
 * parameters of the root and of the inner-branch population), all in expected
 * substitutions per site. Nothing is validated: out-of-range arguments give
 * IEEE infinities and NaNs. All memory belongs to the caller.
 *
 * Trace lines: p1 prints "P %f %f %f %f %d %f %f %f\n" on standard output at
 * every call, so pxxy, pyxx, pxyx and tripleProb print through it; main
 * prints its 2000-line demonstration. Draws come from the C runtime's rand,
 * which the library never seeds.
 */
#ifndef TARNWICK_H
#define TARNWICK_H

#if defined(_WIN32)
#if defined(TARNWICK_BUILDING_MODULE)
#define TARNWICK_API
#else
#define TARNWICK_API __declspec(dllimport)
#endif
#else
#define TARNWICK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Matrix accessor */

/* Returns element (row, col), counted from 1, of the column-major matrix with
 * nrow rows at values: values[(col - 1) * nrow + row - 1]. Nothing is checked. */
TARNWICK_API double findMaxtrixElement(int row, int col, int nrow, const double *values);

/* Coalescent kernels */

/* Returns E[exp(beta*T1); T1 < tau] * E[exp(alpha*T2)] for case I
 * (T1 ~ Exp(2/thetaInner), T2 ~ Exp(2/thetaRoot)); t12 is not read. */
TARNWICK_API double caseIprob(double tau, double t12, double thetaRoot, double thetaInner,
                              double alpha, double beta);

/* Returns E[exp(beta*T3)] * E[exp(alpha*T2)] for case II
 * (T3 ~ Exp(6/thetaRoot), T2 ~ Exp(2/thetaRoot)); reads only thetaRoot, alpha, beta. */
TARNWICK_API double caseIIprob(double tau, double t12, double thetaRoot, double thetaInner,
                               double alpha, double beta);

/* Pattern-class probabilities jointly with one coalescence case, for the gene
 * tree that joins lineages 1 and 2 first; caseII is 0 for case I (1 and 2
 * coalesce in the inner branch), any other value for one case II topology. */

/* Returns P(all three bases equal, case). */
TARNWICK_API double p0(double tau, double t12, double thetaRoot, double thetaInner, int caseII);
/* Returns P(the first-joined pair equal, the third differs, case); prints one trace line. */
TARNWICK_API double p1(double tau, double t12, double thetaRoot, double thetaInner, int caseII);
/* Returns P(the third equals one of the first-joined pair, the other differs, case). */
TARNWICK_API double p2(double tau, double t12, double thetaRoot, double thetaInner, int caseII);
/* Returns P(all three bases differ, case). */
TARNWICK_API double p4(double tau, double t12, double thetaRoot, double thetaInner, int caseII);

/* Site-pattern probabilities on ((1,2),3); letters name the bases of taxa 1, 2, 3. */

/* Returns P(xxx): all three taxa carry the same base. */
TARNWICK_API double pxxx(double tau, double t12, double thetaRoot, double thetaInner);
/* Returns P(xxy): taxa 1 and 2 agree, taxon 3 differs; prints two trace lines. */
TARNWICK_API double pxxy(double tau, double t12, double thetaRoot, double thetaInner);
/* Returns P(yxx): taxa 2 and 3 agree, taxon 1 differs; prints one trace line. */
TARNWICK_API double pyxx(double tau, double t12, double thetaRoot, double thetaInner);
/* Returns P(xyx): taxa 1 and 3 agree, taxon 2 differs (equal to pyxx); prints one trace line. */
TARNWICK_API double pxyx(double tau, double t12, double thetaRoot, double thetaInner);
/* Returns P(xyz): all three bases differ. */
TARNWICK_API double pxyz(double tau, double t12, double thetaRoot, double thetaInner);

/* Reads the four parameters through their addresses and writes pxxx, pxxy,
 * pyxx, pyxx again and pxyz to the five outputs, in that order, re-reading
 * the parameters before each; prints three trace lines. */
TARNWICK_API void tripleProb(const double *tau, const double *t12, const double *thetaRoot,
                             const double *thetaInner, double *outXXX, double *outXXY,
                             double *outYXX, double *outXYX, double *outXYZ);

/* Sequence simulation under Jukes–Cantor */

/* Returns one draw r / 32768 in [0, 1) from one call of the C runtime's rand. */
TARNWICK_API double rndu(void);

/* Returns the code (1 to 4) at the end of a branch of length branchLength for
 * the code current at its start; draws once. A code outside 1 to 4 is treated
 * as one that matches no base. */
TARNWICK_API int nextNucleotide(int current, double branchLength);

/* Writes out[i] = nextNucleotide(seq[i], *branchLength) for i below *siteCount,
 * in index order, one draw per site; out may be seq. Nothing for a count <= 0. */
TARNWICK_API void simnucleotides(const int *seq, const int *siteCount, const double *branchLength,
                                 int *out);

/* The demonstration entry is exported as "main": it prints a 1000-site
 * sequence 1, 2, 3, 4, ... ("n %d\n"), evolves it along a branch of length 1
 * and prints each site's ancestral and simulated code ("n %d %d\n"); returns 1.
 * A host program has a main of its own, so it resolves this one by name
 * (dlsym, GetProcAddress); define TARNWICK_DECLARE_MAIN to declare it. */
#if defined(TARNWICK_DECLARE_MAIN)
TARNWICK_API int main(void);
#endif

#ifdef __cplusplus
}
#endif

#endif /* TARNWICK_H */
