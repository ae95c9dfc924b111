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
// tells the format by content; false for anything but a regular file
// (standard input, a pipe), which peeking would consume. A build
// without htslib goes by the name (.vcf, .vcf.gz, .vcf.bgz, .bcf) or a plain
// VCF's first line, and openVariantCalls then reports the input as
// unsupported by the build.
bool isVariantCalls(const std::string &path);

// Whether this build reads variant calls (it was built with htslib).
bool variantCallsSupported();

// Opens a VCF or BCF file with options.samples mapping its samples to the
// three species of options.taxa (without a samples file, the taxa name
// three samples of the file). Samples the file maps to other species, and
// samples of the calls it does not list, are ignored; a listed sample the
// calls lack, or a species of the taxa without a sample, is a failure.
//
// Each record is one position (POS - 1), except a gVCF reference block
// (ALT '.', <*> or <NON_REF> only, with INFO/END), which covers its span.
// Its classes come from the called alleles of each species' genotypes
// (any ploidy, '.' alleles dropped); skipped, in this order of precedence:
// Filtered (FILTER neither PASS nor '.', unless options.keepFiltered);
// Symbolic or Indel (REF longer than one base, or a used allele symbolic
// or longer than one base; alleles nobody of the three species carries do
// not count); Ambiguous (a used allele not A, C, G or T); NoCalledAllele (a
// species without any called allele, a no-ALT record included: a missing
// call is not a reference call). Alleles count by their bases (A C,C has
// one ALT; A A is the reference). Of records starting at one position the
// first usable one counts (or the first when none is); a reference block
// sharing a position with another record is a bad-data failure. A record
// at POS 0 is skipped as Symbolic without a position when it is a
// breakend, else a failure; so is POS or END beyond the ##contig length.
// A BGZF file without its end-of-file block, and a text line with fewer
// columns than the header's, are failures (a truncated file).
//
// With options.callable, positions the calls do not list are xxx inside
// the callable regions and not yielded outside them, and records outside
// them are NotCallable. Callable regions are cut at a contig's ##contig
// length; those on a chromosome (or region) without any record of the
// calls are not yielded, and notice() names them; those on a chromosome
// neither declared nor named by a record are a bad-data failure. Records on
// chromosomes the header does not declare are named by notice().
// invariantSitesKnown() is true with callable regions, and otherwise once a
// reference-only record (ALT '.', <*> or <NON_REF>) has been read: such a
// file is taken to list every site, its answer final at the end of the
// input.
//
// options.region reads only the region through a tabix (.tbi) or CSI
// index beside the file (path + ".tbi" or ".csi"); without one the file is
// streamed, and notice() says so. An index older than the file, unreadable,
// or naming contigs the header does not declare is a bad-data failure
// naming it. A region on a chromosome neither the header nor the calls name
// is a bad-argument failure. The records must be sorted (chromosomes
// together, positions increasing), as bcftools sort leaves them.
std::unique_ptr<RunReader> openVariantCalls(const ReaderOptions &options);

// Standard input that is not a regular file (a pipe): VCF or BCF read as it
// comes, as openVariantCalls reads a file (without --region, which needs an
// index: a bad-argument failure; a BGZF stream without its end-of-file
// block fails once read); for any other input nullptr, with every byte of
// the stream in *rest. A build without htslib returns nullptr and leaves
// the stream unread.
std::unique_ptr<RunReader> openStandardInput(const ReaderOptions &options, std::string *rest);

}  // namespace tarnwick_inference

#endif
