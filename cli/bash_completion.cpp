/*
 * Writes the completion script in two parts: shell functions generated from the help documents,
 * then the fixed driver in kCompletion. The generated part defines _tarnwick_commands,
 * _tarnwick_options, _tarnwick_value and _tarnwick_takes_value, and the driver uses them by those
 * names, so a rename has to be made on both sides. One pass over the commands collects the three
 * tables as text, and the pieces are joined afterwards.
 */
#include "bash_completion.hpp"

#include <cstddef>
#include <set>
#include <string_view>

namespace tarnwick_cli {
namespace {

// Words that a value completes to files when its placeholder names one.
constexpr std::string_view kFileWords[] = {"FILE", "PATH", "ALIGNMENT", "INPUT", "DIR", "BED"};

// Only words of these characters go into the script, so nothing in a help
// text can be read by bash as anything but a word.
bool isPlainWord(std::string_view word) {
    // Names end up as unquoted case patterns and inside single quotes in the script, where a "*",
    // a quote or a space would change its meaning. An empty word would leave a pattern with
    // nothing in it.
    if (word.empty()) {
        return false;
    }
    for (const char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ',';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// What a value completes to: "file", "words A B" for a value written A|B,
// "value" for one with nothing to offer.
std::string valueKind(std::string_view value) {
    // The placeholder may stand anywhere in the value, and this test comes before the one for "|",
    // so FILE|- completes to files and not to a list of words.
    for (const std::string_view word : kFileWords) {
        if (value.find(word) != std::string_view::npos) {
            return "file";
        }
    }
    if (value.find('|') == std::string_view::npos) {
        return "value";
    }
    std::string words = "words";
    while (!value.empty()) {
        const std::size_t bar = value.find('|');
        const std::string_view word = value.substr(0, bar);
        if (isPlainWord(word)) {
            words += " " + std::string(word);
        }
        // The last alternative has no bar after it, and the empty view then ends the loop.
        // "tsv|json" gives "words tsv json"; an alternative that is not a plain word is dropped
        // and the others stay.
        value = bar == std::string_view::npos ? std::string_view() : value.substr(bar + 1);
    }
    return words;
}

// _tarnwick_command has to step over option values to find the command. In "tarnwick --seed 5
// count", --seed takes a value, so i goes from 1 to 3 and finds count. In "--seed=5 count" bash
// splits at the "=", so i moves to the "=" and from there two words on. The word under the cursor
// is left out by the COMP_CWORD bound. In _tarnwick, a flag yields an empty kind, matches no case
// and falls through to the options or files at the end.
constexpr std::string_view kCompletion = R"(
# The command: the first word that is neither an option nor an option's value.
_tarnwick_command() {
    local i=1 word=''
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        if [[ $word == = ]]; then
            ((i += 2))
            continue
        fi
        if [[ $word == -* ]]; then
            if [[ ${COMP_WORDS[i + 1]-} != = ]] && _tarnwick_takes_value "$word"; then
                ((i++))
            fi
            ((i++))
            continue
        fi
        printf '%s\n' "$word"
        return
    done
}

_tarnwick() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} command='' option='' kind=''
    COMPREPLY=()
    command=$(_tarnwick_command)
    # --name=VALUE reaches a completion function as three words: --name, =, VALUE.
    if [[ $cur == = ]]; then
        option=$prev
        cur=
    elif [[ $prev == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $prev == -* ]]; then
        option=$prev
    fi
    if [[ -z $command || $command == help ]]; then
        if [[ -z $command && $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$_tarnwick_commands" -- "$cur")
        fi
        return 0
    fi
    if [[ -n $option ]]; then
        kind=$(_tarnwick_value "$command" "$option")
        case $kind in
        file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        words\ *)
            mapfile -t COMPREPLY < <(compgen -W "${kind#words }" -- "$cur")
            return 0
            ;;
        value) return 0 ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tarnwick_options "$command") --help" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -F _tarnwick tarnwick
)";

}  // namespace

std::string bashCompletion(const std::vector<std::pair<std::string, HelpDocument>> &commands) {
    std::string script =
        "# bash completion of tarnwick's commands and options, written at build time\n"
        "# from tarnwick --help and tarnwick COMMAND --help (cli/usage.cpp).\n\n";
    std::string names;
    std::string options = "_tarnwick_options() {\n    case $1 in\n";
    std::string values = "_tarnwick_value() {\n    case \"$1 $2\" in\n";
    // Gathered over all commands, because an option may come before the command, when the driver
    // cannot yet tell which one applies. The set keeps an option shared by several commands to one
    // pattern, in sorted order.
    std::set<std::string> takingValues;
    for (const auto &command : commands) {
        if (!isPlainWord(command.first)) {
            continue;
        }
        names += command.first + " ";
        std::string list;
        for (const HelpOption &option : optionsOf(command.second)) {
            if (!isPlainWord(option.name)) {
                continue;
            }
            list += (list.empty() ? "" : " ") + option.name;
            if (!option.value.empty()) {
                // Command and option form one key, so the same option can complete differently in
                // two commands: 'count --format') is matched against "$1 $2".
                values += "    '" + command.first + " " + option.name + "') echo '" +
                          valueKind(option.value) + "' ;;\n";
                takingValues.insert(option.name);
            }
        }
        options += "    " + command.first + ") echo '" + list + "' ;;\n";
    }
    // Each name was added with a space after it, so help joins the list as a word of its own.
    script += "_tarnwick_commands='" + names + "help'\n\n";
    script += "# The options of command $1.\n" + options + "    esac\n}\n\n";
    script +=
        "# What the value of option $2 of command $1 completes to: file, the words\n"
        "# after \"words\", or nothing (value); nothing is printed for a flag.\n" +
        values + "    esac\n}\n\n";
    script += "# Whether option $1 takes a value in some command.\n";
    script += "_tarnwick_takes_value() {\n    case $1 in\n";
    std::string alternatives;
    for (const std::string &name : takingValues) {
        alternatives += (alternatives.empty() ? "" : "|") + name;
    }
    // Without an option that takes a value, the line would start with a bare ")", which is a
    // syntax error in bash.
    if (!alternatives.empty()) {
        script += "    " + alternatives + ") return 0 ;;\n";
    }
    script += "    esac\n    return 1\n}\n";
    script += kCompletion;
    return script;
}

}  // namespace tarnwick_cli
