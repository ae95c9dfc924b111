// The parameter region the host accepts: the inference library's region of
// parameters where the module's closed form is accurate.
#ifndef TARNWICK_CLI_REGION_HPP
#define TARNWICK_CLI_REGION_HPP

#include <string>

namespace tarnwick_cli {

// Refuses (tau, t12, thetaRoot, thetaInner) outside the region as bad input:
// `where` and the library's message, which names the parameter, shows its
// value and states the region.
void checkRegion(const double (&parameters)[4], const std::string &where);

}  // namespace tarnwick_cli

#endif
