// The three standard descriptors, made safe before the host opens anything.
#ifndef TARNWICK_CLI_STANDARD_DESCRIPTORS_HPP
#define TARNWICK_CLI_STANDARD_DESCRIPTORS_HPP

namespace tarnwick_cli {

// A program started with descriptor 0, 1 or 2 closed would hand that number
// to the next file it opens: results could land in an input, or the trace
// lines routed to "standard error" into the results. Each closed one is
// opened on the null device first: standard input reads nothing, standard
// error discards, and standard output refuses writes (opened for reading
// only), so results that cannot be written still fail with status 1.
void openClosedStandardDescriptors();

}  // namespace tarnwick_cli

#endif
