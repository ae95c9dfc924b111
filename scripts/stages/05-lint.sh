#!/usr/bin/env bash
# Lint: every tracked C and C++ file as clang-format writes it, and cppcheck's
# warnings and portability checks on the module, the inference library and
# the command-line host.
set -euo pipefail
cd "$(dirname "$0")/../.."

git ls-files '*.c' '*.cpp' '*.h' '*.hpp' | xargs clang-format --dry-run -Werror
echo "clang-format: every file formatted"

cppcheck --quiet --error-exitcode=1 --enable=warning,portability --std=c++17 --inline-suppr \
  -I include -I inference/include -I inference/src src inference/src cli
echo "cppcheck: no warnings"
