// The tarnwick module as the command-line host sees it: found and loaded by
// name at run time, its exports resolved by name.
#ifndef TARNWICK_CLI_MODULE_HPP
#define TARNWICK_CLI_MODULE_HPP

#include <string>

namespace tarnwick_cli {

struct ModuleExports {
    void (*tripleProb)(const double *, const double *, const double *, const double *, double *,
                       double *, double *, double *, double *);
    void (*simnucleotides)(const int *, const int *, const double *, int *);
    int (*demonstration)(void);
};

class Module {
public:
    // Loads `explicitPath` when given (the --library option), else the file
    // named by TARNWICK_LIBRARY, else the module beside this program, then
    // the installed one, then whatever the system's library search finds.
    explicit Module(const std::string &explicitPath);
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    const ModuleExports &exports() const { return exports_; }

private:
    void *handle_ = nullptr;
    ModuleExports exports_{};
};

}  // namespace tarnwick_cli

#endif
