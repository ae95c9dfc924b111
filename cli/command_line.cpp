/*
 * Sorts the arguments into a command, its options and the remaining words, using one table of
 * options shared by all commands and a second table of which command accepts which. The
 * constructor does not throw on a bad line: it records the first error and reads on, so a request
 * for help or the version is noticed even beside a mistake. check() then raises that error, or
 * refuses an option the command does not take, and has to be called before the options are relied
 * on.
 */
#include "command_line.hpp"

#include <algorithm>

#include "failure.hpp"
#include "text.hpp"

namespace tarnwick_cli {
namespace {

// takesValue decides whether the parser consumes the following argument, so a wrong entry would
// also shift how the rest of the line is read.
struct OptionRule {
    std::string_view name;
    bool takesValue;
};

// Every option of the host; one option means the same kind of thing (and
// takes a value or not) in every command that has it.
constexpr OptionRule kOptions[] = {
    {"--library", true},
    {"--trace", false},
    {"--keep-trace", false},
    {"--table", true},
    {"--branch", true},
    {"--seed", true},
    {"--sites", true},
    {"--fasta", true},
    {"--strict", false},
    {"--taxa", true},
    {"--block-length", true},
    {"--loci", false},
    {"--format", true},
    {"--counts", true},
    {"--counts-table", true},
    {"--theta", true},
    {"--theta-root", true},
    {"--theta-inner", true},
    {"--t12", true},
    {"--tau", true},
    {"--bootstrap", true},
    {"--level", true},
    {"--mutation-rate", true},
    {"--generation-time", true},
    {"--samples", true},
    {"--region", true},
    {"--callable", true},
    {"--keep-filtered", false},
    {"--min-depth", true},
    {"--min-gq", true},
    {"--mask", true},
    {"--force-samples", false},
    {"--soft-mask", false},
    {"--block-size", true},
    {"--likelihood", true},
    {"--locus-length", true},
    {"--loci-per-block", true},
    {"--two-thetas", false},
    // The scan.
    {"--window", true},
    {"--step", true},
    {"--window-sites", true},
    {"--sub-blocks", true},
    {"--threads", true},
    {"--quiet", false},
    {"--field", true},
    {"--stream", false},
    {"--genome", true},
    {"--gamma-shape", true},
    {"--gamma-categories", true},
    {"--gamma-median", false},
    {"--invariant", true},
    {"--estimate-gamma", false},
    {"--estimate-invariant", false},
};

// The views point at string literals, which last as long as the program.
struct CommandRule {
    std::string_view name;
    std::vector<std::string_view> options;
};

// Built on the first call and shared afterwards. An option listed here must also stand in
// kOptions, or the constructor refuses it as unknown before this table is consulted.
const std::vector<CommandRule> &commands() {
    static const std::vector<CommandRule> list = {
        {"probs",
         {"--library", "--trace", "--keep-trace", "--table", "--gamma-shape", "--gamma-categories",
          "--gamma-median", "--invariant"}},
        {"simulate", {"--library", "--branch", "--seed", "--sites", "--fasta", "--strict"}},
        {"demo", {"--library"}},
        {"count",
         {"--taxa", "--block-length", "--block-size", "--loci", "--format", "--samples", "--region",
          "--callable", "--keep-filtered", "--min-depth", "--min-gq", "--mask", "--force-samples",
          "--soft-mask"}},
        {"fit",
         {"--counts",
          "--counts-table",
          "--taxa",
          "--block-length",
          "--block-size",
          "--loci",
          "--samples",
          "--region",
          "--callable",
          "--keep-filtered",
          "--min-depth",
          "--min-gq",
          "--mask",
          "--force-samples",
          "--soft-mask",
          "--format",
          "--theta",
          "--theta-root",
          "--theta-inner",
          "--t12",
          "--tau",
          "--bootstrap",
          "--seed",
          "--level",
          "--mutation-rate",
          "--generation-time",
          "--trace",
          "--gamma-shape",
          "--gamma-categories",
          "--gamma-median",
          "--invariant",
          "--estimate-gamma",
          "--estimate-invariant",
          "--likelihood",
          "--locus-length",
          "--loci-per-block",
          "--two-thetas",
          "--threads"}},
        {"scan",
         {"--taxa",
          "--samples",
          "--region",
          "--callable",
          "--keep-filtered",
          "--mutation-rate",
          "--generation-time",
          "--min-depth",
          "--min-gq",
          "--mask",
          "--force-samples",
          "--soft-mask",
          "--window",
          "--step",
          "--window-sites",
          "--sub-blocks",
          "--threads",
          "--quiet",
          "--format",
          "--field",
          "--stream",
          "--genome",
          "--theta",
          "--theta-root",
          "--theta-inner",
          "--t12",
          "--tau",
          "--likelihood",
          "--locus-length",
          "--two-thetas"}},
        {"help", {}},
    };
    return list;
}

// Names must match in full: a shortened form such as --thread is not found. The pointer leads into
// the constant table and stays valid.
const OptionRule *findOption(std::string_view name) {
    for (const OptionRule &rule : kOptions) {
        if (rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

// An unknown command gets a static empty list, so the returned reference is valid in every case.
const std::vector<std::string_view> &optionsOf(std::string_view command) {
    static const std::vector<std::string_view> none;
    for (const CommandRule &rule : commands()) {
        if (rule.name == command) {
            return rule.options;
        }
    }
    return none;
}

bool knownCommand(std::string_view command) {
    return std::any_of(commands().begin(), commands().end(),
                       [&](const CommandRule &rule) { return rule.name == command; });
}

CommandLine::CommandLine(int argc, char **argv) {
    // Keeps the first message only, since later ones are often its consequence: the value of an
    // unknown option, for example, is next read as an ordinary word.
    auto refuse = [this](const std::string &message) {
        if (error_.empty()) {
            error_ = message;
        }
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only words of more than two characters starting with "--" count as options. A lone "-"
        // or "-5" falls through to the command or the arguments, which lets "-" stand for standard
        // input.
        const bool option = !optionsEnded && arg.size() > 2 && arg.compare(0, 2, "--") == 0;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            // Tested before the general option branch, because --help and --version are not in
            // kOptions and would be refused there as unknown.
            help_ = true;
        } else if (!optionsEnded && arg == "--version") {
            version_ = true;
        } else if (option) {
            // The first "=" splits name from value, so the value may itself contain "=".
            // "--seed=5" gives "--seed" and "5"; without "=", substr takes the whole word as the
            // name.
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const OptionRule *rule = findOption(name);
            if (rule == nullptr) {
                refuse("unknown option " + quoted(name));
                continue;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                if (!rule->takesValue) {
                    refuse(name + " takes no value, not " + quoted(value));
                    continue;
                }
            } else if (rule->takesValue) {
                if (i + 1 >= argc) {
                    refuse(name + " needs a value");
                    continue;
                }
                const std::string next = argv[i + 1];
                // Catches a forgotten value, as in "--seed --strict". The index does not advance,
                // so the next option is still read as one. "-5" passes as a value, and a value
                // that starts with "--" can be given after "=".
                if (next.size() > 2 && next.compare(0, 2, "--") == 0) {
                    refuse(name + " needs a value, not the option " + quoted(next));
                    continue;
                }
                value = next;
                // Steps over the value so that the loop does not read it again as a command or
                // argument.
                ++i;
            }
            // An option without a value is stored with an empty one. On a repeat, emplace leaves
            // the first value in place and reports the failure.
            if (!options_.emplace(name, value).second) {
                refuse(name + " is given twice");
            }
        } else if (command_.empty()) {
            // The first word that is no option is the command, wherever it stands among the
            // options; the words after it are its arguments.
            command_ = arg;
        } else {
            arguments_.push_back(arg);
        }
    }
    // Looked at last and only on an otherwise correct line, so that an earlier mistake is reported
    // first.
    if (error_.empty() && !command_.empty() && !knownCommand(command_)) {
        error_ = "unknown command " + quoted(command_) + "; see tarnwick --help";
    }
}

bool CommandLine::has(std::string_view option) const {
    return options_.find(option) != options_.end();
}

// An option that takes no value yields an empty string when given, so nullopt means only that it
// is absent.
std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto at = options_.find(option);
    if (at == options_.end()) {
        return std::nullopt;
    }
    return at->second;
}

void CommandLine::check() const {
    const std::string see =
        command_.empty() ? "see tarnwick --help" : "see tarnwick " + command_ + " --help";
    if (!error_.empty()) {
        // The unknown-command message already says where to look. Without this test it would gain
        // a second hint, naming the help of a command that does not exist.
        throw badInput(error_ + (error_.find("; see") == std::string::npos ? "; " + see : ""));
    }
    if (command_.empty()) {
        throw badInput("no command given; see tarnwick --help");
    }
    // The constructor knows only whether an option exists at all. Here "count --seed 1" is
    // refused: --seed is a known option, but count does not list it.
    const auto &allowed = optionsOf(command_);
    for (const auto &[name, value] : options_) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            throw badInput(name + " does not apply to " + command_ + "; " + see);
        }
    }
}

}  // namespace tarnwick_cli
