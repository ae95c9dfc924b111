// The help texts of the host and of each command.
#ifndef TARNWICK_CLI_USAGE_HPP
#define TARNWICK_CLI_USAGE_HPP

#include <string_view>

namespace tarnwick_cli {

// The help of `command`, or of the host as a whole for an empty or unknown one.
std::string_view helpText(std::string_view command);

}  // namespace tarnwick_cli

#endif
