// Output paths that would replace an input: the same file (by identity, so
// a hard link, a symbolic link or another spelling of the path counts) is
// never both read and written.
#ifndef TARNWICK_INFERENCE_OUTPUT_PATHS_HPP
#define TARNWICK_INFERENCE_OUTPUT_PATHS_HPP

#include <string>
#include <vector>

namespace tarnwick_inference {

// A file a call reads or writes, and what it is to the caller ("the input",
// "--samples", "the input's index").
struct NamedPath {
    std::string path;
    std::string role;
    bool pathShown = true;  // false: the role says it all ("the standard output")
};

// The files an input path brings with it: the path itself (unless "-") and
// the indexes a reader may open beside it (.tbi, .csi, .gzi).
std::vector<NamedPath> inputWithIndexes(const std::string &path);

// Throws a bad-argument failure when `output` (unless "" or "-") is the same
// existing file as any of `inputs`, naming both; nothing otherwise.
void refuseOutputOverInput(const NamedPath &output, const std::vector<NamedPath> &inputs);

}  // namespace tarnwick_inference

#endif
