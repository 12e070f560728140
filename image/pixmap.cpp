#include "pixmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vuro {

namespace {

const std::string kNotCompliant =
    "The specified file is not XPM-compilant. Error in pixmap#Pixmap::Pixmap(string);";
const std::string kTooFewColors = "Too few colors! Error in pixmap#Pixmap::Pixmap(string);";
const std::string kTooFewChars = "Too few chars per pixel! Error in pixmap#Pixmap::Pixmap(string);";
const std::string kUndefinedColors =
    "Pixmap definition contains undefined colors. Error in pixmap#Pixmap::Pixmap(string);";
const std::string kNegativeSizeCreate = "Negative size!#Pixmap::createData(int, int);";
const std::string kNegativeSizeFill = "Negative size!#Pixmap::Pixmap(int, int, color);";
const std::string kDoesNotFit = "Doesn't fit!#Pixmap::layOver(Pixmap&,int, int,color);";
const std::string kCouldNotWrite = "Could not write file!";

constexpr color kWhite = 0xFFFFFF;

// The get area of any stream buffer. Its pointers are protected members of
// std::streambuf; a pointer to member formed through a derived class is the
// one way the language offers to reach them on a buffer of another class.
struct GetArea : std::streambuf {
    static const char* next(std::streambuf& buffer) { return (buffer.*&GetArea::gptr)(); }
    static const char* end(std::streambuf& buffer) { return (buffer.*&GetArea::egptr)(); }
    static void advance(std::streambuf& buffer, int count) { (buffer.*&GetArea::gbump)(count); }
};

// Reads bytes straight from the stream's buffer: the reader takes a picture
// one character at a time, and going through the istream for each one would
// dominate the time to load a large picture.
class ByteSource {
  public:
    explicit ByteSource(std::istream& in) : in_(in), buffer_(in.rdbuf()) {
        if (!in.good() || buffer_ == nullptr) ended_ = true;
    }
    // Leaves the stream failed once its end has been met, as reading it
    // character by character would. A stream set to throw on failure must not
    // turn that into a second exception here; the reader's own message is
    // what the caller gets.
    ~ByteSource() {
        if (!ended_) return;
        try {
            in_.setstate(std::ios::eofbit | std::ios::failbit);
        } catch (...) {
        }
    }

    bool ended() const { return ended_; }

    // The number of bytes left, when the stream can tell (a file or a
    // string can, a pipe cannot); -1 otherwise.
    std::streamoff remaining() {
        const std::streampos here = buffer_->pubseekoff(0, std::ios::cur, std::ios::in);
        if (here == std::streampos(-1)) return -1;
        const std::streampos end = buffer_->pubseekoff(0, std::ios::end, std::ios::in);
        buffer_->pubseekpos(here, std::ios::in);
        return end == std::streampos(-1) ? -1 : end - here;
    }

    // The next byte, or EOF once the input has ended.
    int get() {
        if (ended_) return EOF;
        int c = buffer_->sbumpc();
        if (c == EOF) ended_ = true;
        return c;
    }
    int peek() {
        if (ended_) return EOF;
        int c = buffer_->sgetc();
        if (c == EOF) ended_ = true;
        return c;
    }

    // Most of the bytes that the stream's buffer holds now, to be looked at
    // in place and consumed with skip(); refills an empty buffer first. Empty
    // once the input has ended, but a buffer may also offer nothing, or only
    // part of a key, while more input follows: get() then takes it byte by byte.
    std::string_view buffered() {
        if (peek() == EOF) return {};
        const char* next = GetArea::next(*buffer_);
        const std::size_t held = static_cast<std::size_t>(GetArea::end(*buffer_) - next);
        return {next, std::min(held, kMostBuffered)};
    }
    // Consumes `count` bytes of what buffered() offered.
    void skip(std::size_t count) { GetArea::advance(*buffer_, static_cast<int>(count)); }

    // Consumes bytes up to and including the next double quote.
    void skipPastQuote() {
        for (int c = get(); c != EOF && c != '"'; c = get()) {
        }
    }
    // Consumes blanks, line feeds and tabs.
    void skipBlanks() {
        for (int c = peek(); c == ' ' || c == '\n' || c == '\t'; c = peek()) get();
    }
    // Consumes white space as formatted input does.
    void skipSpace() {
        for (int c = peek(); c != EOF && std::isspace(c); c = peek()) get();
    }

    // A decimal int as formatted input reads it; false when none can be read.
    bool readInt(int& value) {
        skipSpace();
        bool negative = false;
        int c = peek();
        if (c == '+' || c == '-') {
            negative = c == '-';
            get();
        }
        long long magnitude = 0;
        int digits = 0;
        for (c = peek(); c >= '0' && c <= '9'; c = peek()) {
            get();
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
            ++digits;
        }
        if (digits == 0) return false;
        long long signedValue = negative ? -magnitude : magnitude;
        if (signedValue > INT_MAX) return false;
        value = static_cast<int>(signedValue);
        return true;
    }

    // A colour in hexadecimal as formatted input reads an unsigned number:
    // leading white space, a "+" and a "0x" prefix are taken. Refused (false):
    // no digit, a "-" (which would wrap the value round) and more than eight
    // digits (more than 32 bits).
    bool readHexColor(color& value) {
        skipSpace();
        if (peek() == '-') return false;
        if (peek() == '+') get();
        int digits = 0;
        if (peek() == '0') {
            get();
            ++digits;
            if (peek() == 'x' || peek() == 'X') {
                get();
                digits = 0;
            }
        }
        value = 0;
        for (int c = peek(); std::isxdigit(c); c = peek()) {
            get();
            if (++digits > 8) return false;
            int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value << 4 | static_cast<color>(digit);
        }
        return digits > 0;
    }

    // Reads `count` bytes, at most four, as one number, the first byte
    // lowest; false when the input ends first.
    bool readCode(std::uint32_t& code, int count) {
        code = 0;
        for (int i = 0; i < count; ++i) {
            int c = get();
            if (c == EOF) return false;
            code |= std::uint32_t{static_cast<unsigned char>(c)} << (8 * i);
        }
        return true;
    }

    // Reads `count` bytes into `key`; false when the input ends first.
    bool readKey(std::string& key, int count) {
        key.clear();
        for (int i = 0; i < count; ++i) {
            int c = get();
            if (c == EOF) return false;
            key.push_back(static_cast<char>(c));
        }
        return true;
    }

  private:
    // Keeps a count of buffered bytes within what skip() can pass on.
    static constexpr std::size_t kMostBuffered = std::size_t{1} << 20;

    std::istream& in_;
    std::streambuf* buffer_;
    bool ended_ = false;
};

// Maps pixel keys to dense indices. Keys of one or two bytes, by far the
// most common, go through a direct table indexed by their code (the bytes
// read as a number, the first byte lowest, which lets a little-endian
// machine take both bytes of a key with one load).
class KeyTable {
  public:
    explicit KeyTable(int charsPerPixel)
        : direct_(charsPerPixel <= 2 ? std::size_t{1} << (8 * charsPerPixel) : 0, -1) {}

    // The index of the key with this code, or -1 when it has no colour.
    // REQUIRES: keys of one or two bytes, and a code of that many bytes.
    int findCode(std::size_t code) const { return direct_[code]; }

    // The index of `key`, or -1 when it has no colour.
    int find(const std::string& key) const {
        if (!direct_.empty()) return direct_[code(key)];
        auto it = others_.find(key);
        return it == others_.end() ? -1 : it->second;
    }

    void define(const std::string& key, color value) {
        int index = find(key);
        if (index >= 0) {
            colors_[static_cast<std::size_t>(index)] = value;
            return;
        }
        index = static_cast<int>(colors_.size());
        colors_.push_back(value);
        if (!direct_.empty())
            direct_[code(key)] = index;
        else
            others_.emplace(key, index);
    }

    const std::vector<color>& colors() const { return colors_; }

  private:
    static std::size_t code(const std::string& key) {
        std::size_t result = 0;
        for (std::size_t i = 0; i < key.size(); ++i)
            result |= std::size_t{static_cast<unsigned char>(key[i])} << (8 * i);
        return result;
    }

    std::vector<int> direct_;
    std::unordered_map<std::string, int> others_;
    std::vector<color> colors_;
};

// Key indices of pixels, row after row. The memory is kept from one band
// of rows to the next, so that only the first band pays for getting it.
class IndexBand {
  public:
    std::size_t size() const { return size_; }
    const std::uint32_t* data() const { return room_.data(); }
    // Room for `count` more indices, to be filled by the caller.
    std::uint32_t* extend(std::size_t count) {
        if (room_.size() - size_ < count) room_.resize(std::max(2 * room_.size(), size_ + count));
        std::uint32_t* end = room_.data() + size_;
        size_ += count;
        return end;
    }
    void push(std::uint32_t index) { *extend(1) = index; }
    void clear() { size_ = 0; }

  private:
    std::vector<std::uint32_t> room_;
    std::size_t size_ = 0;
};

// The code of the two bytes at `bytes`, the first byte lowest.
std::size_t twoByteCode(const unsigned char* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t code;
        std::memcpy(&code, bytes, 2);
        return code;
    } else {
        return bytes[0] | std::size_t{bytes[1]} << 8;
    }
}

// Reads the `width` keys of one pixel string, each of kBytes (1 or 2) bytes,
// and appends their indices to `indices`. Keys that lie whole in the
// stream's buffer are looked up in place; the stream is left right after
// the last key taken. False when the input ends first.
template <int kBytes>
bool readKeyCodes(ByteSource& source, const KeyTable& keys, std::size_t width, IndexBand& indices) {
    for (std::size_t left = width; left > 0;) {
        const std::string_view bytes = source.buffered();
        const std::size_t count = std::min(left, bytes.size() / kBytes);
        if (count == 0) {
            std::uint32_t code = 0;
            if (!source.readCode(code, kBytes)) return false;
            const int index = keys.findCode(code);
            if (index < 0) throw kUndefinedColors;
            indices.push(static_cast<std::uint32_t>(index));
            --left;
            continue;
        }
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::uint32_t* out = indices.extend(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t code = kBytes == 1 ? in[i] : twoByteCode(in + 2 * i);
            const int index = keys.findCode(code);
            if (index < 0) {
                source.skip((i + 1) * kBytes);
                throw kUndefinedColors;
            }
            out[i] = static_cast<std::uint32_t>(index);
        }
        source.skip(count * kBytes);
        left -= count;
    }
    return true;
}

// Reads the `width` keys of one pixel string and appends their indices to
// `indices`. False when the input ends first.
bool readRowKeys(ByteSource& source, const KeyTable& keys, int charsPerPixel, std::size_t width,
                 IndexBand& indices) {
    if (charsPerPixel == 1) return readKeyCodes<1>(source, keys, width, indices);
    if (charsPerPixel == 2) return readKeyCodes<2>(source, keys, width, indices);
    std::string key;
    for (std::size_t x = 0; x < width; ++x) {
        if (!source.readKey(key, charsPerPixel)) return false;
        const int index = keys.find(key);
        if (index < 0) throw kUndefinedColors;
        indices.push(static_cast<std::uint32_t>(index));
    }
    return true;
}

std::string unsupportedColorKey(int found) {
    return "\"cRep " + std::string(1, static_cast<char>(found)) +
           " ...\" in the Color-Part is not implemented. Error in pixmap#Pixmap::Pixmap(string);";
}

void putLittleEndian(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Writes all of `size` bytes; false on any failure.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;  // no progress and no reason given
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the 54 header bytes and then the pixel rows, bottom row first;
// false, with errno telling why, on any failure.
bool writeBmp(int fd, const unsigned char (&header)[54], const Pixmap& picture) {
    if (!writeAll(fd, header, sizeof header)) return false;
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    const std::size_t rowBytes = 4 * width;
    if (rowBytes == 0) return true;
    // About a megabyte per block, but never more rows than the picture has.
    const std::size_t rowsPerBlock =
        std::min(std::max<std::size_t>(1, (std::size_t{1} << 20) / rowBytes), height);
    std::vector<unsigned char> block(rowBytes * rowsPerBlock);
    // Each block is filled column by column, so that the columns are read in
    // order rather than one pixel from each in turn.
    for (std::size_t blockEnd = height; blockEnd > 0;) {
        const std::size_t rows = std::min(rowsPerBlock, blockEnd);
        const std::size_t blockStart = blockEnd - rows;  // the block's top row
        for (std::size_t x = 0; x < width; ++x) {
            const std::vector<color>& column = picture.data[x];
            for (std::size_t y = blockStart; y < blockEnd; ++y)
                putLittleEndian(block.data() + (blockEnd - 1 - y) * rowBytes + 4 * x, column[y], 4);
        }
        if (!writeAll(fd, block.data(), rows * rowBytes)) return false;
        blockEnd = blockStart;
    }
    return true;
}

// Writes the picture to `fd` (opened just before; -1 when that failed) and
// closes it. Returns 0, or the error number of the first failing step.
int writeThrough(int fd, const unsigned char (&header)[54], const Pixmap& picture) {
    if (fd < 0) return errno;
    const bool written = writeBmp(fd, header, picture);
    const int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) return errno;
    return error;
}

// Where a picture for a path goes.
struct Destination {
    int error = 0;        // an error number when the path cannot be written at all
    int stream = -1;      // a descriptor of this process that the path names (/dev/stdout)
    bool direct = false;  // an existing file that is not a regular one: written in place
    std::string file;     // else the regular file to create or replace, links followed
    bool exists = false;  // whether `file` exists ...
    mode_t mode = 0;      // ... and then its permission bits,
    uid_t owner = 0;      // its owner
    gid_t group = 0;      // and its group
};

// The descriptor that `file` names when it stands in this process's (or
// one of its threads') descriptor directory, reached by whatever name
// (/dev/stdout's target /proc/self/fd/1, /dev/fd/1, /proc/thread-self/fd/1,
// a relative link through /dev/fd), else -1.
int namedDescriptor(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return -1;
    int descriptor = 0;
    const char* first = file.data() + slash + 1;
    const char* last = file.data() + file.size();
    const auto [end, error] = std::from_chars(first, last, descriptor);
    if (first == last || error != std::errc() || end != last || descriptor < 0) return -1;
    char* resolved = ::realpath(file.substr(0, slash + 1).c_str(), nullptr);
    if (resolved == nullptr) return -1;
    const std::string directory = resolved;
    std::free(resolved);
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (directory == own + "/fd") return descriptor;
    const std::string task = own + "/task/";
    if (directory.compare(0, task.size(), task) != 0 || directory.size() < task.size() + 4 ||
        directory.compare(directory.size() - 3, 3, "/fd") != 0)
        return -1;
    const std::string thread = directory.substr(task.size(), directory.size() - task.size() - 3);
    return thread.find_first_not_of("0123456789") == std::string::npos ? descriptor : -1;
}

// The platform's limit on symbolic links followed in one lookup.
constexpr int maxLinksFollowed = 40;

Destination destinationOf(const char* path) {
    Destination destination;
    if (*path == '\0') {
        destination.error = ENOENT;
        return destination;
    }
    // Replacing a symbolic link would cut it off from its target; the
    // target is what gets replaced. A relative link is resolved from the
    // directory that holds the link.
    struct stat info {};
    std::string file = path;
    for (int followed = 0;; ++followed) {
        // These links name a file that this process has open, such as its
        // standard output redirected to a log: the picture goes there, at
        // that file's position, instead of replacing the whole file. Opening
        // the link anew would not do: that starts at the file's beginning,
        // and turns standard input's pipe into one that this process writes
        // to itself. A descriptor that is closed or only for reading fails.
        if (const int descriptor = namedDescriptor(file); descriptor >= 0) {
            destination.stream = descriptor;
            return destination;
        }
        if (::lstat(file.c_str(), &info) != 0) {
            if (errno != ENOENT) destination.error = errno;
            destination.file = file;
            return destination;
        }
        if (!S_ISLNK(info.st_mode)) break;
        std::vector<char> target(PATH_MAX);
        const ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length < 0 || followed == maxLinksFollowed ||
            static_cast<std::size_t>(length) == target.size()) {
            destination.error = length < 0                     ? errno
                                : followed == maxLinksFollowed ? ELOOP
                                                               : ENAMETOOLONG;
            return destination;
        }
        const std::string linked(target.data(), static_cast<std::size_t>(length));
        file = linked.front() == '/' ? linked : file.substr(0, file.rfind('/') + 1) + linked;
    }
    if (!S_ISREG(info.st_mode)) {
        destination.direct = true;
        return destination;
    }
    destination.file = file;
    destination.exists = true;
    destination.mode = info.st_mode & 07777;
    destination.owner = info.st_uid;
    destination.group = info.st_gid;
    return destination;
}

// Creates a new, empty file with a name of its own in the directory of
// `file`, with the mode rw-rw-r-- before the umask, and opens it for
// writing. Its name goes to `name`. -1, with errno telling why, on failure.
int createTemporaryBeside(const std::string& file, std::string& name) {
    const std::string directory = file.substr(0, file.rfind('/') + 1);
    static std::uint64_t drawn = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                         (static_cast<std::uint64_t>(::getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // One step of splitmix64: well spread names from a simple seed.
        std::uint64_t bits = seed + 0x9E3779B97F4A7C15u * ++drawn;
        bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
        bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
        bits ^= bits >> 31;
        std::string candidate = directory + ".bmp-";
        for (int i = 0; i < 10; ++i, bits /= 36)
            candidate += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

Pixmap::Pixmap() = default;

Pixmap::Pixmap(int height, int width, color fill) {
    if (width < 0 || height < 0) throw kNegativeSizeFill;
    createData(width, height);
    this->width = width;
    this->height = height;
    for (auto& column : data) column.assign(column.size(), fill);
    colors.push_back(fill);
}

void Pixmap::createData(int width, int height) {
    if (width < 0 || height < 0) throw kNegativeSizeCreate;
    data.resize(static_cast<std::size_t>(width));
    for (auto& column : data) column.resize(static_cast<std::size_t>(height), 0);
}

Pixmap::Pixmap(std::istream& in) {
    ByteSource source(in);
    enum class Section { values, colors, pixels, done } section = Section::values;
    int row = 0;
    int colorCount = 0;
    int charsPerPixel = 0;
    KeyTable keys(1);
    std::string key;

    // The pixels arrive row by row and are stored column by column. They are
    // gathered as key indices a band of rows at a time and then moved into
    // the columns, so that both walks stay within a few memory pages. The
    // columns grow band by band, with the memory the pixels read so far
    // need; room for more rows is set aside only as far as the rest of the
    // input could fill it.
    constexpr std::size_t kBandPixels = std::size_t{1} << 16;
    IndexBand band;
    std::size_t bandRows = 1, roomRows = 0;
    std::vector<color> keyColors;
    constexpr std::size_t kNotSeen = SIZE_MAX;
    // Per key: where its first pixel lies, in column-by-column order.
    std::vector<std::size_t> firstColumn, firstRow;
    const auto moveBand = [&] {
        const std::size_t w = static_cast<std::size_t>(width), rows = band.size() / w;
        if (data.empty()) {
            data.resize(w);
            if (roomRows > 0)
                for (std::vector<color>& column : data) column.reserve(roomRows);
        }
        const std::size_t top = data[0].size();
        const std::uint32_t* indices = band.data();
        for (std::size_t x = 0; x < w; ++x) {
            std::vector<color>& column = data[x];
            column.resize(top + rows);
            color* out = column.data() + top;
            for (std::size_t y = 0; y < rows; ++y) {
                const std::uint32_t index = indices[y * w + x];
                out[y] = keyColors[index];
                if (x < firstColumn[index]) {
                    firstColumn[index] = x;
                    firstRow[index] = top + y;
                }
            }
        }
        band.clear();
    };

    while (section != Section::done && !source.ended()) {
        if (source.get() != '"') continue;
        switch (section) {
            case Section::values: {
                int w = 0, h = 0;
                if (!source.readInt(w) || !source.readInt(h) || !source.readInt(colorCount) ||
                    !source.readInt(charsPerPixel))
                    throw kNotCompliant;
                if (colorCount <= 0) throw kTooFewColors;
                if (charsPerPixel <= 0) throw kTooFewChars;
                if (w < 0 || h < 0) throw kNotCompliant;
                width = w;
                height = h;
                keys = KeyTable(charsPerPixel);
                if (w > 0) {
                    const std::size_t rowBytes =
                        static_cast<std::size_t>(w) * static_cast<std::size_t>(charsPerPixel);
                    bandRows = std::max<std::size_t>(1, kBandPixels / static_cast<std::size_t>(w));
                    if (const std::streamoff left = source.remaining(); left > 0)
                        roomRows = std::min(static_cast<std::size_t>(h),
                                            static_cast<std::size_t>(left) / rowBytes);
                }
                source.skipPastQuote();
                section = Section::colors;
                row = 0;
                break;
            }
            case Section::colors: {
                if (!source.readKey(key, charsPerPixel)) break;
                source.skipBlanks();
                int letter = source.get();
                if (letter == EOF) break;
                if (letter != 'c') throw unsupportedColorKey(letter);
                source.skipBlanks();
                color value = kWhite;
                if (source.get() == '#' && !source.readHexColor(value)) throw kNotCompliant;
                source.skipPastQuote();
                keys.define(key, value);
                if (++row == colorCount) {
                    section = Section::pixels;
                    row = 0;
                    keyColors = keys.colors();
                    firstColumn.assign(keyColors.size(), kNotSeen);
                    firstRow.assign(keyColors.size(), 0);
                }
                break;
            }
            case Section::pixels: {
                const std::size_t w = static_cast<std::size_t>(width);
                if (!readRowKeys(source, keys, charsPerPixel, w, band)) break;
                source.skipPastQuote();
                // Rows beyond `height` (possible only for height 0) are
                // checked but stored nowhere.
                if (row >= height)
                    band.clear();
                else if (w > 0 && (band.size() >= bandRows * w || row + 1 == height))
                    moveBand();
                if (++row == height) section = Section::done;
                break;
            }
            case Section::done:
                break;
        }
    }
    if (section != Section::done) throw kNotCompliant;

    // The colour list in column-by-column scan order: the keys in the order
    // of their first pixel, a value shared by several keys listed once.
    std::vector<std::uint32_t> usedKeys;
    for (std::uint32_t index = 0; index < firstColumn.size(); ++index)
        if (firstColumn[index] != kNotSeen) usedKeys.push_back(index);
    std::sort(usedKeys.begin(), usedKeys.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::pair(firstColumn[a], firstRow[a]) < std::pair(firstColumn[b], firstRow[b]);
    });
    std::unordered_set<color> listed;
    for (std::uint32_t index : usedKeys)
        if (listed.insert(keyColors[index]).second) colors.push_back(keyColors[index]);
}

void Pixmap::layOver(const Pixmap& picture, int top, int left, color transparent) {
    // A picture whose last column would be the raster's last column is
    // refused, while one that ends on the last row fits.
    if (top < 0 || left < 0 || static_cast<long long>(left) + picture.width >= width ||
        static_cast<long long>(top) + picture.height > height)
        throw kDoesNotFit;
    for (int i = 0; i < picture.width; ++i) {
        const std::vector<color>& source = picture.data[static_cast<std::size_t>(i)];
        std::vector<color>& target = data[static_cast<std::size_t>(left + i)];
        for (int j = 0; j < picture.height; ++j) {
            color value = source[static_cast<std::size_t>(j)];
            if (value != transparent) target[static_cast<std::size_t>(top + j)] = value;
        }
    }
}

void Pixmap::write(const char* path, int* failure) const {
    const auto fail = [failure](int error) {
        if (failure != nullptr) *failure = error;
        throw kCouldNotWrite;
    };
    // The file and pixel data sizes are 32-bit fields.
    const std::uint64_t pixelBytes =
        4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (width < 0 || height < 0 || pixelBytes > UINT32_MAX - 54) fail(EFBIG);

    unsigned char header[54] = {};
    header[0] = 'B';  // 0: signature
    header[1] = 'M';
    putLittleEndian(header + 2, static_cast<std::uint32_t>(54 + pixelBytes), 4);  // 2: file size
    putLittleEndian(header + 6, 0, 4);                                            // 6: reserved
    putLittleEndian(header + 10, 54, 4);                                  // 10: pixel data offset
    putLittleEndian(header + 14, 40, 4);                                  // 14: info header size
    putLittleEndian(header + 18, static_cast<std::uint32_t>(width), 4);   // 18: width
    putLittleEndian(header + 22, static_cast<std::uint32_t>(height), 4);  // 22: height
    putLittleEndian(header + 26, 1, 2);                                   // 26: colour planes
    putLittleEndian(header + 28, 32, 2);                                  // 28: bits per pixel
    putLittleEndian(header + 30, 0, 4);                                   // 30: compression
    putLittleEndian(header + 34, static_cast<std::uint32_t>(pixelBytes), 4);  // 34: pixel data size
    putLittleEndian(header + 38, 5000, 4);                                    // 38: horizontal res.
    putLittleEndian(header + 42, 5000, 4);                                    // 42: vertical res.
    putLittleEndian(header + 46, static_cast<std::uint32_t>(colors.size()), 4);  // 46: colours used
    putLittleEndian(header + 50, 0, 4);  // 50: important colours

    const Destination destination = destinationOf(path);
    if (destination.error != 0) fail(destination.error);
    if (destination.stream >= 0) {
        if (const int error = writeThrough(::dup(destination.stream), header, *this)) fail(error);
        return;
    }
    if (destination.direct) {
        // A device or a FIFO cannot be replaced; it takes the picture as it comes.
        if (const int error =
                writeThrough(::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC), header, *this))
            fail(error);
        return;
    }
    // Replacing a file needs only the right to write its directory; writing
    // it needs the right to write the file, so a file the user may not write
    // (one made read-only to keep it) is refused as opening it would be.
    if (destination.exists &&
        ::faccessat(AT_FDCWD, destination.file.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno);

    // The picture goes to a new file beside the final one and replaces it
    // only once it is complete and on the disk, so a failure at any point
    // leaves the earlier file as it was.
    std::string temporary;
    const int fd = createTemporaryBeside(destination.file, temporary);
    // Where the file exists, so does its directory: one that takes no new
    // file (/proc) refuses the picture for want of rights.
    if (fd < 0) fail(errno == ENOENT && destination.exists ? EACCES : errno);
    // The new file takes the old one's owner and group. Another user's file
    // whose owner the new file cannot take (one this user may write through
    // its group) is written in place instead, so that it stays its owner's;
    // then its other names see the picture too, and a failed write leaves
    // it cut short. A group that cannot be kept (the user's own file, of a
    // group the user is not in) gives way to the new file's.
    struct stat created {};
    if (destination.exists && ::fstat(fd, &created) == 0) {
        if (created.st_uid != destination.owner &&
            ::fchown(fd, destination.owner, destination.group) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            if (const int error =
                    writeThrough(::open(destination.file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC),
                                 header, *this))
                fail(error);
            return;
        }
        if (created.st_gid != destination.group)
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), destination.group));
    }
    bool complete = (!destination.exists || ::fchmod(fd, destination.mode) == 0) &&
                    writeBmp(fd, header, *this) && ::fsync(fd) == 0;
    int error = complete ? 0 : errno;
    if (::close(fd) != 0 && complete) {
        complete = false;
        error = errno;
    }
    if (complete && ::rename(temporary.c_str(), destination.file.c_str()) != 0) {
        complete = false;
        error = errno;
    }
    if (complete) return;
    ::unlink(temporary.c_str());
    fail(error);
}

}  // namespace vuro
