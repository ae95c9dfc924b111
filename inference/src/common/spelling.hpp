// How each host spells the arguments the library's messages name: the
// command line's options, R's and Python's keyword arguments. A host says
// which it is once (tarnwick_set_host); the command line's spelling is the
// default. The table is docs/hosts.md's.
#ifndef TARNWICK_INFERENCE_SPELLING_HPP
#define TARNWICK_INFERENCE_SPELLING_HPP

#include <atomic>
#include <string>

#include "tarnwick_inference.h"

namespace tarnwick_inference {

enum class Argument {
    Taxa,
    Samples,
    Region,
    Callable,
    KeepFiltered,
    BlockLength,
    BlockSize,
    Window,
    Step,
    WindowSites,
    SubBlocks,
    Threads,
    MinDepth,
    MinGq,
    Mask,
    ForceSamples,
    SoftMask,
    MutationRate,
    GenerationTime,
    Theta,
    ThetaRoot,
    ThetaInner,
    T12,
    Tau,
    LocusLength,
};

struct Spelling {
    const char *cli;
    const char *r;
    const char *python;
};

// The argument's name in each host, as the host's users write it.
inline const Spelling &spellingOf(Argument a) {
    static const Spelling table[] = {
        {"--taxa", "taxa", "taxa"},
        {"--samples", "samples", "samples"},
        {"--region", "region", "region"},
        {"--callable", "callable", "callable"},
        {"--keep-filtered", "keep_filtered", "keep_filtered"},
        {"--block-length", "block", "block_length"},
        {"--block-size", "block_size", "block_size"},
        {"--window", "window", "window"},
        {"--step", "step", "step"},
        {"--window-sites", "window_sites", "window_sites"},
        {"--sub-blocks", "sub_blocks", "sub_blocks"},
        {"--threads", "threads", "threads"},
        {"--min-depth", "min_depth", "min_depth"},
        {"--min-gq", "min_gq", "min_gq"},
        {"--mask", "mask", "mask"},
        {"--force-samples", "force_samples", "force_samples"},
        {"--soft-mask", "soft_mask", "soft_mask"},
        {"--mutation-rate", "mutation_rate", "mutation_rate"},
        {"--generation-time", "generation_time", "generation_time"},
        // The fixed parameters: R fixes all but theta by fix = c(name = X).
        {"--theta", "theta", "theta"},
        {"--theta-root", "thetaRoot", "theta_root"},
        {"--theta-inner", "thetaInner", "theta_inner"},
        {"--t12", "t12", "t12"},
        {"--tau", "tau", "tau"},
        {"--locus-length", "locus_length", "locus_length"},
    };
    return table[static_cast<int>(a)];
}

// The host whose spelling messages use (TARNWICK_HOST_*).
inline std::atomic<int> &hostSpelling() {
    static std::atomic<int> host{TARNWICK_HOST_CLI};
    return host;
}

// The argument as the host writes it with its value: "--window", "window
// =" in R, "window=" in Python.
inline std::string named(Argument a) {
    const Spelling &s = spellingOf(a);
    switch (hostSpelling().load(std::memory_order_relaxed)) {
        case TARNWICK_HOST_R:
            return std::string(s.r) + " =";
        case TARNWICK_HOST_PYTHON:
            return std::string(s.python) + "=";
        default:
            return s.cli;
    }
}

// The argument with the text it was given, quoted or not: "--window '20
// kb'", "window = '20 kb'" in R, "window='20 kb'" in Python.
inline std::string namedWith(Argument a, const std::string &value, bool quoted = true) {
    const int host = hostSpelling().load(std::memory_order_relaxed);
    return named(a) + (host == TARNWICK_HOST_PYTHON ? "" : " ") +
           (quoted ? "'" + value + "'" : value);
}

// The argument as a user of the host types it with a value: "--block-size
// 1Mb", "block_size = '1Mb'" in R, "block_size='1Mb'" in Python.
inline std::string typed(Argument a, const std::string &value) {
    return namedWith(a, value, hostSpelling().load(std::memory_order_relaxed) != TARNWICK_HOST_CLI);
}

}  // namespace tarnwick_inference

#endif
