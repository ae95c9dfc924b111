// The summary of one fit for a person to read: the one text that the
// command line, Python and R print.
#ifndef TARNWICK_INFERENCE_SUMMARY_TEXT_HPP
#define TARNWICK_INFERENCE_SUMMARY_TEXT_HPP

#include <array>
#include <string>

namespace tarnwick_inference {

struct SummaryInput {
    const double *result = nullptr;  // tarnwick_fit's result
    // The three taxon names, or empty for taxa 1, 2 and 3.
    std::array<std::string, 3> taxa{};
    bool named = false;
    std::string label;   // the data set's name, or ""
    std::string caveat;  // the fit's caveat, or ""
};

// The summary's lines, each ending in '\n'. Throws a bad-argument failure
// for a result whose mode is not a fitting mode.
std::string summaryText(const SummaryInput &input);

}  // namespace tarnwick_inference

#endif
