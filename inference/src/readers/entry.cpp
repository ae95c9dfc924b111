// The C entries of the readers: alignments given as texts or read from a
// file, and any genome input. Each hands its arguments to the body that
// counts them (readers/counting.hpp).
#include "common/report.hpp"
#include "readers/counting.hpp"
#include "tarnwick_inference.h"

// Report is given the caller's status and message and runs the body as a lambda, because
// countSequences reports a failure by throwing and a C caller has no way to catch a C++ exception.
// The pointers go on as they came, so checking them is left to the body.
extern "C" void tarnwick_count_sequences(const char *const *sequences, const int *blockLength,
                                         const int *capacity, double *counts, double *skipped,
                                         int *blockCount, int *status, char *message,
                                         const int *messageSize) {
    tarnwick_inference::Report report(status, message, messageSize);
    report.run([&] {
        tarnwick_inference::countSequences(sequences, blockLength, capacity, counts, skipped,
                                           blockCount);
    });
}

extern "C" void tarnwick_count_file(const char *const *path, const char *const *taxa,
                                    const int *blockLength, const int *capacity, double *counts,
                                    double *skipped, int *blockCount, char *names,
                                    const int *namesSize, int *status, char *message,
                                    const int *messageSize) {
    // countFile gets neither `status` nor `message`: what it has to say about a failure travels in
    // the Failure it throws.
    tarnwick_inference::Report report(status, message, messageSize);
    report.run([&] {
        tarnwick_inference::countFile(path, taxa, blockLength, capacity, counts, skipped,
                                      blockCount, names, namesSize);
    });
}

// `blockLength` is a text here, not an int as in the two entries above, because its form depends
// on `blockMode`: plain digits for columns, a length read by parseLength for bases.
extern "C" void tarnwick_count_genome(
    const char *const *path, const char *const *taxa, const char *const *samples,
    const char *const *region, const char *const *callable, const int *keepFiltered,
    const int *minDepth, const int *minGq, const char *const *mask, const int *readingFlags,
    const int *blockMode, const char *const *blockLength, const int *capacity, double *counts,
    double *skipped, double *extent, int *chromosome, char *chromosomes, const int *chromosomesSize,
    int *blockCount, char *names, const int *namesSize, int *invariantKnown, int *status,
    char *message, const int *messageSize) {
    tarnwick_inference::Report report(status, message, messageSize);
    report.run([&] {
        // `message` goes to the body as well as to the Report, since a count that succeeds leaves
        // the reader's notice there. countGenome writes it as its last step, after its own throws.
        tarnwick_inference::countGenome(path, taxa, samples, region, callable, keepFiltered,
                                        minDepth, minGq, mask, readingFlags, blockMode, blockLength,
                                        capacity, counts, skipped, extent, chromosome, chromosomes,
                                        chromosomesSize, blockCount, names, namesSize,
                                        invariantKnown, message, messageSize);
    });
}
