// Completion of tarnwick's commands and options in bash, written from the
// help texts.
#ifndef TARNWICK_CLI_BASH_COMPLETION_HPP
#define TARNWICK_CLI_BASH_COMPLETION_HPP

#include <string>
#include <utility>
#include <vector>

#include "help_document.hpp"

namespace tarnwick_cli {

// A bash script defining the completion of `tarnwick`: the commands of
// `commands` (name and help, in order) and `help` in first place; after a
// command, its options; after an option, its value: the files for a FILE,
// PATH or ALIGNMENT, the alternatives of a value written a|b, else nothing.
std::string bashCompletion(const std::vector<std::pair<std::string, HelpDocument>> &commands);

}  // namespace tarnwick_cli

#endif
