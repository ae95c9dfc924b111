#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer target with clang (the module and the target
# under AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for a
# bounded time from the committed corpus. New inputs stay in the build tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TARNWICK_BUILD_ROOT:-build}
seconds=${TARNWICK_FUZZ_SECONDS:-60}
inference_seconds=${TARNWICK_FUZZ_INFERENCE_SECONDS:-30}
dir="$root/fuzz"

cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j "$(nproc)"

mkdir -p "$dir/corpus" "$dir/artifacts"
"$dir/fuzz_exports" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$dir/artifacts/" "$dir/corpus" fuzz/corpus 2>"$dir/fuzz.log" || {
  status=$?
  grep -v '^#[0-9]' "$dir/fuzz.log" | tail -n 60 >&2
  echo "fuzz_exports failed (status $status); the input is in $dir/artifacts/" >&2
  exit "$status"
}
grep '^stat::\|^Done' "$dir/fuzz.log"

# The inference library's readers of outside input, from the alignments of
# its tests and the examples.
mkdir -p "$dir/inference-corpus" "$dir/inference-seeds"
for seed in tests/cli/data/* docs/examples/in.fa; do
  [ -f "$seed" ] || continue
  { printf '\000'; head -c 4096 "$seed"; } >"$dir/inference-seeds/$(basename "$seed")"
done
# Variant calls: the records of the reader's fixture, after the header the
# target writes itself.
{ printf '\003\000'; grep -v '^#' tests/inference/data/calls.vcf | cut -f 1-12; } \
  >"$dir/inference-seeds/calls.vcf"
# The whole fixture, header and all (a gVCF block and a bgzip twin too).
{ printf '\003\200'; cat tests/inference/data/calls.vcf; } >"$dir/inference-seeds/calls-whole.vcf"
{ printf '\003\200'; bgzip -c tests/inference/data/calls.vcf; } \
  >"$dir/inference-seeds/calls-whole.vcf.gz"
# BED files (callable regions, masks) and samples files.
printf '\004\000track name=x\nchr1\t0\t10\nchr1\t5\t40\nchr1\t90\t400\n' \
  >"$dir/inference-seeds/regions.bed"
printf '\005\000sample,species\na,A\nb\tB\tx\n# c\nc C\n' >"$dir/inference-seeds/sheet.tsv"
"$dir/fuzz_inference" -max_total_time="$inference_seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$dir/artifacts/" "$dir/inference-corpus" "$dir/inference-seeds" \
  2>"$dir/fuzz-inference.log" || {
  status=$?
  grep -v '^#[0-9]' "$dir/fuzz-inference.log" | tail -n 60 >&2
  echo "fuzz_inference failed (status $status); the input is in $dir/artifacts/" >&2
  exit "$status"
}
grep '^stat::\|^Done' "$dir/fuzz-inference.log"
