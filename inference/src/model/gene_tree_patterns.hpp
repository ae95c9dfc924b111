// Jukes–Cantor site-pattern probabilities on one fixed gene tree of the
// three lineages: the data's side of the full likelihood of a locus.
#ifndef TARNWICK_INFERENCE_GENE_TREE_PATTERNS_HPP
#define TARNWICK_INFERENCE_GENE_TREE_PATTERNS_HPP

namespace tarnwick_inference {

// Classes relative to a gene tree whose first coalescence joins lineages a
// and b: all equal; a = b, the third differs; the third equals one of a and
// b, the other differs (each of these two classes); all differ.
enum GeneTreeClass { kTreeSame = 0, kTreePair = 1, kTreeOther = 2, kTreeDistinct = 3 };
inline constexpr int kTreeClasses = 4;

// Writes the logarithms of the four class probabilities on the gene tree
// whose first coalescence is at age s1 and whose root is at age s2 >= s1 > 0
// (ages in expected substitutions per site). With E = exp(-4/3 s1),
// c = 1 - E, a = 1 - E^2, b = 1 - exp(-8/3 s2), Y = 1 - b and
// d = 1 - exp(-4/3 (2 s2 - s1)):
//   p_same     = (1 + 3 E^2 + 6 Y + 6 E Y) / 16,
//   p_pair     = (12 E d + 9 c^2 - 6 c b) / 16,
//   p_other    = (3 a + 6 c Y) / 16,
//   p_distinct = 6 c (2 b - c) / 16,
// the coefficients (c0 + c1 X + c2 Y + c3 W) / 16 of the module's classes
// rewritten without the cancellation of 1 - exp(.) for short trees.
void geneTreeLogPatterns(double s1, double s2, double (&logP)[kTreeClasses]);

}  // namespace tarnwick_inference

#endif
