// The region of parameters where the module's closed form is accurate.
#ifndef TARNWICK_INFERENCE_REGION_HPP
#define TARNWICK_INFERENCE_REGION_HPP

#include <string>

namespace tarnwick_inference {

// The module's names of the four parameters, in its order.
inline constexpr const char *kParameterNames[4] = {"tau", "t12", "thetaRoot", "thetaInner"};

// True when every parameter lies in the region (a NaN never does).
bool insideRegion(const double (&parameters)[4]);

// Throws a bad-argument failure naming `names[i]` (and `element`, when it is
// not negative) for the first parameter outside the region, and sets
// *where to its index.
void checkParameters(const double (&parameters)[4], const char *const (&names)[4], long element,
                     int *where);

// One line that states the region.
std::string regionText();

// The least theta inside the region: where a fit puts a theta "at 0".
double smallestTheta();

// The largest theta inside the region.
double largestTheta();

}  // namespace tarnwick_inference

#endif
