#include "readers/variant_calls.hpp"

#include "common/report.hpp"

namespace tarnwick_inference {

bool isVariantCalls(const std::string &) { return false; }

std::unique_ptr<RunReader> openVariantCalls(const ReaderOptions &options) {
    throw badData("'" + options.path + "': variant calls cannot be read yet");
}

}  // namespace tarnwick_inference
