// Records read a buffer at a time with their blanks removed, and three of
// them counted in step.
#include "readers/record_stream.hpp"

#include <algorithm>
#include <cstring>

#include "readers/non_blank.hpp"

namespace tarnwick_inference {
namespace {

// Characters a record stream holds: the three of a walk, with the bytes
// their cursors read, stay within the cache.
constexpr std::size_t kCharacters = std::size_t{64} << 10;
// A stream is topped up when it holds fewer characters than this.
constexpr std::size_t kLowWater = kCharacters / 4;
constexpr std::size_t kRawLimit = std::size_t{1} << 30;

}  // namespace

RecordStream::RecordStream(Cursor &cursor, const RecordExtent &extent)
    : cursor_(cursor), extent_(extent), buffer_(kCharacters) {
    cursor_.seek(extent_.begin);
}

std::size_t RecordStream::fill(std::size_t want) {
    const std::size_t held = tail_ - head_;
    if (held >= want || ended_) {
        return held;
    }
    std::memmove(buffer_.data(), buffer_.data() + head_, held);
    head_ = 0;
    tail_ = held;
    while (tail_ < buffer_.size()) {
        const std::size_t got = produce(buffer_.data() + tail_, buffer_.size() - tail_);
        if (got == 0) {
            ended_ = true;
            break;
        }
        tail_ += got;
    }
    return tail_;
}

bool RecordStream::refillRaw() {
    const std::uint64_t at = cursor_.offset();
    if (at >= extent_.end) {
        return false;
    }
    const std::uint64_t left = extent_.end - at;
    raw_ = cursor_.next(left < kRawLimit ? static_cast<std::size_t>(left) : kRawLimit);
    return !raw_.empty();
}

std::size_t RecordStream::produce(unsigned char *out, std::size_t room) {
    if (extent_.rows != 0) {
        return produceInterleaved(out, room);
    }
    std::size_t written = 0;
    while (written < room && (!raw_.empty() || refillRaw())) {
        const std::size_t take = std::min(raw_.size(), room - written);
        written +=
            copyNonBlank(reinterpret_cast<const unsigned char *>(raw_.data()), take, out + written);
        raw_.remove_prefix(take);
    }
    return written;
}

// Walks the lines of the blocks: blank lines belong to no record; of the
// others, line number `row` modulo `rows` is the record's, and in the first
// block its name comes before its characters.
std::size_t RecordStream::produceInterleaved(unsigned char *out, std::size_t room) {
    std::size_t written = 0;
    while (written < room && (!raw_.empty() || refillRaw())) {
        const char *p = raw_.data();
        const char *const end = p + raw_.size();
        switch (part_) {
            case LinePart::start:
                while (p < end && *p != '\n' && isBlank(static_cast<unsigned char>(*p))) {
                    ++p;
                }
                if (p < end && *p == '\n') {
                    ++p;
                } else if (p < end) {
                    const bool mine = line_ % extent_.rows == extent_.row;
                    part_ = !mine ? LinePart::others
                                  : (line_ < extent_.rows ? LinePart::name : LinePart::mine);
                    ++line_;
                }
                break;
            case LinePart::name:
                while (p < end && !isBlank(static_cast<unsigned char>(*p))) {
                    ++p;
                }
                if (p < end) {
                    part_ = LinePart::mine;
                }
                break;
            case LinePart::mine: {
                const auto *newline = static_cast<const char *>(std::memchr(p, '\n', end - p));
                const char *const stop = newline != nullptr ? newline : end;
                const std::size_t take =
                    std::min(static_cast<std::size_t>(stop - p), room - written);
                written +=
                    copyNonBlank(reinterpret_cast<const unsigned char *>(p), take, out + written);
                p += take;
                if (p == newline) {
                    ++p;
                    part_ = LinePart::start;
                }
                break;
            }
            case LinePart::others: {
                const auto *newline = static_cast<const char *>(std::memchr(p, '\n', end - p));
                if (newline != nullptr) {
                    p = newline + 1;
                    part_ = LinePart::start;
                } else {
                    p = end;
                }
                break;
            }
        }
        raw_ = std::string_view(p, static_cast<std::size_t>(end - p));
    }
    return written;
}

// Each round counts as many columns as the stream holding the fewest
// characters has; that stream is then empty and is topped up next round.
std::array<std::uint64_t, 3> countInStep(RecordStream &first, RecordStream &second,
                                         RecordStream &third, BlockTally &tally) {
    RecordStream *const streams[3] = {&first, &second, &third};
    for (;;) {
        std::size_t columns = kCharacters;
        for (RecordStream *s : streams) {
            columns = std::min(columns, s->fill(kLowWater));
        }
        if (columns == 0) {
            break;
        }
        tally.add(first.data(), second.data(), third.data(), columns);
        for (RecordStream *s : streams) {
            s->consume(columns);
        }
    }
    std::array<std::uint64_t, 3> lengths{};
    for (int i = 0; i < 3; ++i) {
        while (const std::size_t rest = streams[i]->fill(kLowWater)) {
            streams[i]->consume(rest);
        }
        lengths[static_cast<std::size_t>(i)] = streams[i]->consumed();
    }
    return lengths;
}

}  // namespace tarnwick_inference
