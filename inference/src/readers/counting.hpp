// The bodies of the readers' C entries (readers/entry.cpp): each checks its
// arguments and counts as the public header says, throwing a Failure
// (common/report.hpp) with the status and the reason where it cannot.
#ifndef TARNWICK_INFERENCE_READERS_COUNTING_HPP
#define TARNWICK_INFERENCE_READERS_COUNTING_HPP

namespace tarnwick_inference {

// tarnwick_count_sequences: the three texts' columns counted per block.
void countSequences(const char *const *sequences, const int *blockLength, const int *capacity,
                    double *counts, double *skipped, int *blockCount);

// tarnwick_count_file: the three chosen records of an alignment file.
void countFile(const char *const *path, const char *const *taxa, const int *blockLength,
               const int *capacity, double *counts, double *skipped, int *blockCount, char *names,
               const int *namesSize);

// tarnwick_count_genome (readers/genome_counting.cpp): any genome input,
// per block with its coordinates; the reader's notice in `message`.
void countGenome(const char *const *path, const char *const *taxa, const char *const *samples,
                 const char *const *region, const char *const *callable, const int *keepFiltered,
                 const int *minDepth, const int *minGq, const char *const *mask,
                 const int *readingFlags, const int *blockMode, const char *const *blockLength,
                 const int *capacity, double *counts, double *skipped, double *extent,
                 int *chromosome, char *chromosomes, const int *chromosomesSize, int *blockCount,
                 char *names, const int *namesSize, int *invariantKnown, char *message,
                 const int *messageSize);

}  // namespace tarnwick_inference

#endif
