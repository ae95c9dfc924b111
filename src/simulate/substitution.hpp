// One Jukes–Cantor substitution step: the code at the end of a branch, chosen
// by a uniform draw against the running sums of the transition probabilities.
#ifndef TARNWICK_SIMULATE_SUBSTITUTION_HPP
#define TARNWICK_SIMULATE_SUBSTITUTION_HPP

namespace tarnwick {

// Running sums c1 = q1, c2 = c1 + q2, c3 = c2 + q3 of the transition
// probabilities out of one ancestral code. q4 takes no part: code 4 takes
// every draw at or above c3.
struct Thresholds {
    double c1;
    double c2;
    double c3;
};

// Thresholds for `current` on a branch of length `branchLength`.
Thresholds substitutionThresholds(int current, double branchLength);

// The first code k with u < ck, strictly (a NaN sum never matches), else 4.
// The three tests are taken as bits 0 to 2 and the code is one past the
// lowest set bit, bit 3 standing for code 4: the same code as testing them
// in turn, without jumps on the draw, which a processor cannot predict.
inline int chooseCode(const Thresholds &t, double u) {
    const unsigned below = static_cast<unsigned>(u < t.c1) |
                           (static_cast<unsigned>(u < t.c2) << 1u) |
                           (static_cast<unsigned>(u < t.c3) << 2u) | 8u;
    return __builtin_ctz(below) + 1;
}

// The thresholds of every ancestral code on one branch, so that a sequence
// pays for the exponential once: rows 0..3 for codes 1..4, row 4 for any
// other code, which matches no base and draws as code 4 does.
struct SubstitutionTable {
    Thresholds row[5];
};

SubstitutionTable substitutionTable(double branchLength);

// Returns one draw r / 32768 in [0, 1) from one call of the C runtime's rand.
double uniformDraw();

// Returns the code at the end of a branch of length branchLength for the
// code `current` at its start, drawing once before anything else.
int substitutedCode(int current, double branchLength);

inline const Thresholds &thresholdsFor(const SubstitutionTable &table, int code) {
    const unsigned index = static_cast<unsigned>(code) - 1u;
    return table.row[index < 4u ? index : 4u];
}

}  // namespace tarnwick

#endif
