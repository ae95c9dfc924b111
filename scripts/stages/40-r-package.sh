#!/usr/bin/env bash
# The R package as CRAN checks it. Checks that its help pages are roxygen2's
# output for its comments. Assembles the source tarball with
# scripts/r-package, runs R CMD check --as-cran --no-manual on it, and fails
# on any ERROR or WARNING and on any NOTE that the manual's R page
# (docs/r.md) does not explain. Installs it from (a copy of) the source tree
# as well. Then builds the package with R's toolchain and flags that contract into fused
# multiply-adds, and checks that the module's bits are still those of the
# golden table.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
out=$(mkdir -p "$root/r-package" && cd "$root/r-package" && pwd)
export MAKEFLAGS="-j$(nproc)"

# The committed help pages and NAMESPACE are roxygen2's output for the
# comments in R/: regenerate them in a copy and compare.
echo "-- man/ and NAMESPACE against the roxygen comments"
fresh=$out/roxygen/tarnwick
rm -rf "$out/roxygen"
mkdir -p "$fresh"
cp -R r/tarnwick/DESCRIPTION r/tarnwick/R "$fresh/"
Rscript --vanilla -e 'roxygen2::roxygenise(commandArgs(TRUE), load_code = "source")' "$fresh" \
  >"$out/roxygen.out" 2>&1 || { cat "$out/roxygen.out" >&2; exit 1; }
if ! diff -r r/tarnwick/man "$fresh/man" || ! diff r/tarnwick/NAMESPACE "$fresh/NAMESPACE"; then
  echo "r/tarnwick/man or NAMESPACE is stale: run roxygen2::roxygenise() in r/tarnwick" >&2
  exit 1
fi

tarball=$(bash scripts/r-package --output "$out")
echo "-- R CMD check --as-cran --no-manual $(basename "$tarball")"

# Switches for a machine without network access, where --as-cran would
# otherwise fail or note what it cannot reach:
#   _R_CHECK_CRAN_INCOMING_=false and _R_CHECK_CRAN_INCOMING_REMOTE_=false
#     skip the CRAN incoming feasibility check, which looks the package up in
#     CRAN's repositories (name, version, maintainer, URLs in the docs);
#   _R_CHECK_SYSTEM_CLOCK_=false judges "future file timestamps" by the
#     system clock instead of asking a web time service.
# --no-manual: the PDF manual needs LaTeX, which the check machine lacks;
# the Rd files are still checked and rendered to HTML and text.
# The log is read below in English and UTF-8, whatever the machine's locale.
status=0
(cd "$out" && _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false \
  _R_CHECK_SYSTEM_CLOCK_=false LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en \
  R CMD check --as-cran --no-manual "$(basename "$tarball")") >"$out/check.out" 2>&1 || status=$?
log=$out/tarnwick.Rcheck/00check.log
if [ ! -f "$log" ] || ! grep -q '^Status:' "$log"; then
  cat "$out/check.out" >&2
  echo "R CMD check did not finish (status $status)" >&2
  exit 1
fi
grep '^Status:' "$log"
if grep -qE '^Status:.*(ERROR|WARNING)' "$log"; then
  cat "$log" >&2
  for failed in "$out"/tarnwick.Rcheck/tests/*.Rout.fail; do
    [ -f "$failed" ] && tail -n 60 "$failed" >&2
  done
  exit 1
fi

# The NOTEs docs/r.md explains: the compiled code calls the C
# runtime's printf and rand (the module's trace lines and draws, by its
# contract) and srand (the seed of tarnwick_simulate). Any other NOTE, or another
# symbol in that one, fails the stage until it is fixed or explained.
# The installed size passes 5 MB by the debugging information R's default
# flags (-g) put in the library: stripped, it must stay far below.
unexplained=$(grep -E '^\* checking .* \.\.\. NOTE$' "$log" |
  grep -v -e 'checking compiled code' -e 'checking installed package size' || true)
if grep -q '^\* checking installed package size \.\.\. NOTE$' "$log"; then
  library=$(find "$out/tarnwick.Rcheck/tarnwick/libs" -name 'tarnwick.so' | head -n 1)
  strip -o "$out/stripped.so" "$library"
  stripped=$(wc -c <"$out/stripped.so")
  rm -f "$out/stripped.so"
  if [ "$stripped" -gt 2000000 ]; then
    unexplained="* checking installed package size ... NOTE (stripped library: $stripped bytes)"
  fi
fi
symbols=$(sed -n '/checking compiled code ... NOTE/,/^\* checking/p' "$log" |
  sed -n "s/^ *Found ‘\([^’]*\)’.*/\1/p" | sort -u)
unknown=$(comm -23 <(echo "$symbols" | sed '/^$/d') \
  <(printf '%s\n' __printf_chk printf rand srand | sort) || true)
if [ -n "$unexplained" ] || [ -n "$unknown" ]; then
  sed -n '/NOTE/,/^\* checking/p' "$log" >&2
  echo "R CMD check gave a NOTE that the manual's R page (docs/r.md) does not explain:" >&2
  echo "${unexplained}${unexplained:+$'\n'}${unknown:+symbols: $unknown}" >&2
  exit 1
fi
sed -n '/checking compiled code ... NOTE/,/^\* checking/p' "$log" | sed '$d'

# R CMD INSTALL r/tarnwick from the source tree copies the sources in
# itself: tried on a copy of the tree's parts it reads.
echo "-- R CMD INSTALL r/tarnwick in a copy of the source tree"
tree=$out/tree
rm -rf "$tree" "$out/tree-library"
mkdir -p "$tree/r" "$out/tree-library"
cp -R include src inference "$tree/"
(cd r && tar cf - --exclude=./tarnwick/src/lib --exclude='*.o' --exclude='*.so' tarnwick) |
  (cd "$tree/r" && tar xf -)
R CMD INSTALL --library="$out/tree-library" "$tree/r/tarnwick" >"$out/tree.out" 2>&1 ||
  { cat "$out/tree.out" >&2; exit 1; }
R_LIBS=$out/tree-library Rscript --vanilla -e '
  p <- tarnwick::tarnwick_probs(0.3, 0.1, 0.5, 0.2)
  stopifnot(identical(sprintf("%a", p$pxxx), "0x1.3fb15b7474652p-2"))'

# R builds with the flags of its own configuration, which may contract
# products and sums into fused multiply-adds: build with such flags (as a
# ~/.R/Makevars would give them) and hold the module's objects and bits to
# the golden table. -mfma only where the processor runs it.
fma=""
if grep -qw fma /proc/cpuinfo 2>/dev/null; then
  fma="-mfma"
fi
flags="-O2 -march=native $fma -ffp-contract=fast"
echo "-- the package built with $flags"
makevars=$out/contract.mk
printf 'CFLAGS = %s\nCXXFLAGS = %s\nCXX17FLAGS = %s\n' "$flags" "$flags" "$flags" >"$makevars"
library=$out/contract-library
rm -rf "$library"
R_MAKEVARS_USER=$makevars bash scripts/r-package --output "$out/contract" --install "$library" \
  >"$out/contract.out" 2>&1 || { cat "$out/contract.out" >&2; exit 1; }
module_objects=$(find "$out/contract/stage/tarnwick/src/lib/src" -name '*.o')
fused=$(for o in $module_objects; do objdump -d --no-show-raw-insn "$o"; done |
  grep -cE '\bv?f(n?m(add|sub))' || true)
if [ "$fused" -ne 0 ]; then
  echo "the module's objects hold $fused fused multiply-add instructions" >&2
  exit 1
fi
R_LIBS=$library Rscript --vanilla -e '
  tests <- file.path(commandArgs(TRUE), "tests", "testthat")
  for (name in c("test-probs.R", "test-simulate.R", "test-registration.R")) {
    testthat::test_file(file.path(tests, name), package = "tarnwick", load_package = "installed",
                        stop_on_failure = TRUE, reporter = "summary")
  }' "$out/contract/stage/tarnwick" 2>&1 | grep -v '^P '
