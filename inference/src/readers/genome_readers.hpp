// The run readers of each input kind, behind openRuns.
#ifndef TARNWICK_INFERENCE_GENOME_READERS_HPP
#define TARNWICK_INFERENCE_GENOME_READERS_HPP

#include <memory>
#include <string>

#include "readers/byte_source.hpp"
#include "readers/coordinates.hpp"
#include "readers/genome_blocks.hpp"
#include "readers/site_runs.hpp"

namespace tarnwick_inference {

// FASTA or PHYLIP: each locus (a data set, or FASTA records up to a
// repeated name) on the chromosome named by its reference record (the
// record of the first taxon, or with samples the first sample of the first
// species), positions being the reference's non-gap columns from 0.
std::unique_ptr<RunReader> openAlignmentRuns(const ReaderOptions &options,
                                             std::unique_ptr<Source> source);

// The totals of a reader from openAlignmentRuns without samples or region,
// counted by the column kernels without forming runs (one block, as a
// plain count asks): `total` gets the classes and skipped columns and the
// extent [0, the reference record's most bases in a locus), `chromosome`
// the reference record's name (or "." when loci differ in it). False, with
// nothing read, for any other reader.
bool alignmentTotals(RunReader &reader, GenomeBlock *total, std::string *chromosome);

// MAF: each alignment block a locus, on the reference species' source
// sequence, in forward-strand coordinates.
std::unique_ptr<RunReader> openMafRuns(const ReaderOptions &options,
                                       std::unique_ptr<Source> source);

// The whole of a reader from openMafRuns added to `blocks` (finish is left
// to the caller), the blocks being those of add over its batches: a MAF
// block of one row per species that lies within one of the blocks is
// counted by the column kernels without forming runs, any other through its
// runs. False, with nothing read, for any other reader.
bool mafCounts(RunReader &reader, GenomeBlocks &blocks);

// The notice of an alignment (FASTA, PHYLIP, MAF) read with --region: such
// files have no index, so the whole file is read and the sites outside the
// region passed over; "" without a region.
inline std::string unindexedRegionNotice(const Interval &region, const std::string &label) {
    return region.chromosome.empty()
               ? std::string()
               : named(Argument::Region) + ": " + label +
                     " has no index (only VCF and BCF files have one); it is read through "
                     "and its sites outside the region are passed over";
}

}  // namespace tarnwick_inference

#endif
