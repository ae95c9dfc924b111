/*
 * Calls the module straight from C, as the reference the R and Python hosts
 * are held to. Results are printed as exact hexadecimal doubles on lines of
 * their own, named, so the trace lines the module writes to standard output
 * beside them are easy to tell apart.
 *
 *   direct_call probs TAU T12 THETAROOT THETAINNER
 *       -> "pxxx 0x...", "pxxy 0x...", "pyxx 0x...", "pxyx 0x...", "pxyz 0x..."
 *          from the five by-value exports
 *   direct_call simulate SEED BRANCH CODE...
 *       -> "codes C1 C2 ..." from simnucleotides after srand(SEED)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tarnwick.h"

static double number(const char *text) {
    char *end = NULL;
    const double value = strtod(text, &end);
    if (end == text || *end != '\0') {
        fprintf(stderr, "direct_call: not a number: %s\n", text);
        exit(2);
    }
    return value;
}

static int probs(int argc, char **argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: direct_call probs TAU T12 THETAROOT THETAINNER\n");
        return 2;
    }
    const double tau = number(argv[2]), t12 = number(argv[3]);
    const double thetaRoot = number(argv[4]), thetaInner = number(argv[5]);
    const double results[5] = {
        pxxx(tau, t12, thetaRoot, thetaInner), pxxy(tau, t12, thetaRoot, thetaInner),
        pyxx(tau, t12, thetaRoot, thetaInner), pxyx(tau, t12, thetaRoot, thetaInner),
        pxyz(tau, t12, thetaRoot, thetaInner)};
    static const char *const names[5] = {"pxxx", "pxxy", "pyxx", "pxyx", "pxyz"};
    for (int i = 0; i < 5; ++i) {
        printf("%s %a\n", names[i], results[i]);
    }
    return 0;
}

static int simulate(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: direct_call simulate SEED BRANCH CODE...\n");
        return 2;
    }
    const unsigned seed = (unsigned)strtoul(argv[2], NULL, 10);
    const double branch = number(argv[3]);
    const int count = argc - 4;
    int *codes = malloc(sizeof(int) * (size_t)(count > 0 ? count : 1));
    if (codes == NULL) {
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        codes[i] = (int)number(argv[4 + i]);
    }
    srand(seed);
    simnucleotides(codes, &count, &branch, codes);
    printf("codes");
    for (int i = 0; i < count; ++i) {
        printf(" %d", codes[i]);
    }
    printf("\n");
    free(codes);
    return 0;
}

int main(int argc, char **argv) {
    if (argc >= 2 && strcmp(argv[1], "probs") == 0) {
        return probs(argc, argv);
    }
    if (argc >= 2 && strcmp(argv[1], "simulate") == 0) {
        return simulate(argc, argv);
    }
    fprintf(stderr, "usage: direct_call probs ... | simulate ...\n");
    return 2;
}
