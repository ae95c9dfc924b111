#include "demonstration.hpp"

#include "../module/runtime_printf.hpp"
#include "sequence.hpp"

namespace {
constexpr int kDemonstrationSites = 1000;
}

namespace tarnwick {

// Lists the sequence 1, 2, 3, 4, 1, ... of 1000 sites, evolves it along a
// branch of length 1 and lists each site's ancestral and simulated code;
// 2000 lines in all, on storage of its own.
int demonstration() {
    int count = kDemonstrationSites;
    double branchLength = 1.0;
    int ancestral[kDemonstrationSites];
    int simulated[kDemonstrationSites];
    for (int i = 0; i < kDemonstrationSites; ++i) {
        ancestral[i] = (i % 4) + 1;
        printf("n %d\n", ancestral[i]);
    }
    simulateSequence(ancestral, &count, &branchLength, simulated);
    for (int i = 0; i < kDemonstrationSites; ++i) {
        printf("n %d %d\n", ancestral[i], simulated[i]);
    }
    return 1;
}

}  // namespace tarnwick
