// A host that defines and exports functions under the names of the module's
// exports. When one export calls another inside the module, the call must
// reach the module's own function, never the host's decoy of the same name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "capture.hpp"
#include "module.hpp"
#include "patterns.hpp"

namespace {

// How often each decoy ran.
std::map<std::string, int> &decoyCalls() {
    // Built on first use, so a decoy finds a live map even if it runs before main.
    static std::map<std::string, int> calls;
    return calls;
}

// What a decoy returns: far outside every result the module can give.
constexpr double kGarbage = -777.25;
// The codes these tests use run from 1 to 4, so 9 can't pass for one.
constexpr int kGarbageCode = 9;

// Indexing the map creates a zero entry on a name's first run, so only decoys that ran have an
// entry. TearDown relies on that: an empty map means no decoy was reached.
double decoy(const char *name) {
    ++decoyCalls()[name];
    return kGarbage;
}

}  // namespace

// C linkage keeps the symbol unmangled, so it equals the module's export name. Default visibility
// holds even in a build that hides symbols, and noinline and used keep a real body although
// nothing here calls it.
#define DECOY_EXPORT extern "C" __attribute__((visibility("default"), noinline, used))

DECOY_EXPORT double pxxx(double, double, double, double) { return decoy("pxxx"); }
DECOY_EXPORT double pxxy(double, double, double, double) { return decoy("pxxy"); }
DECOY_EXPORT double pyxx(double, double, double, double) { return decoy("pyxx"); }
DECOY_EXPORT double pxyz(double, double, double, double) { return decoy("pxyz"); }
DECOY_EXPORT double p0(double, double, double, double, int) { return decoy("p0"); }
DECOY_EXPORT double p1(double, double, double, double, int) { return decoy("p1"); }
DECOY_EXPORT double p2(double, double, double, double, int) { return decoy("p2"); }
DECOY_EXPORT double p4(double, double, double, double, int) { return decoy("p4"); }
DECOY_EXPORT double caseIprob(double, double, double, double, double, double) {
    return decoy("caseIprob");
}
DECOY_EXPORT double rndu() { return decoy("rndu"); }
DECOY_EXPORT int nextNucleotide(int, double) {
    decoy("nextNucleotide");
    return kGarbageCode;
}
// One 9 in the first element is enough to make the output differ from codes 1 to 4; the other
// elements keep what the caller put there.
DECOY_EXPORT void simnucleotides(const int *, const int *, const double *, int *out) {
    decoy("simnucleotides");
    out[0] = kGarbageCode;
}

namespace {

using tarnwick_test::module;
using tarnwick_test::Params;
using tarnwick_test::patterns;
namespace reference = tarnwick_test::reference;

// Keep this list in step with the definitions above: the visibility test walks it, so a decoy left
// out here could go unexported unnoticed.
const char *const kDecoyNames[] = {
    "pxxx",      "pxxy", "pyxx",           "pxyz",          "p0", "p1", "p2", "p4",
    "caseIprob", "rndu", "nextNucleotide", "simnucleotides"};

class DecoyHost : public ::testing::Test {
protected:
    // Tests in one process share the map, so it is cleared to keep an earlier test's runs from
    // being reported again. A failed load ends the test before its body uses the module.
    void SetUp() override {
        ASSERT_TRUE(module().loaded()) << dlerror();
        decoyCalls().clear();
    }
    // Checked after every test body, so a diverted call fails the test even where the compared
    // values happen to agree.
    void TearDown() override {
        for (const auto &[name, count] : decoyCalls()) {
            ADD_FAILURE() << "the host's decoy " << name << " ran " << count << " times";
        }
    }
};

// Without this, the other tests would prove nothing: the decoys are in the
// host's dynamic symbol table, ahead of the module in the global scope.
TEST_F(DecoyHost, DecoysAreVisibleToTheDynamicLinker) {
    for (const char *name : kDecoyNames) {
        // RTLD_DEFAULT searches the global scope, while the handle searches the module before its
        // dependencies. Two different addresses show that both definitions of the name exist side
        // by side.
        void *global = dlsym(RTLD_DEFAULT, name);
        void *own = dlsym(module().handle(), name);
        ASSERT_NE(global, nullptr) << name << " is not exported by the host";
        ASSERT_NE(own, nullptr) << name;
        EXPECT_NE(global, own) << name;
    }
}

// The entry points are looked up through module(), so the calls written here don't depend on the
// host's names. What is tested is the calls made inside them, such as pxxy reaching p1.
TEST_F(DecoyHost, SitePatternCallsReachTheModulesOwnFunctions) {
    for (const Params &p :
         {Params{0.3, 0.1, 0.5, 0.2}, Params{0.0, 0.0, 0.9, 1.0}, Params{1.5, 0.4, 2.0, 0.7}}) {
        SCOPED_TRACE(::testing::Message() << p);
        const auto &m = patterns();
        tarnwick_test::Five r{};
        double xxy = 0.0;
        double yxx = 0.0;
        double xyx = 0.0;
        double p1I = 0.0;
        double p1II = 0.0;
        // The calls that print are gathered here. The decoy p1 prints nothing, so a call diverted
        // to it would shorten the trace as well as spoil the value.
        const std::string trace = tarnwick_test::captureStdout([&] {
            r = tarnwick_test::tripleProbOf(p);
            xxy = m.pxxy(p.tau, p.t12, p.thetaRoot, p.thetaInner);
            yxx = m.pyxx(p.tau, p.t12, p.thetaRoot, p.thetaInner);
            xyx = m.pxyx(p.tau, p.t12, p.thetaRoot, p.thetaInner);
            p1I = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0);
            p1II = m.p1(p.tau, p.t12, p.thetaRoot, p.thetaInner, 1);
        });
        // tripleProb 3, pxxy 2, pyxx, pxyx and each p1 call 1.
        EXPECT_EQ(tarnwick_test::lines(trace).size(), 9u);

        EXPECT_SAME_BITS(r.xxx, reference::pxxx(p));
        EXPECT_SAME_BITS(r.xxy, reference::pxxy(p));
        EXPECT_SAME_BITS(r.yxx, reference::pyxx(p));
        // The xyx class has no reference of its own: its probability must have the same bits as
        // yxx.
        EXPECT_SAME_BITS(r.xyx, reference::pyxx(p));
        EXPECT_SAME_BITS(r.xyz, reference::pxyz(p));
        // Neither pxxx nor pxyz prints, so both can be called outside the capture.
        EXPECT_SAME_BITS(m.pxxx(p.tau, p.t12, p.thetaRoot, p.thetaInner), reference::pxxx(p));
        EXPECT_SAME_BITS(xxy, reference::pxxy(p));
        EXPECT_SAME_BITS(yxx, reference::pyxx(p));
        EXPECT_SAME_BITS(xyx, reference::pyxx(p));
        EXPECT_SAME_BITS(m.pxyz(p.tau, p.t12, p.thetaRoot, p.thetaInner), reference::pxyz(p));
        EXPECT_SAME_BITS(p1I, reference::caseValue(reference::kP1, p, false));
        EXPECT_SAME_BITS(p1II, reference::caseValue(reference::kP1, p, true));
        // p1 is left out because it prints; its two cases were taken inside the capture.
        for (int caseII : {0, 1}) {
            EXPECT_SAME_BITS(m.p0(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII),
                             reference::caseValue(reference::kP0, p, caseII != 0));
            EXPECT_SAME_BITS(m.p2(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII),
                             reference::caseValue(reference::kP2, p, caseII != 0));
            EXPECT_SAME_BITS(m.p4(p.tau, p.t12, p.thetaRoot, p.thetaInner, caseII),
                             reference::caseValue(reference::kP4, p, caseII != 0));
        }
        EXPECT_SAME_BITS(m.caseIprob(p.tau, p.t12, p.thetaRoot, p.thetaInner, 0.0,
                                     tarnwick_test::kMinusEightThirds),
                         reference::caseIKernel(p, 0.0, tarnwick_test::kMinusEightThirds));
    }
}

// With branch length 0 every code stays: a decoy rndu (a draw of -777.25) or
// a decoy nextNucleotide (code 9) would show in the result.
TEST_F(DecoyHost, SimulationCallsReachTheModulesOwnFunctions) {
    // A lookup by name carries no type, so each signature given here must match the export
    // exactly.
    auto *rnduFn = module().get<double()>("rndu");
    auto *nextFn = module().get<int(int, double)>("nextNucleotide");
    auto *simFn =
        module().get<void(const int *, const int *, const double *, int *)>("simnucleotides");
    auto *demoFn = module().get<int()>("main");
    ASSERT_TRUE(rnduFn && nextFn && simFn && demoFn);

    const double u = rnduFn();
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    for (int code = 1; code <= 4; ++code) {
        EXPECT_EQ(nextFn(code, 0.0), code);
    }
    const std::vector<int> seq = {1, 2, 3, 4, 3, 2, 1};
    // The zeros are no valid code, so an element that is never written shows up in the comparison.
    std::vector<int> out(seq.size(), 0);
    const int count = static_cast<int>(seq.size());
    const double zero = 0.0;
    simFn(seq.data(), &count, &zero, out.data());
    EXPECT_EQ(out, seq);

    // Starts at 0, so the expected 1 can only come from the call.
    int status = 0;
    const auto listing =
        tarnwick_test::lines(tarnwick_test::captureStdout([&] { status = demoFn(); }));
    EXPECT_EQ(status, 1);
    ASSERT_EQ(listing.size(), 2000u);
    for (std::size_t i = 1000; i < listing.size(); ++i) {
        const char last = listing[i].back();
        EXPECT_TRUE(last >= '1' && last <= '4') << listing[i];
    }
}

}  // namespace
