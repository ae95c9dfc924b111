#ifndef TARNWICK_SIMULATE_SEQUENCE_HPP
#define TARNWICK_SIMULATE_SEQUENCE_HPP

namespace tarnwick {

// out[i] = the Jukes–Cantor step from seq[i] for i below *siteCount, in index
// order, one draw per site.
void simulateSequence(const int *seq, const int *siteCount, const double *branchLength, int *out);

}  // namespace tarnwick

#endif
