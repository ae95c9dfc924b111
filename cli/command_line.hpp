// The host's command line: `tarnwick [OPTION...] COMMAND [ARGUMENT | OPTION]...`.
// Options are --name VALUE or --name=VALUE (flags take no value), each given
// at most once, before or after the command; -h/--help and --version go
// anywhere; `--` ends the options.
#ifndef TARNWICK_CLI_COMMAND_LINE_HPP
#define TARNWICK_CLI_COMMAND_LINE_HPP

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick_cli {

class CommandLine {
public:
    // Reads the arguments; nothing is refused yet (see check()).
    CommandLine(int argc, char **argv);

    const std::string &command() const { return command_; }
    const std::vector<std::string> &arguments() const { return arguments_; }
    bool helpAsked() const { return help_; }
    bool versionAsked() const { return version_; }

    bool has(std::string_view option) const;
    // The value of an option that takes one, when it was given.
    std::optional<std::string> value(std::string_view option) const;

    // Refuses a malformed command line: an unknown or repeated option, a
    // missing value, a value given to a flag, or an option that does not
    // apply to the command. Bad input names the option.
    void check() const;

private:
    std::string command_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string, std::less<>> options_;
    bool help_ = false;
    bool version_ = false;
    std::string error_;  // the first malformed argument, refused by check()
};

// The options a command takes, besides -h/--help and --version; empty for a
// command the host does not know.
const std::vector<std::string_view> &optionsOf(std::string_view command);

bool knownCommand(std::string_view command);

}  // namespace tarnwick_cli

#endif
