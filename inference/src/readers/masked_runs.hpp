// Sites kept or left out by BED intervals of the reference: --callable for
// inputs that list every site (alignments), and --mask for every input.
#ifndef TARNWICK_INFERENCE_MASKED_RUNS_HPP
#define TARNWICK_INFERENCE_MASKED_RUNS_HPP

#include <memory>
#include <string>

#include "readers/site_runs.hpp"

namespace tarnwick_inference {

// The runs of `inner` with the positions outside the BED file `callable`
// (when it is not "") and those inside the BED file `mask` (when it is not
// "") skipped as NotCallable, each position once: a run is cut where an
// interval starts or ends, and its columns without a position (gaps in the
// reference) are kept as they are. Sums are never taken (every locus comes
// as runs). notice() adds to the inner reader's a warning naming a BED
// file none of whose chromosomes the input has (a naming mismatch such as
// chr1 against 1, which would keep or leave out nothing).
std::unique_ptr<RunReader> maskRuns(std::unique_ptr<RunReader> inner, const std::string &callable,
                                    const std::string &mask);

}  // namespace tarnwick_inference

#endif
