// The module's demonstration, which its entry "main" runs.
#ifndef TARNWICK_SIMULATE_DEMONSTRATION_HPP
#define TARNWICK_SIMULATE_DEMONSTRATION_HPP

namespace tarnwick {

// Prints a 1000-site sequence 1, 2, 3, 4, ... ("n %d\n"), evolves it along a
// branch of length 1 and prints each site's ancestral and simulated code
// ("n %d %d\n"); returns 1.
int demonstration();

}  // namespace tarnwick

#endif
