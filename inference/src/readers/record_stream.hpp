// The characters of one record of an alignment, blanks removed, read from
// its source a buffer at a time, and the walk of three records in step that
// counts their columns.
#ifndef TARNWICK_INFERENCE_RECORD_STREAM_HPP
#define TARNWICK_INFERENCE_RECORD_STREAM_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "readers/byte_source.hpp"
#include "readers/site_classes.hpp"

namespace tarnwick_inference {

// Where the characters of one record lie in its source.
struct RecordExtent {
    std::uint64_t begin = 0;  // the first byte
    std::uint64_t end = 0;    // one past the last byte
    // 0: every non-blank byte from begin to end is a character of the
    // record. Otherwise the record is interleaved: the non-blank lines from
    // begin to end form blocks of `rows` lines, the record's characters are
    // line `row` of each block, and the lines of the first block start with
    // a name.
    std::uint64_t rows = 0;
    std::uint64_t row = 0;
};

class RecordStream {
public:
    // The cursor stays with the caller and may serve one record after
    // another, each further on in the source.
    RecordStream(Cursor &cursor, const RecordExtent &extent);

    // Makes at least `want` characters available, fewer only at the end of
    // the record; returns how many are.
    std::size_t fill(std::size_t want);
    const unsigned char *data() const { return buffer_.data() + head_; }
    void consume(std::size_t n) {
        head_ += n;
        consumed_ += n;
    }
    std::uint64_t consumed() const { return consumed_; }

private:
    // Writes up to `room` further characters at out; 0 at the end.
    std::size_t produce(unsigned char *out, std::size_t room);
    std::size_t produceInterleaved(unsigned char *out, std::size_t room);
    bool refillRaw();

    enum class LinePart { start, name, mine, others };

    Cursor &cursor_;
    RecordExtent extent_;
    std::vector<unsigned char> buffer_;
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
    std::uint64_t consumed_ = 0;
    bool ended_ = false;
    std::string_view raw_;  // bytes read from the cursor, not yet looked at
    std::uint64_t line_ = 0;
    LinePart part_ = LinePart::start;
};

// Counts the columns of three records (taxa 1, 2, 3) in step into tally;
// returns how many characters each record has. Only as many columns as the
// shortest record has are counted.
std::array<std::uint64_t, 3> countInStep(RecordStream &first, RecordStream &second,
                                         RecordStream &third, BlockTally &tally);

}  // namespace tarnwick_inference

#endif
