#include "../module/runtime_printf.hpp"
#include "sequence.hpp"
#include "tarnwick.h"

#define TARNWICK_STRINGIFY_(x) #x
#define TARNWICK_STRINGIFY(x) TARNWICK_STRINGIFY_(x)

// The demonstration entry is exported under the symbol "main" but compiled
// under another name, so the compiler gives it none of a program entry
// point's special treatment and no host's own main is disturbed.
extern "C" TARNWICK_API int tarnwickDemonstration(void) __asm__(
    TARNWICK_STRINGIFY(__USER_LABEL_PREFIX__) "main");

namespace {
constexpr int kDemonstrationSites = 1000;
}

// Lists the sequence 1, 2, 3, 4, 1, ... of 1000 sites, evolves it along a
// branch of length 1 and lists each site's ancestral and simulated code;
// 2000 lines in all, on storage of its own.
extern "C" int tarnwickDemonstration(void) {
    int count = kDemonstrationSites;
    double branchLength = 1.0;
    int ancestral[kDemonstrationSites];
    int simulated[kDemonstrationSites];
    for (int i = 0; i < kDemonstrationSites; ++i) {
        ancestral[i] = (i % 4) + 1;
        printf("n %d\n", ancestral[i]);
    }
    tarnwick::simulateSequence(ancestral, &count, &branchLength, simulated);
    for (int i = 0; i < kDemonstrationSites; ++i) {
        printf("n %d %d\n", ancestral[i], simulated[i]);
    }
    return 1;
}
