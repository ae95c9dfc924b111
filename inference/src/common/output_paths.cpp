/*
 * Lists an input with its possible index files, and throws when an output path reaches the same
 * file as a listed input.
 */
#include "common/output_paths.hpp"

#include <filesystem>
#include <system_error>

#include "common/report.hpp"

namespace tarnwick_inference {

std::vector<NamedPath> inputWithIndexes(const std::string &path) {
    std::vector<NamedPath> files;
    if (path.empty() || path == "-") {
        return files;
    }
    files.push_back({path, "the input"});
    // Suffixes are appended to the whole name, so a.gz gives a.gz.tbi; none of these need exist,
    // since refuseOutputOverInput passes over missing files.
    for (const char *suffix : {".tbi", ".csi", ".gzi"}) {
        files.push_back({path + suffix, "the input's index"});
    }
    return files;
}

void refuseOutputOverInput(const NamedPath &output, const std::vector<NamedPath> &inputs) {
    if (output.path.empty() || output.path == "-") {
        return;
    }
    for (const NamedPath &input : inputs) {
        if (input.path.empty() || input.path == "-") {
            continue;
        }
        // Compares the files themselves, not the text of the paths, so a link or another spelling
        // still matches; taking the error code keeps a missing file from throwing.
        std::error_code error;
        // False, with an error, when either file does not exist.
        if (std::filesystem::equivalent(output.path, input.path, error) && !error) {
            throw badArgument(output.role + (output.pathShown ? " '" + output.path + "'" : "") +
                              " is " + input.role + " '" + input.path +
                              "' (the same file): writing it would destroy what is read; give "
                              "another path");
        }
    }
}

}  // namespace tarnwick_inference
