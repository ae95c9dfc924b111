// Plain files by positioned reads, gzip files through zlib, texts in memory.
#include "readers/byte_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(TARNWICK_HAVE_ZLIB)
#include <zlib.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/report.hpp"

namespace tarnwick_inference {
namespace {

// Bytes fetched by one read: large enough that system calls cost little
// next to the work on the bytes, small enough to stay in the cache.
constexpr std::size_t kReadSize = std::size_t{256} << 10;
// openFile, bytesSource and the build without zlib compare a text's first two bytes with these; a
// text of fewer than two bytes counts as plain.
constexpr unsigned char kGzipMagic[2] = {0x1f, 0x8b};

// Shared by all threads. Relaxed order is enough because the count guards no other memory: only
// the atomicity of each addition matters.
std::atomic<std::uint64_t> inflated{0};

// The error number comes in as an argument so that a caller can save errno before a close()
// overwrites it, as openFile does after a failed fstat.
Failure fileError(const std::string &what, const std::string &label, int error) {
    return Failure(TARNWICK_STATUS_FILE_ERROR,
                   "cannot " + what + " " + label + ": " + std::strerror(error));
}

// Sole owner of an open descriptor. Copying is deleted because a second owner would close the same
// number again, perhaps after the system has given it to another file; sharing goes through
// shared_ptr instead.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Hands out views into a text it does not own, without copying. The text must outlive the cursor
// and its views, so a cursor over an OwnedTextSource must not outlive that source.
class TextCursor : public Cursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}
    void seek(std::uint64_t offset) override { offset_ = offset; }
    std::string_view next(std::size_t limit) override {
        // A seek may land past the end, where substr would throw, so this test comes first.
        if (offset_ >= text_.size()) {
            return {};
        }
        // substr clips at the end: with 10 bytes, offset 8 and limit 5 it gives 2 bytes, and the
        // offset moves to 10.
        const std::string_view bytes = text_.substr(static_cast<std::size_t>(offset_), limit);
        offset_ += bytes.size();
        return bytes;
    }

private:
    std::string_view text_;
};

class TextSource : public Source {
public:
    TextSource(std::string_view text, std::string label) : text_(text) {
        // label_ belongs to the base class, so the initializer list cannot set it and it is
        // assigned in the body.
        label_ = std::move(label);
    }
    std::unique_ptr<Cursor> open() const override { return std::make_unique<TextCursor>(text_); }

private:
    std::string_view text_;
};

// A text read once and owned by its source.
class OwnedTextSource : public Source {
public:
    OwnedTextSource(std::string text, std::string label) : text_(std::move(text)) {
        label_ = std::move(label);
    }
    std::unique_ptr<Cursor> open() const override { return std::make_unique<TextCursor>(text_); }

private:
    std::string text_;
};

// Reads through a descriptor that it shares with its source and the other cursors. pread takes the
// offset as an argument and leaves the descriptor's own position alone, so the cursors do not
// disturb one another. Each has its own buffer, which the following next() overwrites.
class PlainCursor : public Cursor {
public:
    PlainCursor(std::shared_ptr<const Descriptor> file, std::string label)
        : file_(std::move(file)), label_(std::move(label)), buffer_(kReadSize) {}
    void seek(std::uint64_t offset) override { offset_ = offset; }
    std::string_view next(std::size_t limit) override {
        // A request is cut to the 256 KiB of the buffer, so a caller must be ready to get less
        // than `limit` and ask again.
        const std::size_t want = limit < buffer_.size() ? limit : buffer_.size();
        for (;;) {
            const ssize_t got =
                ::pread(file_->fd(), buffer_.data(), want, static_cast<off_t>(offset_));
            // Zero is the end of the file and gives an empty view. A short read is handed on as it
            // is, with the offset moved by the bytes really received.
            if (got >= 0) {
                offset_ += static_cast<std::uint64_t>(got);
                return std::string_view(buffer_.data(), static_cast<std::size_t>(got));
            }
            // A signal that interrupts the read is no failure: offset_ has not moved, so the same
            // read is simply tried again.
            if (errno != EINTR) {
                throw fileError("read", label_, errno);
            }
        }
    }

private:
    std::shared_ptr<const Descriptor> file_;
    std::string label_;
    std::vector<char> buffer_;
};

// The source and each of its cursors hold a share of the descriptor, so the file stays open until
// the last of them is gone. The unlinked temporary file of spool() depends on this, as no name is
// left to open it by.
class PlainSource : public Source {
public:
    PlainSource(std::shared_ptr<const Descriptor> file, std::string label)
        : file_(std::move(file)) {
        label_ = std::move(label);
    }
    std::unique_ptr<Cursor> open() const override {
        return std::make_unique<PlainCursor>(file_, label_);
    }

private:
    std::shared_ptr<const Descriptor> file_;
};

#if defined(TARNWICK_HAVE_ZLIB)
// The reading failure of a zlib stream, as a file error.
Failure gzipError(gzFile file, const std::string &label) {
    int code = Z_OK;
    const char *text = gzerror(file, &code);
    // Z_ERRNO means that a system call failed, not the decompression, so the reason is in errno.
    if (code == Z_ERRNO) {
        return fileError("read", label, errno);
    }
    // zlib's message starts with the file's path, which the label names already.
    std::string reason = text;
    // The label is the path in quotes, so its first and last characters are taken off. For a file
    // a.gz the prefix "a.gz: " is then erased from zlib's message.
    const std::string path = label.size() > 2 ? label.substr(1, label.size() - 2) : label;
    if (reason.rfind(path + ": ", 0) == 0) {
        reason.erase(0, path.size() + 2);
    }
    return Failure(TARNWICK_STATUS_FILE_ERROR, "cannot read " + label + ": " + reason);
}

// Owns a gzFile and turns zlib's error codes into Failures. It accepts a null result of gzopen or
// gzdopen, so that a failed opening is reported in one place.
class GzipFile {
public:
    GzipFile(gzFile file, std::string label) : file_(file), label_(std::move(label)) {
        // When a constructor throws, the destructor does not run, so gzclose is not called on a
        // null file. An errno of zero is reported as a lack of memory.
        if (file_ == nullptr) {
            throw fileError("open", label_, errno != 0 ? errno : ENOMEM);
        }
        // zlib accepts a buffer size only before the first read, so it is set here.
        gzbuffer(file_, static_cast<unsigned>(kReadSize));
    }
    ~GzipFile() { gzclose(file_); }
    GzipFile(const GzipFile &) = delete;
    GzipFile &operator=(const GzipFile &) = delete;

    // Up to `size` decompressed bytes into `into`; 0 at the end.
    std::size_t read(char *into, std::size_t size) {
        // The callers pass at most kReadSize, which fits both zlib's unsigned length and its int
        // result.
        const int got = gzread(file_, into, static_cast<unsigned>(size));
        if (got < 0) {
            throw gzipError(file_, label_);
        }
        inflated.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
        // zlib hands out what it could inflate from a cut file and then returns 0, just as at a
        // true end. Asking gzerror tells the two apart; without it a truncated file would pass for
        // a shorter text.
        if (got == 0) {
            int code = Z_OK;
            gzerror(file_, &code);
            if (code != Z_OK) {
                throw gzipError(file_, label_);
            }
        }
        return static_cast<std::size_t>(got);
    }
    void seek(std::uint64_t offset) {
        if (gzseek(file_, static_cast<z_off_t>(offset), SEEK_SET) < 0) {
            throw gzipError(file_, label_);
        }
    }

private:
    gzFile file_;
    std::string label_;
};

// Opens the file anew and keeps its own zlib state, because a gzFile has a single position. Three
// cursors that read the whole text therefore inflate it three times, which inflatedOnce avoids.
class GzipCursor : public Cursor {
public:
    GzipCursor(const std::string &path, const std::string &label)
        : file_(gzopen(path.c_str(), "rb"), label), buffer_(kReadSize) {}
    void seek(std::uint64_t offset) override {
        // From offset 1000, a seek to 1500 adds 500 to the count and a seek to 300 adds 300; a
        // seek to 1000 touches neither zlib nor the count.
        if (offset != offset_) {
            // zlib inflates the bytes it passes over: from here forward, or
            // from the start backward.
            inflated.fetch_add(offset > offset_ ? offset - offset_ : offset,
                               std::memory_order_relaxed);
            file_.seek(offset);
            offset_ = offset;
        }
    }
    std::string_view next(std::size_t limit) override {
        const std::size_t want = limit < buffer_.size() ? limit : buffer_.size();
        const std::size_t got = file_.read(buffer_.data(), want);
        offset_ += got;
        return std::string_view(buffer_.data(), got);
    }

private:
    GzipFile file_;
    std::vector<char> buffer_;
};

// Keeps the path, not a descriptor: open() and spool() open the file again by name, so it must
// stay in place while the source is in use.
class GzipSource : public Source {
public:
    GzipSource(std::string path, std::string label) : path_(std::move(path)) {
        label_ = std::move(label);
    }
    std::unique_ptr<Cursor> open() const override {
        return std::make_unique<GzipCursor>(path_, label_);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Writes all `size` bytes at `data` to `fd`; false when the file takes no more.
bool writeAll(int fd, const char *data, std::size_t size) {
    // write may take only part of the bytes, so the pointer and the size advance by what was taken
    // until nothing is left.
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A full disk is not thrown as an error: false makes spool give up, and inflatedOnce then
        // returns the compressed source.
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// An unlinked temporary file open for reading and writing; -1 where none
// can be made.
int temporaryFile() {
    const char *const directory = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR are treated alike.
    std::string name = (directory != nullptr && *directory != '\0' ? directory : "/tmp");
    name += "/tarnwick-inflated-XXXXXX";
    // mkostemp replaces the X's inside the string, and the unlink below needs the resulting name.
    // After it the file lives only through the descriptor, and its space is freed when that is
    // closed, even if the process dies.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(name.c_str());
    }
    return fd;
}

// The inflated text of `source` in a temporary file; null where it cannot be written.
std::unique_ptr<Source> spool(const GzipSource &source) {
    const int fd = temporaryFile();
    if (fd < 0) {
        return nullptr;
    }
    // The descriptor gets its owner before the gzip file is opened, so a later throw or early
    // return closes it and the temporary file vanishes.
    auto file = std::make_shared<const Descriptor>(fd);
    GzipFile gzip(gzopen(source.path().c_str(), "rb"), source.label());
    std::vector<char> buffer(kReadSize);
    // A failed read throws out of this loop, while a failed write only returns null: bad input is
    // an error, but a missing temporary file can be done without.
    while (const std::size_t got = gzip.read(buffer.data(), buffer.size())) {
        if (!writeAll(fd, buffer.data(), got)) {
            return nullptr;
        }
    }
    // The writes left the descriptor's position at the end, which does no harm because PlainCursor
    // starts at its own offset 0.
    return std::make_unique<PlainSource>(std::move(file), source.label());
}

// The whole of a stream that cannot be read twice, decompressed when it is
// gzip-compressed (zlib passes other bytes through unchanged).
std::string readWhole(int fd, const std::string &label) {
    // On success gzclose will close fd as well. On failure fd still belongs to this function,
    // which closes it before the constructor of GzipFile throws on the null stream.
    const gzFile stream = gzdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
    }
    GzipFile file(stream, label);
    std::string text;
    std::vector<char> buffer(kReadSize);
    while (const std::size_t got = file.read(buffer.data(), buffer.size())) {
        text.append(buffer.data(), got);
    }
    return text;
}

#else
// Without zlib a compressed alignment cannot be read: say so, and how to mend it.
Failure noGzip(const std::string &label) {
    return Failure(TARNWICK_STATUS_FILE_ERROR,
                   "cannot read " + label +
                       ": it is gzip-compressed, and this build of tarnwick was made without "
                       "zlib (install zlib1g-dev and build again, or decompress it first)");
}

// The whole of a stream that cannot be read twice.
std::string readWhole(int fd, const std::string &label) {
    std::string text;
    std::vector<char> buffer(kReadSize);
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw fileError("read", label, error);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    // The magic bytes are checked only after the whole read, since a pipe cannot be rewound once
    // its start has been looked at.
    if (text.size() >= sizeof kGzipMagic &&
        std::memcmp(text.data(), kGzipMagic, sizeof kGzipMagic) == 0) {
        throw noGzip(label);
    }
    return text;
}
#endif

// A BGZF file (bgzip: gzip members carrying a "BC" extra field) ends with
// an empty member; without it the file was cut short, most often at a
// member boundary, where zlib reads every member whole and sees no loss.
void refuseCutBgzf(int fd, std::uint64_t size, const std::string &label) {
    static const unsigned char kEnd[28] = {0x1f, 0x8b, 8,    4,    0, 0, 0,    0, 0, 0xff,
                                           6,    0,    0x42, 0x43, 2, 0, 0x1b, 0, 3, 0,
                                           0,    0,    0,    0,    0, 0, 0,    0};
    unsigned char head[14] = {};
    // Only a file that begins as BGZF is held to this rule: the extra-field flag must be set and
    // the field must start with BC. Ordinary gzip files and files shorter than 14 bytes return
    // here.
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        (head[3] & 4) == 0 || head[12] != 'B' || head[13] != 'C') {
        return;
    }
    unsigned char tail[sizeof kEnd] = {};
    // The size is tested first because it is unsigned: for a file shorter than the end block the
    // subtraction below would wrap around to a huge offset.
    if (size < sizeof kEnd ||
        ::pread(fd, tail, sizeof tail, static_cast<off_t>(size - sizeof kEnd)) !=
            static_cast<ssize_t>(sizeof tail) ||
        std::memcmp(tail, kEnd, sizeof kEnd) != 0) {
        throw Failure(TARNWICK_STATUS_BAD_DATA,
                      label +
                          " ends without the BGZF end-of-file block: the file is truncated (an "
                          "interrupted copy or download?); copy it again");
    }
}

}  // namespace

std::unique_ptr<Source> openFile(const std::string &path) {
    std::string label = "'" + path + "'";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw fileError("open", label, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw fileError("read", label, error);
    }
    // Only a regular file can be read again by offset, so other kinds are drained into memory. A
    // directory opens without error but cannot be read, hence its own refusal.
    if (!S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            ::close(fd);
            throw fileError("read", label, EISDIR);
        }
        std::string text = readWhole(fd, label);  // gzdopen's file owns fd now
        return std::make_unique<OwnedTextSource>(std::move(text), std::move(label));
    }
    auto file = std::make_shared<const Descriptor>(fd);
    // The probe reads by offset, so nothing has to be rewound for the cursors that follow.
    PlainCursor probe(file, label);
    const std::string_view start = probe.next(sizeof kGzipMagic);
    if (start.size() == sizeof kGzipMagic &&
        std::memcmp(start.data(), kGzipMagic, sizeof kGzipMagic) == 0) {
#if defined(TARNWICK_HAVE_ZLIB)
        refuseCutBgzf(file->fd(), static_cast<std::uint64_t>(status.st_size), label);
        // The gzip source opens the path itself, so this descriptor is closed when `file` goes out
        // of scope.
        return std::make_unique<GzipSource>(path, std::move(label));
#else
        throw noGzip(label);
#endif
    }
    return std::make_unique<PlainSource>(std::move(file), std::move(label));
}

std::unique_ptr<Source> inflatedOnce(std::unique_ptr<Source> source) {
#if defined(TARNWICK_HAVE_ZLIB)
    // Only a GzipSource is spooled. When spool returns null, `source` has not been changed and is
    // returned below.
    if (const auto *gzip = dynamic_cast<const GzipSource *>(source.get())) {
        if (std::unique_ptr<Source> spooled = spool(*gzip)) {
            return spooled;
        }
    }
#endif
    return source;
}

std::uint64_t inflatedBytes() { return inflated.load(std::memory_order_relaxed); }

std::unique_ptr<Source> bytesSource(std::string bytes, std::string label) {
    if (bytes.size() < sizeof kGzipMagic ||
        std::memcmp(bytes.data(), kGzipMagic, sizeof kGzipMagic) != 0) {
        return std::make_unique<OwnedTextSource>(std::move(bytes), std::move(label));
    }
#if defined(TARNWICK_HAVE_ZLIB)
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // format.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        throw fileError("read", label, ENOMEM);
    }
    std::string text;
    std::vector<char> buffer(kReadSize);
    stream.next_in = reinterpret_cast<Bytef *>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int code = Z_OK;
    while (true) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        code = inflate(&stream, Z_NO_FLUSH);
        inflated.fetch_add(buffer.size() - stream.avail_out, std::memory_order_relaxed);
        // The same buffer serves each round, so its bytes are appended before next_out is set
        // back. Its size less avail_out is what this round produced.
        text.append(buffer.data(), buffer.size() - stream.avail_out);
        if (code == Z_STREAM_END) {
            // Input left after the end of a member is taken as the start of another one. The loop
            // succeeds only when a member and the input end together.
            if (stream.avail_in == 0) {
                break;
            }
            inflateReset(&stream);  // the next member
            continue;
        }
        // No input left but room in the output means that the member is cut short. When the output
        // is full zlib may still hold text, so another round is needed.
        if (code != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
            break;
        }
    }
    // Freed before the check, so that the throw below does not leak zlib's state.
    inflateEnd(&stream);
    if (code != Z_STREAM_END) {
        throw Failure(TARNWICK_STATUS_FILE_ERROR,
                      "cannot read " + label + ": the compressed data are corrupt or cut short");
    }
    return std::make_unique<OwnedTextSource>(std::move(text), std::move(label));
#else
    throw noGzip(label);
#endif
}

std::unique_ptr<Source> textSource(std::string_view text, std::string label) {
    return std::make_unique<TextSource>(text, std::move(label));
}

}  // namespace tarnwick_inference
