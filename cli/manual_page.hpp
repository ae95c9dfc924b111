// The manual page tarnwick(1), in roff, written from the help texts.
#ifndef TARNWICK_CLI_MANUAL_PAGE_HPP
#define TARNWICK_CLI_MANUAL_PAGE_HPP

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "help_document.hpp"

namespace tarnwick_cli {

// The page: NAME and DESCRIPTION from the host's help `host`, SYNOPSIS from
// every usage line, then one subsection per command of `commands` (name and
// help, in order) with its usage, its text and its options, and SEE ALSO.
std::string manualPage(const HelpDocument &host,
                       const std::vector<std::pair<std::string, HelpDocument>> &commands,
                       std::string_view version);

}  // namespace tarnwick_cli

#endif
