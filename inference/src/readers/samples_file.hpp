// The samples file of the genome inputs (--samples FILE): which species each
// sample (a VCF sample, a FASTA or MAF record) belongs to, one sample and
// its species a line, as population tools write it.
#ifndef TARNWICK_INFERENCE_SAMPLES_FILE_HPP
#define TARNWICK_INFERENCE_SAMPLES_FILE_HPP

#include <map>
#include <string>
#include <vector>

namespace tarnwick_inference {

struct SampleSpecies {
    std::string sample;
    std::string species;
    int line = 0;  // 1-based line of the file, for messages
};

// The assignments of a samples file, in the file's order.
struct SamplesFile {
    std::string path;
    std::vector<SampleSpecies> entries;
    std::map<std::string, std::string> speciesOf;  // sample -> species

    // The species of `sample`, or nullptr when the file does not list it.
    const std::string *species(const std::string &sample) const;
};

// Reads the samples file at `path`: two columns (sample, species) separated
// by tabs or spaces; blank lines and lines starting with '#' are skipped; a
// byte-order mark and CR or CRLF line ends are accepted. A line with other
// than two columns, or a sample listed twice, is a bad-data failure naming
// the file and the line; a file that cannot be opened is a file error.
SamplesFile readSamplesFile(const std::string &path);

}  // namespace tarnwick_inference

#endif
