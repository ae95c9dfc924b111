// The layout of an alignment file, FASTA or PHYLIP: its loci, their records
// and where each record's characters lie, found without holding any of them.
#ifndef TARNWICK_INFERENCE_ALIGNMENT_READER_HPP
#define TARNWICK_INFERENCE_ALIGNMENT_READER_HPP

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "readers/byte_source.hpp"
#include "readers/record_stream.hpp"

namespace tarnwick_inference {

struct Record {
    std::string name;
    std::string header;  // FASTA: the whole header line after '>'; else the name
    RecordExtent extent;
};

struct Layout {
    // One alignment after another; each has distinct record names.
    std::vector<std::vector<Record>> loci;
    // FASTA: the names whose repetition started a new locus (the first few).
    std::vector<std::string> repeatedNames;
    // Per locus, its chromosome when the records name it (species.chromosome
    // names); empty: the reference record's.
    std::vector<std::string> chromosomes;
};

// Tells FASTA (the first non-blank character is '>') from PHYLIP (the first
// line holds two whole numbers, ntax and nchar) and finds every record.
// FASTA: a record is a line '>' name (up to the first blank) and the lines
// up to the next such line; a name already seen starts the next locus.
// PHYLIP: each data set is a header and ntax records of nchar characters,
// each a name and its characters, either sequential (record after record,
// over any number of lines) or interleaved (blocks of ntax lines, names in
// the first), whichever parses, trying first the layout of the data set
// before (sequential for the first); data sets follow each other. A file
// that is neither, or a malformed data set, is a bad-data failure naming
// the record or cause. A byte-order mark at the start is passed over, and
// a CR ends a line as a LF does. With `byHeader` FASTA loci are told by
// whole header lines rather than names (for --taxa naming whole lines).
// PHYLIP that reads neither way is tried as strict PHYLIP: sequential, each
// name the first ten characters of its line, the bases right after.
Layout readLayout(const Source &source, bool byHeader = false);

// Records named species.chromosome, as MAF names its rows (the part before
// the first dot the species): where `taxa` name species rather than records
// (no taxon is a record's name or header line, each is the part before the
// first dot of some record's name), or where `taxa` is empty and the one
// locus's names all have a dot, its first three are three species and a
// species comes again, the layout becomes one locus per chromosome (in the
// order of their first records), each record named by its species, and
// `taxa` the three species (the first three without taxa). A chromosome
// lacking one of the three, or a species twice on one chromosome, is a
// bad-data failure naming it. False, with nothing changed, for any other
// layout.
bool readAsSpeciesChromosomes(Layout &layout, std::vector<std::string> &taxa);

// The records of taxa 1, 2 and 3 in each locus.
struct Choice {
    std::array<std::string, 3> names;
    std::vector<std::array<std::size_t, 3>> records;  // per locus
};

// `taxa` empty: the first three records of the first locus, which every
// other locus must hold as well. Otherwise three distinct names (each a
// record name or a whole FASTA header line), in the order of taxa 1, 2 and
// 3. A locus with fewer than three records or without a chosen name is a
// bad-data failure naming it, and naming the repeated names that split the
// file into loci when there are any.
Choice chooseRecords(const Layout &layout, const std::vector<std::string> &taxa);

// A name of --taxa without the blanks around it ("human, chimp" names chimp).
inline std::string trimmed(const std::string &name) {
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

// "NAME1,NAME2,NAME3" split into three names (blanks around each dropped);
// "" into none. Anything else
// (another number of names, an empty or repeated one) is a bad-argument
// failure naming the fault.
std::vector<std::string> parseTaxa(const std::string &taxa);

}  // namespace tarnwick_inference

#endif
