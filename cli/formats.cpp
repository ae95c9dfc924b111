/*
 * Turns the value of --format into a Format, and throws bad input for any word the calling command
 * does not accept.
 */
#include "formats.hpp"

#include "failure.hpp"
#include "text.hpp"

namespace tarnwick_cli {

Format formatChoice(const CommandLine &c, bool text, Format byDefault) {
    const auto format = c.value("--format");
    if (!format) {
        return byDefault;
    }
    if (*format == "tsv") {
        return Format::kTsv;
    }
    if (*format == "json") {
        return Format::kJson;
    }
    // Without `text`, the word text falls through to the error, whose list then omits it.
    if (text && *format == "text") {
        return Format::kText;
    }
    throw badInput(std::string("--format takes tsv") + (text ? ", json or text" : " or json") +
                   ", not " + quoted(*format));
}

}  // namespace tarnwick_cli
