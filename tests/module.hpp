// Loads the built module by name, as a host does, and resolves its exports.
#ifndef TARNWICK_TESTS_MODULE_HPP
#define TARNWICK_TESTS_MODULE_HPP

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace tarnwick_test {

// The module built by this tree; TARNWICK_MODULE_PATH is set by CMake.
inline const char *modulePath() { return TARNWICK_MODULE_PATH; }

class Module {
public:
    explicit Module(const char *path = modulePath(), int flags = RTLD_NOW | RTLD_LOCAL)
        : handle_(dlopen(path, flags)) {}
    ~Module() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void *handle() const { return handle_; }

    // The export `name` as a pointer to a function of type F; fails the test
    // when it does not resolve.
    template <typename F>
    F *get(const char *name) const {
        void *symbol = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << "export " << name << " does not resolve";
        return reinterpret_cast<F *>(symbol);
    }

private:
    void *handle_;
};

// One process-wide instance, loaded on first use.
inline const Module &module() {
    static const Module instance;
    return instance;
}

}  // namespace tarnwick_test

#endif
