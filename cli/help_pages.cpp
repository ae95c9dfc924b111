// Writes the manual page tarnwick(1) and the bash completion of tarnwick
// from the help texts the host prints, at build time:
//   tarnwick_help_pages MANUAL_PAGE COMPLETION
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bash_completion.hpp"
#include "help_document.hpp"
#include "manual_page.hpp"
#include "usage.hpp"

namespace {

bool writeFile(const char *path, const std::string &text) {
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    // Output is buffered, so a full disk may show only when fclose flushes. fclose comes first in
    // the condition below so that the file is closed after a short write too.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarnwick_help_pages MANUAL_PAGE COMPLETION\n");
        return 2;
    }
    const tarnwick_cli::HelpDocument host = tarnwick_cli::parseHelp(tarnwick_cli::helpText(""));
    std::vector<std::pair<std::string, tarnwick_cli::HelpDocument>> commands;
    // The command list comes from the host's own help, so a command listed there reaches both
    // outputs without a change here.
    for (const tarnwick_cli::HelpItem &item : tarnwick_cli::itemsUnder(host, "commands")) {
        tarnwick_cli::HelpDocument help =
            tarnwick_cli::parseHelp(tarnwick_cli::helpText(item.term));
        // rfind from position 0 tests for a prefix: for the term "fit", the first usage line must
        // start "tarnwick fit". This stops the run before another text is written under the
        // command's name.
        if (help.usage.empty() || help.usage.front().rfind("tarnwick " + item.term, 0) != 0) {
            std::fprintf(stderr, "tarnwick_help_pages: no help of its own for %s\n",
                         item.term.c_str());
            return 1;
        }
        commands.emplace_back(item.term, std::move(help));
    }
    if (commands.empty()) {
        std::fprintf(stderr, "tarnwick_help_pages: the help lists no commands\n");
        return 1;
    }
    // The completion is not written if the manual page fails, and either failure gives exit status
    // 1.
    const bool written =
        writeFile(argv[1], tarnwick_cli::manualPage(host, commands, TARNWICK_VERSION)) &&
        writeFile(argv[2], tarnwick_cli::bashCompletion(commands));
    return written ? 0 : 1;
}
