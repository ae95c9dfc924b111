// The module as a loader sees it: exactly the seventeen exports in its dynamic
// symbol table, only the C runtime and libm needed at run time, every name
// resolving into the module itself, and the same results after a reload.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "capture.hpp"
#include "export_names.hpp"
#include "module.hpp"
#include "patterns.hpp"

namespace {

using tarnwick_test::modulePath;

const std::set<std::string> kExports(std::begin(tarnwick_test::kExportNames),
                                     std::end(tarnwick_test::kExportNames));

// The parts of a 64-bit ELF shared object that decide what it exports and
// what it needs: defined and undefined dynamic symbols, DT_NEEDED entries.
struct DynamicTable {
    bool valid = false;
    std::set<std::string> defined;
    std::set<std::string> undefined;
    std::vector<std::string> needed;
};

DynamicTable readDynamicTable(const char *path) {
    DynamicTable table;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
        image[EI_CLASS] != ELFCLASS64) {
        return table;
    }
    auto at = [&](std::size_t offset) { return image.data() + offset; };
    Elf64_Ehdr header;
    std::memcpy(&header, at(0), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::memcpy(&sections[i], at(header.e_shoff + i * header.e_shentsize), sizeof(Elf64_Shdr));
    }
    auto stringAt = [&](const Elf64_Shdr &strtab, std::size_t index) {
        return std::string(at(strtab.sh_offset + index));
    };
    for (const Elf64_Shdr &section : sections) {
        const Elf64_Shdr &strtab = sections.at(section.sh_link);
        if (section.sh_type == SHT_DYNSYM) {
            // Entry 0 is the null symbol.
            for (std::size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
                Elf64_Sym symbol;
                std::memcpy(&symbol, at(section.sh_offset + i * sizeof symbol), sizeof symbol);
                const std::string name = stringAt(strtab, symbol.st_name);
                (symbol.st_shndx == SHN_UNDEF ? table.undefined : table.defined).insert(name);
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Dyn); ++i) {
                Elf64_Dyn entry;
                std::memcpy(&entry, at(section.sh_offset + i * sizeof entry), sizeof entry);
                if (entry.d_tag == DT_NEEDED) {
                    table.needed.push_back(stringAt(strtab, entry.d_un.d_val));
                }
            }
        }
    }
    table.valid = true;
    return table;
}

// Undefined references that only a C++ runtime or unwinder would satisfy.
bool needsCxxRuntime(const std::string &name) {
    auto startsWith = [&](const char *prefix) { return name.rfind(prefix, 0) == 0; };
    if (name == "__cxa_finalize" || name == "__cxa_atexit") {
        return false;  // provided by the C runtime
    }
    return startsWith("_Z") || startsWith("__cxa_") || startsWith("__gxx_") ||
           startsWith("_Unwind_");
}

TEST(ModuleExports, DynamicSymbolTableHoldsExactlyTheSeventeenNames) {
    const DynamicTable table = readDynamicTable(modulePath());
    ASSERT_TRUE(table.valid) << modulePath() << " is not a 64-bit ELF object";
    EXPECT_EQ(table.defined, kExports);
}

TEST(ModuleExports, NeedsOnlyTheCRuntimeAndLibmAtRunTime) {
#if defined(TARNWICK_TEST_SANITIZED)
    GTEST_SKIP() << "a sanitized module also needs the sanitizer runtimes";
#endif
    const DynamicTable table = readDynamicTable(modulePath());
    ASSERT_TRUE(table.valid) << modulePath() << " is not a 64-bit ELF object";
    std::vector<std::string> needed = table.needed;
    std::sort(needed.begin(), needed.end());
    EXPECT_EQ(needed, (std::vector<std::string>{"libc.so.6", "libm.so.6"}));
    for (const std::string &name : table.undefined) {
        EXPECT_FALSE(needsCxxRuntime(name)) << name << " needs the C++ runtime";
    }
}

TEST(ModuleExports, EveryNameResolvesIntoTheModuleItself) {
    const tarnwick_test::Module &module = tarnwick_test::module();
    ASSERT_TRUE(module.loaded()) << dlerror();
    for (const std::string &name : kExports) {
        void *symbol = dlsym(module.handle(), name.c_str());
        ASSERT_NE(symbol, nullptr) << name;
        Dl_info info{};
        ASSERT_NE(dladdr(symbol, &info), 0) << name;
        EXPECT_STREQ(info.dli_sname, name.c_str());
        void *self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(self, module.handle()) << name << " resolves into " << info.dli_fname;
        if (self != nullptr) {
            dlclose(self);
        }
    }
}

// pxyz first of all after loading, then again after unloading and reloading:
// the module keeps nothing that a first call or a reload could change.
TEST(ModuleExports, FirstCallAndReloadGiveTheSameBits) {
    const tarnwick_test::Params p{0.3, 0.1, 0.5, 0.2};
    double first[3] = {};
    double again[3] = {};
    for (double *results : {first, again}) {
        const tarnwick_test::Module module(modulePath());
        ASSERT_TRUE(module.loaded()) << dlerror();
        results[0] =
            module.get<tarnwick_test::PatternFn>("pxyz")(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        results[1] =
            module.get<tarnwick_test::PatternFn>("pxxx")(p.tau, p.t12, p.thetaRoot, p.thetaInner);
        tarnwick_test::captureStdout([&] {
            results[2] = module.get<tarnwick_test::PatternFn>("pxxy")(p.tau, p.t12, p.thetaRoot,
                                                                      p.thetaInner);
        });
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_SAME_BITS(again[i], first[i]);
    }
    EXPECT_SAME_BITS(first[0], tarnwick_test::reference::pxyz(p));
}

}  // namespace

namespace {

// The six doubles a11, a21, a12, a22, a13, a23 of a 2 x 3 matrix, each value
// naming its row and column.
const double kMatrix[6] = {11.0, 21.0, 12.0, 22.0, 13.0, 23.0};

struct ElementCase {
    int row;
    int col;
    int nrow;
    double expected;
};

TEST(MatrixAccessor, ReturnsTheColumnMajorElementCountedFromOne) {
    const ElementCase cases[] = {
        {2, 3, 2, 23.0},  // zero-based position 5, the last element
        {1, 2, 2, 12.0},  // position 2
        {2, 1, 2, 21.0},  // position 1
        {1, 3, 2, 13.0},
        // Element (1, 1) is the first whatever nrow says.
        {1, 1, 1, 11.0},
        {1, 1, 2, 11.0},
        {1, 1, 1000, 11.0},
        // Nothing is checked: a row past nrow reaches into the next column.
        {3, 1, 2, 12.0},
        {3, 2, 2, 13.0},
        // The same six doubles read as a 3 x 2 matrix.
        {3, 2, 3, 23.0},
        {1, 2, 3, 22.0},
        {6, 1, 1, 23.0},
    };
    auto *element = tarnwick_test::patterns().findMaxtrixElement;
    ASSERT_NE(element, nullptr);
    for (const ElementCase &c : cases) {
        EXPECT_EQ(element(c.row, c.col, c.nrow, kMatrix), c.expected)
            << "row " << c.row << ", col " << c.col << ", nrow " << c.nrow;
    }
}

}  // namespace
