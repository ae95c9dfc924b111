// Behaviour of tarnwick.dll on Windows (under Wine in CI). The module is
// loaded with LoadLibrary and its exports are resolved with GetProcAddress, as
// a Windows host does. The program is built for the same C runtime as the
// module (the UCRT or msvcrt.dll) and checks that the two share it: one
// generator behind rand, one standard output buffer, the runtime's exp and
// printf. Each group of checks runs on its own when named on the command line
// (exports, probabilities, trace, draws, simulation, demonstration, sharing);
// with no argument all of them run. A second argument names the module to
// load instead of tarnwick.dll beside the program. The program prints
// "N passed, N failed" and exits non-zero when a check fails.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bits.hpp"
#include "export_names.hpp"
#include "tarnwick.h"

// The draw takes rand's value as it is only where rand spans 0 to 32767; the
// module is built against the same header.
static_assert(RAND_MAX == 32767, "the Windows C runtime's rand spans 0 to 32767");

namespace {

// ---------------------------------------------------------------- reporting

int passedCount = 0;
int failedCount = 0;

std::string format(const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

void check(bool ok, const std::string &property, const std::string &detail = "") {
    if (ok) {
        ++passedCount;
        std::printf("ok: %s\n", property.c_str());
    } else {
        ++failedCount;
        std::printf("FAILED: %s\n%s%s", property.c_str(), detail.c_str(),
                    detail.empty() || detail.back() == '\n' ? "" : "\n");
    }
}

void note(const std::string &text) { std::printf("note: %s\n", text.c_str()); }

// ---------------------------------------------------------------- the module

// The exports the checks call, resolved by name from one loaded module.
struct Exports {
    decltype(&::findMaxtrixElement) findMaxtrixElement;
    decltype(&::caseIprob) caseIprob;
    decltype(&::caseIIprob) caseIIprob;
    decltype(&::p1) p1;
    decltype(&::pxxx) pxxx;
    decltype(&::pxxy) pxxy;
    decltype(&::pyxx) pyxx;
    decltype(&::pxyx) pxyx;
    decltype(&::pxyz) pxyz;
    decltype(&::tripleProb) tripleProb;
    decltype(&::rndu) rndu;
    decltype(&::nextNucleotide) nextNucleotide;
    decltype(&::simnucleotides) simnucleotides;
    int (*main)(void);
};

// The export `name` of `module` as a pointer of type F, or null. The cast
// passes through void (*)(void), the function type that converts to any other.
template <typename F>
F exported(HMODULE module, const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

// The module the checks load: tarnwick.dll from the program's folder, or the
// file named on the command line.
const char *modulePath = TARNWICK_MODULE_FILE;

HMODULE loadModule() {
    static const HMODULE module = LoadLibraryA(modulePath);
    return module;
}

// Loads the module once and resolves the exports; null when the module does
// not load or an export does not resolve, which the check of group "exports"
// reports.
const Exports *module() {
    static const Exports *resolved = [] {
        static Exports e{};
        const HMODULE m = loadModule();
        if (m == nullptr) {
            return static_cast<const Exports *>(nullptr);
        }
#define TARNWICK_RESOLVE(name) e.name = exported<decltype(e.name)>(m, #name)
        TARNWICK_RESOLVE(findMaxtrixElement);
        TARNWICK_RESOLVE(caseIprob);
        TARNWICK_RESOLVE(caseIIprob);
        TARNWICK_RESOLVE(p1);
        TARNWICK_RESOLVE(pxxx);
        TARNWICK_RESOLVE(pxxy);
        TARNWICK_RESOLVE(pyxx);
        TARNWICK_RESOLVE(pxyx);
        TARNWICK_RESOLVE(pxyz);
        TARNWICK_RESOLVE(tripleProb);
        TARNWICK_RESOLVE(rndu);
        TARNWICK_RESOLVE(nextNucleotide);
        TARNWICK_RESOLVE(simnucleotides);
        TARNWICK_RESOLVE(main);
#undef TARNWICK_RESOLVE
        const bool complete = e.findMaxtrixElement && e.caseIprob && e.caseIIprob && e.p1 &&
                              e.pxxx && e.pxxy && e.pyxx && e.pxyx && e.pxyz && e.tripleProb &&
                              e.rndu && e.nextNucleotide && e.simnucleotides && e.main;
        return complete ? static_cast<const Exports *>(&e) : nullptr;
    }();
    return resolved;
}

// ---------------------------------------------------------------- the C runtime

// The DLL of the C runtime this program is built for, the one the module has
// to share. The UCRT's functions are imported through the api-ms-win-crt-*
// sets, which resolve to ucrtbase.dll.
#if defined(_UCRT)
constexpr const char *kRuntimeDll = "ucrtbase.dll";
#else
constexpr const char *kRuntimeDll = "msvcrt.dll";
#endif

HMODULE runtimeDll() {
    static const HMODULE dll = LoadLibraryA(kRuntimeDll);
    return dll;
}

// The function address the loader stored in the import slot of `module` for
// the name `name`, from whichever DLL the module imports it: the very
// function the module calls. Null when the module imports no such name.
void *boundImport(HMODULE module, const char *name) {
    const auto *base = reinterpret_cast<const unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS64 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return nullptr;
    }
    for (const auto *dll =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress);
         dll->Name != 0; ++dll) {
        const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA64 *>(
            base + (dll->OriginalFirstThunk != 0 ? dll->OriginalFirstThunk : dll->FirstThunk));
        const auto *slots = reinterpret_cast<const IMAGE_THUNK_DATA64 *>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
                continue;
            }
            const auto *byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) == 0) {
                return reinterpret_cast<void *>(slots->u1.Function);
            }
        }
    }
    return nullptr;
}

// The exponential the module calls, through its import of the runtime's exp,
// or null when the module imports none.
using ExpFunction = double (*)(double);
ExpFunction moduleExp() {
    const HMODULE m = loadModule();
    return m == nullptr ? nullptr
                        : reinterpret_cast<ExpFunction>(
                              reinterpret_cast<void (*)(void)>(boundImport(m, "exp")));
}

// The runtime's own formatted printing, resolved in kRuntimeDll: what a
// host built with the runtime's headers (Visual C++'s, or MinGW-w64's
// without its own printf) calls. This program's std::printf is MinGW-w64's
// replacement, since libstdc++ switches every C++ translation unit to it.
struct RuntimeStdio {
#if defined(_UCRT)
    // The UCRT's printf family is inline code around these two entries.
    int (*vfprintf)(unsigned long long options, FILE *stream, const char *pattern, _locale_t locale,
                    va_list args);
    int (*vsprintf)(unsigned long long options, char *buffer, std::size_t size, const char *pattern,
                    _locale_t locale, va_list args);
#else
    int (*vfprintf)(FILE *stream, const char *pattern, va_list args);
    int (*vsnprintf)(char *buffer, std::size_t size, const char *pattern, va_list args);
#endif
};

const RuntimeStdio *runtimeStdio() {
    static const RuntimeStdio *resolved = [] {
        static RuntimeStdio r{};
        const HMODULE dll = runtimeDll();
        if (dll == nullptr) {
            return static_cast<const RuntimeStdio *>(nullptr);
        }
#if defined(_UCRT)
        r.vfprintf = exported<decltype(r.vfprintf)>(dll, "__stdio_common_vfprintf");
        r.vsprintf = exported<decltype(r.vsprintf)>(dll, "__stdio_common_vsprintf");
        const bool complete = r.vfprintf && r.vsprintf;
#else
        r.vfprintf = exported<decltype(r.vfprintf)>(dll, "vfprintf");
        r.vsnprintf = exported<decltype(r.vsnprintf)>(dll, "_vsnprintf");
        const bool complete = r.vfprintf && r.vsnprintf;
#endif
        return complete ? static_cast<const RuntimeStdio *>(&r) : nullptr;
    }();
    return resolved;
}

// printf of the runtime to its standard output: the host's own lines.
void hostPrintf(const RuntimeStdio &io, const char *pattern, ...) {
    va_list args;
    va_start(args, pattern);
#if defined(_UCRT)
    io.vfprintf(0, stdout, pattern, nullptr, args);
#else
    io.vfprintf(stdout, pattern, args);
#endif
    va_end(args);
}

// The text the runtime's printf makes of pattern and its arguments.
std::string runtimeFormat(const RuntimeStdio &io, const char *pattern, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, pattern);
#if defined(_UCRT)
    io.vsprintf(_CRT_INTERNAL_PRINTF_STANDARD_SNPRINTF_BEHAVIOR, buffer, sizeof buffer, pattern,
                nullptr, args);
#else
    io.vsnprintf(buffer, sizeof buffer - 1, pattern, args);
#endif
    va_end(args);
    return buffer;
}

// The text MinGW-w64's own printf (libmingwex) makes of the same.
std::string mingwFormat(const char *pattern, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, pattern);
    __mingw_vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// ---------------------------------------------------------------- standard output

// Runs body with file descriptor 1 of the C runtime pointed at a temporary
// file and returns the text written meanwhile. The module prints through the
// stdout stream of the C runtime, which this program uses too, so its lines
// land in the file; a module on another C runtime would leave the file empty.
std::string captureStdout(const std::function<void()> &body) {
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "tnw", 0, path) == 0) {
        check(false, "a temporary file takes the captured standard output",
              format("no temporary file: error %lu", GetLastError()));
        return {};
    }
    std::string text;
    std::FILE *sink = std::fopen(path, "w+");
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    if (sink != nullptr && saved >= 0 && _dup2(_fileno(sink), _fileno(stdout)) == 0) {
        body();
        std::fflush(stdout);
        _dup2(saved, _fileno(stdout));
        std::rewind(sink);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0) {
            text.append(buffer, n);
        }
    } else {
        check(false, "standard output can be pointed at a temporary file", path);
    }
    if (saved >= 0) {
        _close(saved);
    }
    if (sink != nullptr) {
        std::fclose(sink);
    }
    std::remove(path);
    return text;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The first line where two texts differ, for a failure message.
std::string firstDifference(const std::string &got, const std::string &expected) {
    const std::vector<std::string> g = splitLines(got);
    const std::vector<std::string> e = splitLines(expected);
    for (std::size_t i = 0; i < g.size() || i < e.size(); ++i) {
        const std::string gl = i < g.size() ? "\"" + g[i] + "\"" : "(no line)";
        const std::string el = i < e.size() ? "\"" + e[i] + "\"" : "(no line)";
        if (gl != el) {
            return format("%zu lines, expected %zu; line %zu is %s, expected %s", g.size(),
                          e.size(), i + 1, gl.c_str(), el.c_str());
        }
    }
    return "texts differ only in line endings";
}

// ---------------------------------------------------------------- doubles

using tarnwick_test::sameBits;
using tarnwick_test::ulpDistance;

// ---------------------------------------------------------------- exports

void exportChecks() {
    const HMODULE m = loadModule();
    check(m != nullptr, format("LoadLibrary loads %s", modulePath),
          format("error %lu", GetLastError()));
    if (m == nullptr) {
        return;
    }
    std::string missing;
    for (const char *name : tarnwick_test::kExportNames) {
        if (GetProcAddress(m, name) == nullptr) {
            missing += format(" %s", name);
        }
    }
    check(missing.empty(), "each of the seventeen names resolves with GetProcAddress",
          "unresolved:" + missing);
    check(GetProcAddress(m, "tarnwickDemonstration") == nullptr,
          "the demonstration entry resolves as main only, not under its name in the sources");

    const Exports *e = module();
    if (e == nullptr) {
        return;
    }
    // A 2 x 3 matrix a11, a21, a12, a22, a13, a23 in column-major order.
    const double matrix[] = {11.0, 21.0, 12.0, 22.0, 13.0, 23.0};
    struct Element {
        int row, col;
        double value;
    };
    static const Element elements[] = {
        {1, 1, 11.0}, {2, 1, 21.0}, {1, 2, 12.0}, {2, 3, 23.0}, {3, 1, 12.0}};
    std::string wrong;
    for (const Element &x : elements) {
        const double got = e->findMaxtrixElement(x.row, x.col, 2, matrix);
        if (!sameBits(got, x.value)) {
            wrong += format("(%d, %d) gives %g, expected %g\n", x.row, x.col, got, x.value);
        }
    }
    check(wrong.empty(), "findMaxtrixElement returns element (row, col) of a column-major matrix",
          wrong);

    // Under the Windows x64 convention the fifth and sixth doubles pass on the
    // stack. With both thetas 2 and alpha = beta = -1 the kernels are exact:
    // caseIprob = (1 - exp(-2 tau)) / 4 and caseIIprob = 12 / 32.
    const double tau = 0.5;
    const ExpFunction exp = moduleExp();
    const double kernelI = e->caseIprob(tau, NAN, 2.0, 2.0, -1.0, -1.0);
    const double kernelII = e->caseIIprob(NAN, NAN, 2.0, NAN, -1.0, -1.0);
    const double expectedI = exp == nullptr ? NAN : (1.0 - exp(-2.0 * tau)) / 4.0;
    check(sameBits(kernelI, expectedI) && sameBits(kernelII, 0.375),
          "caseIprob and caseIIprob read alpha and beta, their fifth and sixth arguments",
          format("caseIprob %a (expected %a with the module's exp), caseIIprob %a (expected 0.375)",
                 kernelI, expectedI, kernelII));
}

// ---------------------------------------------------------------- probabilities

struct ExpValue {
    double argument;
    double glibc;  // glibc's exp(argument)
};

// The five probabilities at one point, as the Linux build computes them with
// glibc's exp, and every argument at which the module calls exp for them,
// with glibc's result.
struct ProbabilityCase {
    double parameters[4];  // tau, t12, thetaRoot, thetaInner
    double linuxBuild[5];  // pxxx, pxxy, pyxx, pxyx, pxyz
    std::vector<ExpValue> exps;
};

const std::vector<ProbabilityCase> &probabilityCases() {
    static const std::vector<ProbabilityCase> cases = {
        {{0.01, 0.02, 0.005, 0.003},
         {0x1.d5ce0eb86201p-1, 0x1.4ccce78a1559bp-5, 0x1.4a6026c523e08p-6, 0x1.4a6026c523e08p-6,
          0x1.7e40c554d6963p-10},
         {{-0x1.aaaaaaaaaaaabp+2, 0x1.4d9d0239e543ap-10},
          {-0x1.47ae147ae147bp-4, 0x1.d8a2b4ac44685p-1},
          {-0x1.b4e81b4e81b4ep-5, 0x1.e568a2f4b132ap-1},
          {-0x1.b4e81b4e81b4fp-4, 0x1.cc32d21bfafa3p-1},
          {-0x1.ac5f92c5f92c5p+2, 0x1.44d5a3cfdebb1p-10},
          {-0x1.aaaaaaaaaaaaap+2, 0x1.4d9d0239e543fp-10},
          {-0x1.ab851eb851eb8p+2, 0x1.4931d54af2fdbp-10},
          {-0x1.eb851eb851eb8p-4, 0x1.c61a6f7bb55d8p-1}}},
        {{0.5, 1.0, 0.8, 0.4},
         {0x1.330854c69acdep-4, 0x1.abb309552e898p-3, 0x1.7418ac9a150b9p-3, 0x1.7418ac9a150b9p-3,
          0x1.694bb989acfc4p-2},
         {{-0x1.4p+1, 0x1.50385c094f425p-4},
          {-0x1p+2, 0x1.2c155b8213cf4p-6},
          {-0x1.5555555555555p+1, 0x1.1c9aade9d7a11p-4},
          {-0x1.5555555555555p+2, 0x1.3c678f5489eabp-8},
          {-0x1.eaaaaaaaaaaaap+1, 0x1.6281b5e72549ap-6},
          {-0x1.9555555555555p+1, 0x1.593e0bb333e37p-5},
          {-0x1.8p+2, 0x1.44e51f113d4d6p-9}}},
        {{0.0, 0.0, 0.9, 0.9},
         {0x1.b2e8ba2e8ba2dp-2, 0x1.545d1745d1746p-3, 0x1.545d1745d1746p-3, 0x1.545d1745d1746p-3,
          0x1.3a2e8ba2e8ba2p-4},
         {{-0x0p+0, 0x1p+0}}},
        {{20.0, 0.1, 1.0, 1.0},
         {0x1.fc198f3907641p-4, 0x1.7d132b6ac58b1p-2, 0x1.01f338637c4ep-3, 0x1.01f338637c4ep-3,
          0x1.01f338637c4ep-2},
         {{-0x1.4p+5, 0x1.39792499b1a24p-58},
          {-0x1.acccccccccccdp+5, 0x1.97c057d3bde41p-78},
          {-0x1.1111111111111p-2, 0x1.8827c258b629ep-1},
          {-0x1.addddddddddddp+5, 0x1.64da64591d52p-78},
          {-0x1.7555555555554p+6, 0x1.45f0a78044d57p-135},
          {-0x1.0aaaaaaaaaaaap+6, 0x1.c40c29d422889p-97},
          {-0x1.419999999999ap+6, 0x1.014d4e233d6bp-116}}},
        {{0.2, 50.0, 0.5, 0.5},
         {0x1p-4, 0x1.8p-3, 0x1.8p-3, 0x1.8p-3, 0x1.8p-2},
         {{-0x1.999999999999ap-1, 0x1.cc1ce4581db88p-2},
          {-0x1.0bbbbbbbbbbbcp+7, 0x1.d4475e4097348p-194},
          {-0x1.0aaaaaaaaaaaap+7, 0x1.8f1d7a2486559p-193},
          {-0x1.9111111111111p+7, 0x1.9d722122f72ecp-290},
          {-0x1.5555555555555p+0, 0x1.0dec687e1adf1p-2},
          {-0x1.1111111111111p+0, 0x1.6069d9ad86a81p-2},
          {-0x1.919999999999ap+7, 0x1.3cab7c802caa5p-290}}},
        {{0.001, 0.0001, 0.002, 0.01},
         {0x1.fced6c17d8c56p-1, 0x1.35b71dd03dc28p-9, 0x1.dbebf4ca737dp-10, 0x1.dbebf4ca737dp-10,
          0x1.e1ab19129a3fap-18},
         {{-0x1.999999999999ap-3, 0x1.a330ad6166159p-1},
          {-0x1.807a5578492e9p-9, 0x1.fe8015e23ac3p-1},
          {-0x1.179ec9cbd821ep-12, 0x1.ffdd0d582b104p-1},
          {-0x1.91f4421506b0bp-9, 0x1.fe6ea95c7103p-1},
          {-0x1.9f0fb38a94d24p-3, 0x1.a212e42f34c41p-1},
          {-0x1.9c54a6921735fp-3, 0x1.a2a1b06536f26p-1},
          {-0x1.205bc01a36e2fp-8, 0x1.fdc08cd48abb2p-1}}},
    };
    return cases;
}

// Where the Windows C runtime's exp gives other bits than glibc's at the
// arguments of a case, the probabilities may move by a few units in the last
// place; they then have to lie within this many ulps of the Linux values.
constexpr std::uint64_t kExpToleranceUlps = 4;

const char *const kPatternNames[5] = {"pxxx", "pxxy", "pyxx", "pxyx", "pxyz"};

void probabilityChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }
    // The probabilities are compared where the module's own exponential, the
    // one its import slot holds, agrees with glibc's.
    const ExpFunction exp = moduleExp();
    const HMODULE runtime = runtimeDll();
    const ExpFunction runtimeExp =
        runtime == nullptr ? nullptr : exported<ExpFunction>(runtime, "exp");
    check(exp != nullptr && exp == runtimeExp,
          format("the module calls the exp of %s through its import", kRuntimeDll),
          exp == nullptr
              ? "the module imports no exp"
              : format("the module's exp is at %p, %s's at %p", reinterpret_cast<void *>(exp),
                       kRuntimeDll, reinterpret_cast<void *>(runtimeExp)));
    if (exp == nullptr) {
        return;
    }
    for (const ProbabilityCase &c : probabilityCases()) {
        const double *p = c.parameters;
        const std::string at = format("(%g, %g, %g, %g)", p[0], p[1], p[2], p[3]);

        std::string expDiffers;
        for (const ExpValue &x : c.exps) {
            const double here = exp(x.argument);
            if (!sameBits(here, x.glibc)) {
                expDiffers += format(" exp(%a) = %a, glibc %a (%" PRIu64 " ulps);", x.argument,
                                     here, x.glibc, ulpDistance(here, x.glibc));
            }
        }
        if (!expDiffers.empty()) {
            note("at " + at + " the C runtime's exp differs from glibc's:" + expDiffers +
                 " the probabilities are compared within 4 ulps");
        }

        double single[5];
        double batch[5];
        double tau = p[0], t12 = p[1], thetaRoot = p[2], thetaInner = p[3];
        captureStdout([&] {
            single[0] = e->pxxx(p[0], p[1], p[2], p[3]);
            single[1] = e->pxxy(p[0], p[1], p[2], p[3]);
            single[2] = e->pyxx(p[0], p[1], p[2], p[3]);
            single[3] = e->pxyx(p[0], p[1], p[2], p[3]);
            single[4] = e->pxyz(p[0], p[1], p[2], p[3]);
            e->tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &batch[0], &batch[1], &batch[2],
                          &batch[3], &batch[4]);
        });

        std::string wrong;
        for (int k = 0; k < 5; ++k) {
            if (sameBits(single[k], c.linuxBuild[k])) {
                continue;
            }
            const std::uint64_t d = ulpDistance(single[k], c.linuxBuild[k]);
            if (!expDiffers.empty() && d <= kExpToleranceUlps) {
                note(format("%s%s is %a, %" PRIu64 " ulps from the Linux value %a",
                            kPatternNames[k], at.c_str(), single[k], d, c.linuxBuild[k]));
            } else {
                wrong += format("%s is %a, Linux %a (%" PRIu64 " ulps)\n", kPatternNames[k],
                                single[k], c.linuxBuild[k], d);
            }
        }
        check(wrong.empty(),
              "pxxx, pxxy, pyxx, pxyx and pxyz at " + at + " are the Linux build's values" +
                  (expDiffers.empty() ? ", bit for bit" : ", within 4 ulps where exp differs"),
              wrong);

        std::string batchWrong;
        for (int k = 0; k < 5; ++k) {
            // tripleProb stores pyxx into both the yxx and the xyx result.
            const double expected = single[k == 3 ? 2 : k];
            if (!sameBits(batch[k], expected)) {
                batchWrong += format("result %d is %a, expected %a\n", k + 1, batch[k], expected);
            }
        }
        check(batchWrong.empty() && sameBits(single[3], single[2]),
              "tripleProb at " + at + " stores the bits of pxxx, pxxy, pyxx, pyxx and pxyz",
              batchWrong + format("pxyx %a, pyxx %a", single[3], single[2]));
    }
}

// ---------------------------------------------------------------- trace lines

struct TraceCase {
    const char *property;
    std::function<void(const Exports &)> call;
    const char *expected;  // as the Linux build prints it
};

void traceChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }
    static double tau = 0.5, t12 = 1.0, thetaRoot = 0.8, thetaInner = 0.4;
    static double out[5];
    const std::vector<TraceCase> cases = {
        {"pxxy prints the line of p1 in case I, then in case II",
         [](const Exports &m) { m.pxxy(0.01, 0.02, 0.005, 0.003); },
         "P 0.010000 0.020000 0.005000 0.003000 0 -2.666667 -2.666667 0.040587\n"
         "P 0.010000 0.020000 0.005000 0.003000 1 -2.666667 -2.666667 0.000014\n"},
        {"pyxx prints the case II line of p1", [](const Exports &m) { m.pyxx(0.5, 1.0, 0.8, 0.4); },
         "P 0.500000 1.000000 0.800000 0.400000 1 -2.666667 -2.666667 0.005263\n"},
        {"pxyx prints the same line as pyxx", [](const Exports &m) { m.pxyx(0.5, 1.0, 0.8, 0.4); },
         "P 0.500000 1.000000 0.800000 0.400000 1 -2.666667 -2.666667 0.005263\n"},
        {"tripleProb prints three lines, fifth fields 0, 1 and 1",
         [](const Exports &m) {
             m.tripleProb(&tau, &t12, &thetaRoot, &thetaInner, &out[0], &out[1], &out[2], &out[3],
                          &out[4]);
         },
         "P 0.500000 1.000000 0.800000 0.400000 0 -2.666667 -2.666667 0.193334\n"
         "P 0.500000 1.000000 0.800000 0.400000 1 -2.666667 -2.666667 0.005263\n"
         "P 0.500000 1.000000 0.800000 0.400000 1 -2.666667 -2.666667 0.005263\n"},
        {"p1 prints the case flag 5 as passed",
         [](const Exports &m) { m.p1(0.01, 0.02, 0.005, 0.003, 5); },
         "P 0.010000 0.020000 0.005000 0.003000 5 -2.666667 -2.666667 0.000014\n"},
        {"p1 prints the case flag -1 as passed",
         [](const Exports &m) { m.p1(0.5, 1.0, 0.8, 0.4, -1); },
         "P 0.500000 1.000000 0.800000 0.400000 -1 -2.666667 -2.666667 0.005263\n"},
        {"pxxx and pxyz print nothing",
         [](const Exports &m) {
             m.pxxx(0.5, 1.0, 0.8, 0.4);
             m.pxyz(0.5, 1.0, 0.8, 0.4);
         },
         ""},
    };
    for (const TraceCase &c : cases) {
        const std::string got = captureStdout([&] { c.call(*e); });
        check(got == c.expected, c.property, firstDifference(got, c.expected));
    }

    // Where printf implementations part ways, p1's line is the one the C
    // runtime's printf makes of the same arguments: a NaN with its sign bit
    // set and an infinity, which msvcrt.dll writes as -1.#IND00 and 1.#INF00,
    // the UCRT as -nan(ind) and inf, and MinGW-w64's own printf as nan and inf.
    const RuntimeStdio *io = runtimeStdio();
    check(io != nullptr, format("the printf entries of %s resolve", kRuntimeDll));
    if (io == nullptr) {
        return;
    }
    const double negativeNan = -std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    double value = 0.0;
    const std::string got =
        captureStdout([&] { value = e->p1(negativeNan, infinity, 0.8, 0.4, 1); });
    const char *const line = "P %f %f %f %f %d %f %f %f\n";
    const double m = -2.6666666666666665;
    const std::string runtimeLine =
        runtimeFormat(*io, line, negativeNan, infinity, 0.8, 0.4, 1, m, m, value);
    const std::string mingwLine =
        mingwFormat(line, negativeNan, infinity, 0.8, 0.4, 1, m, m, value);
    check(got == runtimeLine && runtimeLine != mingwLine,
          format("p1 formats its line with the printf of %s, not MinGW-w64's", kRuntimeDll),
          format("p1 printed \"%s\"; %s's printf gives \"%s\", MinGW-w64's \"%s\"", got.c_str(),
                 kRuntimeDll, runtimeLine.c_str(), mingwLine.c_str()));
}

// ---------------------------------------------------------------- draws

constexpr double kDrawValues = 32768.0;

void drawChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }

    // 2^20 values cover every r from 0 to 32767 many times over.
    const int draws = 1 << 20;
    std::vector<int> values(draws);
    std::srand(1);
    for (int &r : values) {
        r = std::rand();
    }
    std::srand(1);
    std::string wrong;
    double least = 1.0;
    double greatest = 0.0;
    for (int i = 0; i < draws; ++i) {
        const double u = e->rndu();
        least = std::fmin(least, u);
        greatest = std::fmax(greatest, u);
        if (wrong.empty() && !(u * kDrawValues == values[i])) {
            wrong = format("draw %d is %a, rand gave %d", i, u, values[i]);
        }
    }
    check(wrong.empty(), "rndu returns r / 32768 for the next value r of the C runtime's rand",
          wrong);
    check(least == 0.0 && greatest == 32767.0 / kDrawValues,
          "rndu spans 0 to 32767/32768 and never reaches 1",
          format("least %a, greatest %a", least, greatest));

    struct Step {
        int current;
        double branchLength;
    };
    static const Step steps[] = {{1, 0.3}, {4, 0.0},     {2, INFINITY},   {3, NAN},
                                 {0, 1.0}, {5, -1000.0}, {INT_MIN, 30.0}, {INT_MAX, 1e-9}};
    std::string extra;
    for (const Step &s : steps) {
        std::srand(77);
        e->nextNucleotide(s.current, s.branchLength);
        const int next = std::rand();
        std::srand(77);
        std::rand();
        if (next != std::rand()) {
            extra += format("nextNucleotide(%d, %g) ", s.current, s.branchLength);
        }
    }
    check(extra.empty(), "nextNucleotide takes exactly one value of rand, whatever its arguments",
          extra + "did not advance the generator by one value");

    // On a long branch all four probabilities are exactly 1/4, so the draw
    // r / 32768 gives code 1 + r / 8192: every one of rand's 15 bits counts.
    std::srand(5);
    for (int &r : values) {
        r = std::rand();
    }
    std::srand(5);
    std::string badCode;
    for (int i = 0; i < draws && badCode.empty(); ++i) {
        const int code = e->nextNucleotide(1, 40.0);
        if (code != 1 + values[i] / 8192) {
            badCode = format("rand gave %d, code %d", values[i], code);
        }
    }
    check(badCode.empty(), "on a branch of length 40 the draw r / 32768 gives code 1 + r / 8192",
          badCode);
}

// ---------------------------------------------------------------- simulation

void simulationChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }
    // Codes 1 to 4 and codes outside that range, 257 sites.
    static const int cycle[] = {1, 2, 3, 4, 0, 5, -7, 2, 4};
    int count = 257;
    std::vector<int> seq(count);
    for (int i = 0; i < count; ++i) {
        seq[i] = cycle[i % 9];
    }
    constexpr int kUntouched = -99;
    static const double branchLengths[] = {0.0, 0.05, 1.0, 40.0};
    for (double b : branchLengths) {
        const unsigned seed = 1000 + static_cast<unsigned>(b * 100);
        std::srand(seed);
        std::vector<int> expected(count);
        for (int i = 0; i < count; ++i) {
            expected[i] = e->nextNucleotide(seq[i], b);
        }
        const int expectedNext = std::rand();

        std::vector<int> out(count + 3, kUntouched);
        double length = b;
        std::srand(seed);
        e->simnucleotides(seq.data(), &count, &length, out.data());
        const int next = std::rand();
        std::string wrong;
        for (int i = 0; i < count && wrong.empty(); ++i) {
            if (out[i] != expected[i]) {
                wrong = format("site %d is %d, nextNucleotide gave %d\n", i, out[i], expected[i]);
            }
        }
        if (out[count] != kUntouched || out[count + 1] != kUntouched) {
            wrong += "wrote past the count\n";
        }
        if (next != expectedNext) {
            wrong += "the generator did not advance by exactly the count\n";
        }
        check(wrong.empty(),
              format("simnucleotides on a branch of length %g gives the codes of nextNucleotide "
                     "on the same draws",
                     b),
              wrong);

        std::vector<int> inPlace = seq;
        std::srand(seed);
        e->simnucleotides(inPlace.data(), &count, &length, inPlace.data());
        check(inPlace == expected,
              format("simnucleotides in place on a branch of length %g gives the same codes", b));
    }

    static const int emptyCounts[] = {0, -3};
    for (int n : emptyCounts) {
        std::vector<int> out(4, kUntouched);
        double length = 1.0;
        std::srand(9);
        e->simnucleotides(seq.data(), &n, &length, out.data());
        const int next = std::rand();
        std::srand(9);
        check(out == std::vector<int>(4, kUntouched) && next == std::rand(),
              format("simnucleotides with a count of %d writes nothing and draws nothing", n));
    }
}

// ---------------------------------------------------------------- demonstration

constexpr int kDemonstrationSites = 1000;

// What main prints when the generator stands at `seed`: the ancestral cycle
// 1, 2, 3, 4, ..., then each site with the code that nextNucleotide draws for
// it on a branch of length 1 from the same state of the generator. Leaves the
// generator where main leaves it.
std::string demonstrationListing(const Exports &e, unsigned seed) {
    std::srand(seed);
    std::string listing;
    for (int i = 0; i < kDemonstrationSites; ++i) {
        listing += format("n %d\n", i % 4 + 1);
    }
    for (int i = 0; i < kDemonstrationSites; ++i) {
        const int simulated = e.nextNucleotide(i % 4 + 1, 1.0);
        listing += format("n %d %d\n", i % 4 + 1, simulated);
    }
    return listing;
}

void demonstrationChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }
    const unsigned seed = 2024;
    const std::string expected = demonstrationListing(*e, seed);
    const int expectedNext = std::rand();

    int result = 0;
    int next = 0;
    std::srand(seed);
    const std::string got = captureStdout([&] {
        result = e->main();
        next = std::rand();
    });
    check(result == 1, "main returns 1", format("main returned %d", result));
    check(got == expected,
          "main prints the 1000 ancestral codes, then each site's ancestral and simulated code",
          firstDifference(got, expected));
    check(next == expectedNext, "main draws exactly 1000 values, one per site");
}

// ---------------------------------------------------------------- one runtime

// The seed the host gives its generator. Not 1: every generator starts as if
// seeded with 1, so after srand(1) a module drawing from a generator of its
// own (another C runtime's, never seeded) would give the same values.
constexpr unsigned kHostSeed = 7;
constexpr int kSharedDraws = 64;
constexpr unsigned kChildDemonstrationSeed = 99;

// The host's lines and the module's, in the order the child process makes
// them: the host prints with the runtime's printf between calls of p1 and of
// main.
const char kChildBeforeP1[] = "host: before p1\n";
const char kChildP1Line[] =
    "P 0.500000 1.000000 0.800000 0.400000 1 -2.666667 -2.666667 0.005263\n";
const char kChildBeforeMain[] = "host: between p1 and main\n";
const char kChildAfterMain[] = "host: after main\n";

// The child process of the call-order check, run with its standard output a
// pipe, which the C runtime buffers in full: one stdout buffer shared by host
// and module keeps the lines in call order, two would not.
int sharingChild() {
    const Exports *e = module();
    const RuntimeStdio *io = runtimeStdio();
    if (e == nullptr || io == nullptr) {
        std::printf("the child did not load the module or the runtime's printf\n");
        return 1;
    }
    hostPrintf(*io, kChildBeforeP1);
    e->p1(0.5, 1.0, 0.8, 0.4, 1);
    hostPrintf(*io, kChildBeforeMain);
    std::srand(kChildDemonstrationSeed);
    e->main();
    hostPrintf(*io, kChildAfterMain);
    return 0;
}

// Runs this program as the sharing child with a pipe as its standard output;
// returns what came through the pipe, the runtime's CR LF read as LF.
bool runSharingChild(std::string &text, DWORD &exitCode) {
    char program[MAX_PATH];
    if (GetModuleFileNameA(nullptr, program, MAX_PATH) == 0) {
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nul;
    std::string commandLine = format("\"%s\" sharing-child \"%s\"", program, modulePath);
    PROCESS_INFORMATION child{};
    const BOOL started = CreateProcessA(program, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child);
    CloseHandle(writeEnd);
    CloseHandle(nul);
    if (started) {
        // A CR LF may be split between two reads, so the whole output is
        // gathered before each CR LF becomes LF.
        std::string raw;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            raw.append(buffer, n);
        }
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) {
                text += raw[i];
            }
        }
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &exitCode);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    CloseHandle(readEnd);
    return started != FALSE;
}

void sharingChecks() {
    const Exports *e = module();
    check(e != nullptr, "the module loads and its exports resolve");
    if (e == nullptr) {
        return;
    }

    std::vector<int> hostValues(kSharedDraws);
    std::srand(kHostSeed);
    for (int &r : hostValues) {
        r = std::rand();
    }
    std::vector<int> unseededValues(kSharedDraws);
    std::srand(1);
    for (int &r : unseededValues) {
        r = std::rand();
    }
    std::vector<int> moduleValues(kSharedDraws);
    std::srand(kHostSeed);
    for (int &r : moduleValues) {
        r = static_cast<int>(e->rndu() * kDrawValues);
    }
    std::string detail;
    for (int i = 0; i < kSharedDraws && detail.empty(); ++i) {
        if (moduleValues[i] != hostValues[i]) {
            detail = format("draw %d is %d / 32768, the host's rand gave %d", i, moduleValues[i],
                            hostValues[i]);
        }
    }
    if (moduleValues == unseededValues) {
        detail += "; the module's draws are those of a generator never seeded";
    }
    check(moduleValues == hostValues && hostValues != unseededValues,
          format("after the host's srand(%u) the module's first %d draws are the host's own rand() "
                 "values",
                 kHostSeed, kSharedDraws),
          detail);

    std::string text;
    DWORD exitCode = 1;
    const bool ran = runSharingChild(text, exitCode);
    const std::string expected = std::string(kChildBeforeP1) + kChildP1Line + kChildBeforeMain +
                                 demonstrationListing(*e, kChildDemonstrationSeed) +
                                 kChildAfterMain;
    check(ran && exitCode == 0 && text == expected,
          "with standard output a pipe, the host's printf lines and the module's trace lines "
          "arrive in call order",
          ran ? format("child exit code %lu; ", exitCode) + firstDifference(text, expected)
              : format("the child did not start: error %lu", GetLastError()));
}

// ---------------------------------------------------------------- groups

struct Group {
    const char *name;
    void (*run)();
};

const Group kGroups[] = {
    {"exports", exportChecks},        {"probabilities", probabilityChecks},
    {"trace", traceChecks},           {"draws", drawChecks},
    {"simulation", simulationChecks}, {"demonstration", demonstrationChecks},
    {"sharing", sharingChecks},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 3) {
        modulePath = argv[2];
    }
    if (argc >= 2 && std::strcmp(argv[1], "sharing-child") == 0) {
        return sharingChild();
    }
    bool known = true;
    for (const Group &g : kGroups) {
        if (argc < 2 || std::strcmp(argv[1], g.name) == 0) {
            g.run();
        }
    }
    if (argc >= 2 && passedCount + failedCount == 0) {
        known = false;
        std::printf("unknown group %s\n", argv[1]);
    }
    std::printf("%d passed, %d failed\n", passedCount, failedCount);
    return known && failedCount == 0 && passedCount > 0 ? 0 : 1;
}
