// The C runtime's exponential, the one every result of the module is
// defined with.
#ifndef TARNWICK_MODULE_RUNTIME_HPP
#define TARNWICK_MODULE_RUNTIME_HPP

#include <cmath>

#if defined(__MINGW32__)
// MinGW-w64 links an exponential of its own ahead of the C runtime's; the
// module calls the runtime's (msvcrt.dll's, or ucrtbase.dll's through
// api-ms-win-crt-math) through its import slot instead.
extern "C" double (*__imp_exp)(double);
#endif

namespace tarnwick {

inline double runtimeExp(double x) {
#if defined(__MINGW32__)
    return __imp_exp(x);
#else
    return std::exp(x);
#endif
}

}  // namespace tarnwick

#endif
