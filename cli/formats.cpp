#include "formats.hpp"

#include "failure.hpp"
#include "text.hpp"

namespace tarnwick_cli {

Format formatChoice(const CommandLine &c) {
    const auto format = c.value("--format");
    if (!format || *format == "tsv") {
        return Format::kTsv;
    }
    if (*format == "json") {
        return Format::kJson;
    }
    throw badInput("--format takes tsv or json, not " + quoted(*format));
}

}  // namespace tarnwick_cli
