/*
 * Cuts a stream into lines from a fixed buffer that fill reloads; the position and the
 * carriage-return flag carry over between calls to next. A failed read looks like the end of the
 * input here, so the caller has to check the stream itself.
 */
#include "lines.hpp"

#include <cstring>

namespace tarnwick_cli {
namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(std::FILE *file) : file_(file), buffer_(kBufferSize) {}

void LineReader::restart() {
    // Drops bytes already buffered from the old position, which would otherwise be returned first.
    position_ = 0;
    length_ = 0;
    atStart_ = true;
    afterCarriageReturn_ = false;
    lineNumber_ = 0;
}

bool LineReader::fill() {
    position_ = 0;
    length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return length_ > 0;
}

bool LineReader::next(std::string &line) {
    line.clear();
    bool any = false;
    bool ended = false;
    while (!ended) {
        if (position_ == length_ && !fill()) {
            break;
        }
        // A CR ends its line; a LF right after it belongs to the same end.
        if (afterCarriageReturn_) {
            // The flag outlives the call because CR and LF may fall in different buffers. For
            // "a\r\n" the first call returns "a"; the next skips the LF, finds no more bytes and
            // returns false instead of an extra empty line.
            afterCarriageReturn_ = false;
            if (buffer_[position_] == '\n') {
                ++position_;
                continue;
            }
        }
        const char *begin = buffer_.data() + position_;
        const size_t available = length_ - position_;
        size_t end = 0;
        while (end < available && begin[end] != '\n' && begin[end] != '\r') {
            ++end;
        }
        line.append(begin, end);
        // Set for an empty line too, which tells it apart from the end of the input.
        any = true;
        if (end < available) {
            afterCarriageReturn_ = begin[end] == '\r';
            position_ += end + 1;
            ended = true;
        } else {
            position_ = length_;
        }
    }
    if (!any) {
        return false;
    }
    ++lineNumber_;
    if (atStart_) {
        atStart_ = false;
        if (line.compare(0, 3, kByteOrderMark) == 0) {
            line.erase(0, 3);
        }
    }
    return true;
}

}  // namespace tarnwick_cli
