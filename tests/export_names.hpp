// The module's seventeen exports, in byte-wise ascending order of their
// names: the order in which the Windows module numbers them from 1.
#ifndef TARNWICK_TESTS_EXPORT_NAMES_HPP
#define TARNWICK_TESTS_EXPORT_NAMES_HPP

namespace tarnwick_test {

inline constexpr const char *kExportNames[] = {
    "caseIIprob",
    "caseIprob",
    "findMaxtrixElement",
    "main",
    "nextNucleotide",
    "p0",
    "p1",
    "p2",
    "p4",
    "pxxx",
    "pxxy",
    "pxyx",
    "pxyz",
    "pyxx",
    "rndu",
    "simnucleotides",
    "tripleProb",
};

}  // namespace tarnwick_test

#endif
