/*
 * Loads the shared module with dlopen and resolves its three functions, which callers then reach
 * through exports(). The constructor keeps the first path from candidates that loads, then resolve
 * looks up each export in it; a failure at either stage throws Failure with kExitFailure. The
 * function pointers point into the loaded library, so they must not be used after the Module is
 * destroyed and its handle closed.
 */
#include "module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "failure.hpp"

namespace tarnwick_cli {
namespace {

// The directory of the running program, from /proc/self/exe.
std::string programDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    // readlink adds no terminating null, so the returned length bounds the string.
    std::string full(path, static_cast<size_t>(length));
    const size_t slash = full.rfind('/');
    // "/opt/bin/tool" gives "/opt/bin".
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

std::vector<std::string> candidates(const std::string &explicitPath) {
    // An explicit path is the sole candidate: if it fails to load, nothing else is tried. The same
    // holds for the environment variable, except that an empty value counts as unset.
    if (!explicitPath.empty()) {
        return {explicitPath};
    }
    if (const char *fromEnvironment = std::getenv("TARNWICK_LIBRARY");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return {fromEnvironment};
    }
    std::vector<std::string> list;
    const std::string directory = programDirectory();
    if (!directory.empty()) {
        list.push_back(directory + "/" TARNWICK_MODULE_FILE);
        list.push_back(directory + "/" TARNWICK_INSTALLED_MODULE_FROM_BINDIR);
    }
    list.push_back(TARNWICK_MODULE_FILE);  // the system's library search
    return list;
}

template <typename F>
F resolve(void *handle, const char *name, const std::string &path) {
    void *symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        throw Failure(kExitFailure, "the module " + path + " has no export " + name);
    }
    return reinterpret_cast<F>(symbol);
}

}  // namespace

Module::Module(const std::string &explicitPath) {
    std::string tried;
    std::string loadedPath;
    for (const std::string &path : candidates(explicitPath)) {
        // RTLD_NOW reports unresolved symbols here instead of at a later call; RTLD_LOCAL keeps
        // the module's symbols out of the lookup for libraries loaded afterwards.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            loadedPath = path;
            break;
        }
        // dlerror clears its message once read, so it is called once per failed path and the text
        // kept.
        const char *why = dlerror();
        tried += (tried.empty() ? "" : "; ") + (why != nullptr ? std::string(why) : path);
    }
    if (handle_ == nullptr) {
        throw Failure(kExitFailure, "cannot load the tarnwick module (tried: " + tried +
                                        "); name it with --library or TARNWICK_LIBRARY");
    }
    exports_.tripleProb = resolve<decltype(exports_.tripleProb)>(handle_, "tripleProb", loadedPath);
    exports_.simnucleotides =
        resolve<decltype(exports_.simnucleotides)>(handle_, "simnucleotides", loadedPath);
    exports_.demonstration = resolve<decltype(exports_.demonstration)>(handle_, "main", loadedPath);
}

Module::~Module() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

}  // namespace tarnwick_cli
