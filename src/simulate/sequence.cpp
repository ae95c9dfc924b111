#include "../module/arithmetic.hpp"

#include "sequence.hpp"

#include "draw.hpp"
#include "substitution.hpp"

namespace tarnwick {

// The transition probabilities depend on the branch length and the ancestral
// code only, so the thresholds are formed once per branch length and each
// site costs one draw and at most three comparisons, with the same codes, bit
// for bit, as a step evaluated afresh. The count and the branch length are
// read through their addresses at every pass; site i of seq is read before
// out[i] is written, so out may be seq.
void simulateSequence(const int *seq, const int *siteCount, const double *branchLength, int *out) {
    if (*siteCount <= 0) {
        return;
    }
    double tableLength = *branchLength;
    SubstitutionTable table = substitutionTable(tableLength);
    for (int i = 0;; ++i) {
        const double length = *branchLength;
        if (!sameBits(length, tableLength)) {
            tableLength = length;
            table = substitutionTable(tableLength);
        }
        const double u = drawUniform();
        out[i] = chooseCode(thresholdsFor(table, seq[i]), u);
        if (i + 1 >= *siteCount) {
            return;
        }
    }
}

}  // namespace tarnwick
