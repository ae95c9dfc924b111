// The module allocates nothing: it imports none of the C or C++ runtime's
// allocation functions, so no path through it can reach the heap on its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "module.hpp"

namespace tarnwick_test {
namespace {

// The names of the module's undefined dynamic symbols, version suffixes cut.
std::set<std::string> undefinedSymbols(const char *path) {
    std::set<std::string> names;
    const std::string command =
        std::string("'") + TARNWICK_NM + "' -D --undefined-only --format=posix '" + path + "'";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return names;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string name(line);
        name = name.substr(0, name.find_first_of(" @\n"));
        if (!name.empty()) {
            names.insert(name);
        }
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

bool allocates(const std::string &name) {
    static const std::set<std::string> kAllocators = {
        "malloc",   "calloc",         "realloc",       "reallocarray", "free",
        "memalign", "posix_memalign", "aligned_alloc", "valloc",       "pvalloc",
        "strdup",   "strndup",        "alloca",        "sbrk",         "mmap",
    };
    // operator new and new[] in every overload: _Znwm, _Znam, _ZnwmSt11align_val_t, ...
    return kAllocators.count(name) > 0 || name.rfind("_Znw", 0) == 0 || name.rfind("_Zna", 0) == 0;
}

TEST(SimulationModule, ImportsNoAllocationFunction) {
    const std::set<std::string> imports = undefinedSymbols(modulePath());
    // It does import what it computes with.
    ASSERT_EQ(imports.count("rand"), 1u) << "could not list the module's imports";
    EXPECT_EQ(imports.count("exp"), 1u);
    EXPECT_EQ(imports.count("printf") + imports.count("__printf_chk"), 1u);
    for (const std::string &name : imports) {
        EXPECT_FALSE(allocates(name)) << "the module imports " << name;
    }
}

}  // namespace
}  // namespace tarnwick_test
