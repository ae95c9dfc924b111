// The demonstration entry, exported as "main": a host with a main of its own
// (this test program) resolves the module's by name and runs it like any
// other export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture.hpp"
#include "simulation.hpp"

namespace tarnwick_test {
namespace {

constexpr unsigned kSeed = 8675309u;
constexpr int kSites = 1000;
constexpr double kDemonstrationBranch = 1.0;

// Cycles through codes 1 to 4: site 0 gives 1, site 3 gives 4 and site 4 gives 1 again.
int ancestralCode(int site) { return site % 4 + 1; }

TEST(DemonstrationEntry, MainResolvesToTheModulesOwnFunction) {
    void *symbol = dlsym(module().handle(), "main");
    ASSERT_NE(symbol, nullptr);
    Dl_info mainInfo{};
    Dl_info rnduInfo{};
    ASSERT_NE(dladdr(symbol, &mainInfo), 0);
    ASSERT_NE(dladdr(reinterpret_cast<void *>(simulation().rndu), &rnduInfo), 0);
    // dli_fbase is the load address of the object holding the symbol, so equal bases mean the
    // lookup found the module's main and not the test program's.
    EXPECT_EQ(mainInfo.dli_fbase, rnduInfo.dli_fbase)
        << "main resolved into " << (mainInfo.dli_fname ? mainInfo.dli_fname : "?");
}

TEST(DemonstrationEntry, ListsTheCycleThenAncestralAndSimulatedCodesAndReturnsOne) {
    // The simulated codes are the steps of the same draws from the same seed.
    std::string expected;
    char line[32];
    for (int i = 0; i < kSites; ++i) {
        std::snprintf(line, sizeof line, "n %d\n", ancestralCode(i));
        expected += line;
    }
    // The prediction uses up kSites values of the generator that the module shares, so the seed is
    // set again before the real run.
    std::srand(kSeed);
    for (int i = 0; i < kSites; ++i) {
        const int simulated = simulation().nextNucleotide(ancestralCode(i), kDemonstrationBranch);
        std::snprintf(line, sizeof line, "n %d %d\n", ancestralCode(i), simulated);
        expected += line;
    }

    std::srand(kSeed);
    int result = 0;
    const std::string printed = captureStdout([&] { result = simulation().demonstration(); });

    EXPECT_EQ(result, 1);
    // Takes the next rand value, so no other draw may come between the run and this check.
    EXPECT_TRUE(generatorAdvancedBy(kSeed, kSites)) << "main draws once per site";
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2 * kSites);
    EXPECT_EQ(printed, expected);
}

TEST(DemonstrationEntry, LoadingAndUnloadingTheModuleRunsNothing) {
    // RTLD_NOLOAD yields a handle only if the module is already loaded, when another dlopen would
    // not run its initialisers again. That handle holds a reference, hence the dlclose.
    if (void *already = dlopen(modulePath(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(already);
        GTEST_SKIP() << "the module is already loaded in this process";
    }
    std::srand(kSeed);
    bool loaded = false;
    bool closed = false;
    const std::string printed = captureStdout([&] {
        void *handle = dlopen(modulePath(), RTLD_NOW | RTLD_LOCAL);
        loaded = handle != nullptr;
        closed = loaded && dlclose(handle) == 0;
    });

    ASSERT_TRUE(loaded) << dlerror();
    EXPECT_TRUE(closed);
    EXPECT_EQ(printed, "");
    // With zero values consumed, the next rand must be the first after the seed, so neither
    // loading nor unloading drew.
    EXPECT_TRUE(generatorAdvancedBy(kSeed, 0));
}

}  // namespace
}  // namespace tarnwick_test
