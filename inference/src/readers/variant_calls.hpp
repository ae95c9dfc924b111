// Variant calls (VCF, BCF) of many samples per species, read through htslib
// into runs of sites: each record's five classes as expected counts over one
// allele drawn at random from each species.
#ifndef TARNWICK_INFERENCE_VARIANT_CALLS_HPP
#define TARNWICK_INFERENCE_VARIANT_CALLS_HPP

#include <memory>
#include <string>

#include "readers/site_runs.hpp"

namespace tarnwick_inference {

// Whether the file at `path` is VCF or BCF (plain, bgzip or gzip), as htslib
// tells the format by content; false for standard input ("-"). A build
// without htslib goes by the name (.vcf, .vcf.gz, .vcf.bgz, .bcf) or a plain
// VCF's first line, and openVariantCalls then reports the input as
// unsupported by the build.
bool isVariantCalls(const std::string &path);

// Opens a VCF or BCF file with options.samples mapping its samples to the
// three species of options.taxa.
std::unique_ptr<RunReader> openVariantCalls(const ReaderOptions &options);

}  // namespace tarnwick_inference

#endif
