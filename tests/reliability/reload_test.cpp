// Loading and unloading the module again and again: it keeps nothing across
// a reload, so every load gives the same results, and each unload leaves
// nothing of it behind (LeakSanitizer and valgrind watch for memory that a
// cycle keeps).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "golden/golden.hpp"
#include "module.hpp"

namespace tarnwick_test {
namespace {

using DemonstrationFn = int();

constexpr int kCycles = 1000;
// Each cycle evaluates every kStride-th parameter set, starting at its cycle
// number modulo kStride, and one sequence row, so that the cycles together
// evaluate every input many times.
constexpr std::size_t kStride = 7;

// What one load of the module gives: the bits of the five single exports
// and of tripleProb at the chosen parameter sets, then the codes of one
// simulated sequence, then the result of the demonstration entry.
std::vector<std::uint64_t> resultsOfOneLoad(void *handle, const tarnwick_golden::Table &table,
                                            int cycle) {
    const tarnwick_golden::Exports e = tarnwick_golden::resolveExports(handle);
    auto *demonstration = reinterpret_cast<DemonstrationFn *>(dlsym(handle, "main"));
    if (!e.complete() || demonstration == nullptr) {
        return {};
    }
    // The trace lines and the demonstration's listing go nowhere.
    const tarnwick_golden::SilencedStdout silenced;
    std::vector<std::uint64_t> results;
    for (std::size_t i = cycle % kStride; i < table.probabilities.size(); i += kStride) {
        const tarnwick_golden::Params &p = table.probabilities[i].params;
        for (double x : tarnwick_golden::singleResults(e, p)) {
            results.push_back(tarnwick_golden::bitsOf(x));
        }
        for (double x : tarnwick_golden::tripleProbResults(e, p)) {
            results.push_back(tarnwick_golden::bitsOf(x));
        }
    }
    const auto &sequence = table.sequences[cycle % table.sequences.size()];
    for (int code : tarnwick_golden::simulate(e, sequence.input)) {
        results.push_back(static_cast<std::uint64_t>(code));
    }
    results.push_back(static_cast<std::uint64_t>(demonstration()));
    return results;
}

TEST(ReloadCycles, AThousandLoadsGiveTheSameResultsAndEachUnloadRemovesTheModule) {
    tarnwick_golden::Table table;
    std::string error;
    ASSERT_TRUE(tarnwick_golden::readTable(TARNWICK_GOLDEN_TABLE, &table, &error)) << error;
    // Nothing else in this process holds the module, so each dlclose below
    // unloads it.
    ASSERT_EQ(dlopen(modulePath(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // The inputs of a cycle repeat with this period; the first load of each
    // input set records the results that every later one must give.
    const std::size_t period = kStride * table.sequences.size();
    std::vector<std::vector<std::uint64_t>> firstLoad(period);

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        {
            const Module loaded;
            ASSERT_TRUE(loaded.loaded()) << "cycle " << cycle << ": " << dlerror();
            const std::vector<std::uint64_t> results =
                resultsOfOneLoad(loaded.handle(), table, cycle);
            ASSERT_FALSE(results.empty()) << "cycle " << cycle << ": an export does not resolve";
            std::vector<std::uint64_t> &first = firstLoad[cycle % period];
            if (first.empty()) {
                first = results;
            }
            ASSERT_EQ(results, first)
                << "cycle " << cycle << " differs from cycle " << cycle % period;
        }
        ASSERT_EQ(dlopen(modulePath(), RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "cycle " << cycle << ": the module stays loaded after dlclose";
    }
}

}  // namespace
}  // namespace tarnwick_test
