// The text of an alignment as bytes read in order from any offset: a plain
// file read in place, a gzip-compressed file decompressed on the way, or a
// text in memory. Several cursors read one source independently, so the
// records of an alignment can be walked in step without being held.
#ifndef TARNWICK_INFERENCE_BYTE_SOURCE_HPP
#define TARNWICK_INFERENCE_BYTE_SOURCE_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick_inference {

// A position in a source and the bytes from it.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Moves to `offset` (in the decompressed text). Forward moves in a
    // gzip-compressed source decompress the bytes between; backward ones
    // decompress from the start.
    virtual void seek(std::uint64_t offset) = 0;
    // The next bytes, at most `limit` of them and at least one unless the
    // text has ended; valid until the next call. Failures to read throw.
    virtual std::string_view next(std::size_t limit) = 0;
    std::uint64_t offset() const { return offset_; }

protected:
    std::uint64_t offset_ = 0;
};

class Source {
public:
    virtual ~Source() = default;
    virtual std::unique_ptr<Cursor> open() const = 0;
    // "'path'" for messages.
    const std::string &label() const { return label_; }

protected:
    std::string label_;
};

// The file at `path`: gzip-compressed when it starts with the gzip magic
// bytes, else plain. A regular file is read where it lies (a plain one by
// positioned reads, a compressed one by one decompressing reader per
// cursor); anything else (a pipe, a device) is read once into memory.
// A file that cannot be opened or read is a file-error failure; a BGZF
// file (bgzip) without its empty end-of-file block, a bad-data failure.
std::unique_ptr<Source> openFile(const std::string &path);

// The same text, from where it is cheap to read more than once: a
// gzip-compressed file is inflated once, now, into an unlinked temporary
// file (in TMPDIR, else /tmp; as much space as the inflated text, no memory
// beyond one read's buffer) that its cursors then read by positioned reads.
// Any other source, or one for which no temporary file can be written,
// comes back unchanged. Failures to read or inflate the file throw as its
// cursors' reads do.
std::unique_ptr<Source> inflatedOnce(std::unique_ptr<Source> source);

// Bytes inflated from gzip-compressed input since the process started (all
// threads): a check that a file is inflated only once.
std::uint64_t inflatedBytes();

// The bytes of a stream already read (standard input), decompressed when
// they are gzip-compressed (one or several members, as bgzip writes them);
// a corrupt or cut compressed stream is a file-error failure.
std::unique_ptr<Source> bytesSource(std::string bytes, std::string label);

// A text that the caller keeps alive while the source is used.
std::unique_ptr<Source> textSource(std::string_view text, std::string label);

}  // namespace tarnwick_inference

#endif
