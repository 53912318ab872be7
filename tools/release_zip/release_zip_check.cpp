/*
 * Checks a finished ZIP archive against the layout that the release builder fixes and against the
 * caller's rules, and reports the first mismatch as a sentence. checkReleaseZip first has
 * readEntries walk the central directory, compare each local header with it and unpack the data,
 * which fills a list of names and contents. The later checks on entry names, Windows texts and the
 * digest list work on that list and no longer touch the archive. In the checks an empty optional
 * means that no problem was found, whereas entryData returns one for data that does not read back.
 */
#include "release_zip_check.h"

#include <zlib.h>

#include <cstdio>

#include "zip_format.h"

namespace tervalis::tools {
namespace {

// Little-endian fields of the archive; callers check the bounds first.
class Fields {
  public:
    // Keeps a reference, not a copy, so the archive string must outlive this object.
    explicit Fields(const std::string& bytes) : bytes_(bytes) {}
    std::uint16_t u16(std::size_t offset) const {
        return static_cast<std::uint16_t>(byte(offset) | (byte(offset + 1) << 8));
    }
    // The bytes 50 4b 03 04 give 0x4b50 and 0x0403, hence 0x04034b50. The upper half is widened
    // before the shift because a 16-bit value would otherwise be promoted to a signed int and
    // could overflow it.
    std::uint32_t u32(std::size_t offset) const {
        return u16(offset) | (static_cast<std::uint32_t>(u16(offset + 2)) << 16);
    }

  private:
    // Goes through unsigned char because a plain char may be signed: 0x80 would then widen to
    // 0xffffff80 and spoil the other bytes of the field.
    std::uint32_t byte(std::size_t offset) const {
        return static_cast<unsigned char>(bytes_[offset]);
    }
    const std::string& bytes_;
};

// The format must take exactly one unsigned value. The longest text used here, "0x" and hex digits
// or "0" and octal digits, fits the 16 bytes, and snprintf would cut a longer one.
std::string formatted(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// An empty list becomes the word "nothing", so that a message never ends in a blank.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "nothing" : text;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(const std::string& text) {
    // Each round decodes one code point and moves i past it. For E2 82 AC the payload bits 0x02,
    // 0x02 and 0x2c add up to 0x20ac, which is above the 0x800 that three bytes require.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, its payload bits and the least code point that needs it.
        std::size_t length = 1;
        std::uint32_t point = lead;
        std::uint32_t least = 0;
        if ((lead & 0xe0) == 0xc0) {
            length = 2;
            point = lead & 0x1f;
            least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            point = lead & 0x0f;
            least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else if (lead >= 0x80) {
            // What is left at 0x80 or above is a stray continuation byte or a lead byte of 0xf8
            // and up; neither can start a character.
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop below would read
        // past it.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3f);
        }
        // C0 80 decodes to 0, below the 0x80 that two bytes require, so this overlong form is
        // refused.
        if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

// The entry's bytes, stored or inflated; none unless they come to exactly
// `size` bytes and the deflated stream ends where the data does.
std::optional<std::string> entryData(const std::string& body, std::uint16_t method,
                                     std::uint32_t size) {
    if (method == kStored) {
        return body.size() == size ? std::optional<std::string>(body) : std::nullopt;
    }
    // Deflate shrinks at most about 1032 to 1: a larger size is a lie, not a reason to allocate.
    if (size / 1032 > body.size() + 1) {
        return std::nullopt;
    }
    std::string out(size, '\0');
    z_stream stream{};
    // Negative window bits select a raw deflate stream, the form ZIP entries use, without zlib's
    // own header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // All three conditions are needed: the stream must reach its end, fill exactly the recorded
    // size and leave no input over. The output buffer has just the recorded size, so a stream that
    // holds more cannot reach its end.
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == size &&
                       stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

// Notepad takes a file for UTF-8 by its byte-order mark; every Windows editor takes CRLF.
std::optional<std::string> windowsTextProblem(const std::string& text) {
    // This test has to stay first: it guarantees three bytes at the front, so that text[i - 1] and
    // text.back() below always have a character to look at.
    if (text.rfind("\xEF\xBB\xBF", 0) != 0) {
        return "it does not begin with a UTF-8 byte-order mark";
    }
    if (!isUtf8(text)) {
        return "it is not UTF-8";
    }
    unsigned line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (text[i - 1] != '\r') {
                return "line " + std::to_string(line) + " does not end with CRLF";
            }
            ++line;
        }
    }
    // A text that holds the byte-order mark alone ends up here as well, since its last byte is not
    // a line feed.
    if (text.back() != '\n') {
        return "its last line does not end with CRLF";
    }
    return std::nullopt;
}

// Upper-case hex digits are refused. The length is not looked at, so the caller passes exactly 64
// characters.
bool isDigest(const std::string& text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Each line as `sha256sum` writes it: 64 hex digits, a space, a space or a
// star, the name.
std::optional<std::string> digestListProblem(const std::string& list,
                                             const std::vector<std::string>& others) {
    std::vector<std::string> listed;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\n', start);
        // Without a line feed, end is npos and the count becomes huge; substr then takes the rest
        // of the text, which is still checked for its form before the missing line end is
        // reported.
        const std::string line = list.substr(start, end - start);
        // 67 is 64 digits, two separator characters and at least one character of name. The length
        // test comes first, so the indexes 64 and 65 exist when they are read.
        if (line.size() < 67 || !isDigest(line.substr(0, 64)) || line[64] != ' ' ||
            (line[65] != ' ' && line[65] != '*')) {
            return "line " + std::to_string(listed.size() + 1) +
                   " is not a SHA-256 digest and a name";
        }
        if (end == std::string::npos) {
            return "its last line has no line end";
        }
        // The name starts at offset 66 and runs to the line feed, so with CRLF line ends it would
        // keep the carriage return and match no entry.
        listed.push_back(line.substr(66));
        start = end + 1;
    }
    // Comparing the vectors whole catches a missing, extra, repeated or reordered name at once.
    if (listed != others) {
        return "it lists " + joined(listed) + "; every other entry expected: " + joined(others);
    }
    return std::nullopt;
}

// One entry that has passed the checks of readEntries, its data already unpacked.
struct Entry {
    std::string name;
    std::string data;
};

// Reads the central directory and every entry it names, in order, checking
// each field that buildReleaseZip fixes; the entries, or the first problem.
std::optional<std::string> readEntries(const std::string& archive, std::int64_t unixTime,
                                       std::vector<Entry>& entries) {
    const Fields fields(archive);
    // The end record is looked for only in the last 22 bytes, not searched for backwards, so bytes
    // after it make the check fail. The size test guards the subtraction.
    if (archive.size() < kEndRecordSize ||
        fields.u32(archive.size() - kEndRecordSize) != kEndRecord) {
        return "the archive does not end with its end record (it is cut short, or bytes or a "
               "comment follow it)";
    }
    const std::size_t end = archive.size() - kEndRecordSize;
    const std::uint16_t count = fields.u16(end + 10);
    // Offsets 4 and 6 hold disk numbers, 8 and 10 the entry counts of this disk and of the whole
    // archive; in a single-file archive the former are zero and the latter equal.
    if (fields.u16(end + 4) != 0 || fields.u16(end + 6) != 0 || fields.u16(end + 8) != count) {
        return std::string("the end record speaks of more than one disk");
    }
    const std::uint32_t directory = fields.u32(end + 16);
    // Checks the offset against end first, so that the subtraction cannot wrap. From here on
    // directory <= end holds, which the bounds checks in the loop build on.
    if (directory > end || end - directory != fields.u32(end + 12)) {
        return std::string("the central directory does not end where the end record begins");
    }
    // The expected moment is rounded the same way as the stored one, so times are compared in DOS
    // steps of two seconds, not in Unix seconds.
    const DosTime expectedTime = dosTime(unixTime);
    // Two positions advance together: central through the directory's headers and nextLocal
    // through the entries' data. They never pass end and directory respectively, which keeps the
    // subtractions below from wrapping.
    std::size_t central = directory;
    std::size_t nextLocal = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The order matters: the fixed 46 bytes must be there before the signature and the name
        // length are read, and the name must fit before it is cut out.
        if (end - central < kCentralHeaderSize || fields.u32(central) != kCentralHeader ||
            end - central - kCentralHeaderSize < fields.u16(central + 28)) {
            return "the central directory holds fewer than the end record's " +
                   std::to_string(count) + " entries";
        }
        const std::uint16_t nameLength = fields.u16(central + 28);
        const std::string name = archive.substr(central + kCentralHeaderSize, nameLength);
        const std::string problem = "entry " + name + ": ";
        const std::uint16_t flags = fields.u16(central + 8);
        if ((flags & kUtf8Names) == 0) {
            return problem + "its name is not flagged UTF-8";
        }
        if (!isUtf8(name)) {
            return problem + "its name is not UTF-8";
        }
        // The missing UTF-8 flag was reported above, so this catches additional bits, such as
        // those for encryption or a trailing data descriptor.
        if (flags != kUtf8Names) {
            return problem + "flags " + formatted("0x%04x", flags) +
                   ": none but the UTF-8 name flag may be set";
        }
        if (fields.u16(central + 30) != 0) {
            return problem + "it carries an extra field";
        }
        if (fields.u16(central + 32) != 0) {
            return problem + "it carries a comment";
        }
        const std::uint32_t attributes = fields.u32(central + 38);
        // Only the upper byte of "made by", the system, has to match; the ZIP version in the lower
        // byte may differ. The attributes are compared in full, so DOS attribute bits in the lower
        // half fail too.
        if ((fields.u16(central + 4) >> 8) != (kMadeBy >> 8) || attributes != kRegularFile0644) {
            return problem + "it is not a plain file readable by all (made by " +
                   formatted("0x%04x", fields.u16(central + 4)) + ", attributes " +
                   formatted("0%o", attributes >> 16) + ")";
        }
        const DosTime time{fields.u16(central + 12), fields.u16(central + 14)};
        if (time.time != expectedTime.time || time.date != expectedTime.date) {
            return problem + "dated " + dosTimeText(time) + ", not " + dosTimeText(expectedTime) +
                   " (UTC)";
        }
        const std::uint16_t method = fields.u16(central + 10);
        if (method != kStored && method != kDeflated) {
            return problem + "compression method " + std::to_string(method) +
                   ": stored or deflated expected";
        }
        // The first entry must start at offset 0 and each later one right where the previous data
        // stopped. Equality with nextLocal also proves local <= directory for the subtraction that
        // follows.
        const std::uint32_t local = fields.u32(central + 42);
        if (local != nextLocal) {
            return problem + "it does not begin where the entry before it ends";
        }
        // From the version needed to the name's length, the two headers agree.
        if (directory - local < kLocalHeaderSize + nameLength ||
            fields.u32(local) != kLocalHeader ||
            archive.compare(local + 4, 24, archive, central + 6, 24) != 0 ||
            fields.u16(local + 28) != 0 ||
            archive.compare(local + kLocalHeaderSize, nameLength, name) != 0) {
            return problem + "its local header differs from the central directory";
        }
        const std::size_t body = local + kLocalHeaderSize + nameLength;
        const std::uint32_t compressedSize = fields.u32(central + 20);
        if (directory - body < compressedSize) {
            return problem + "its data runs into the central directory";
        }
        auto data =
            entryData(archive.substr(body, compressedSize), method, fields.u32(central + 24));
        if (!data) {
            return problem + "its data does not read back to its recorded size";
        }
        if (crc32(0, reinterpret_cast<const Bytef*>(data->data()),
                  static_cast<uInt>(data->size())) != fields.u32(central + 16)) {
            return problem + "its data does not match its CRC-32";
        }
        entries.push_back({name, std::move(*data)});
        nextLocal = body + compressedSize;
        // Header and name are the whole record, since extra fields and comments were refused
        // above.
        central += kCentralHeaderSize + nameLength;
    }
    // With a count of 0 the loop does not run; this and the next check then pass only if the
    // archive consists of the end record alone.
    if (central != end) {
        return "the central directory holds more than the end record's " + std::to_string(count) +
               " entries";
    }
    if (nextLocal != directory) {
        return std::string("bytes lie between the last entry and the central directory");
    }
    return std::nullopt;
}

// Returns the first entry of that name, or null. The pointer leads into the vector and holds only
// while the vector is left unchanged.
const std::string* dataOf(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return &entry.data;
        }
    }
    return nullptr;
}

}  // namespace

// Structure comes first, then names, then contents, so a later check can rely on the earlier ones.
// A rule that names an entry absent from the archive is itself reported as a problem.
std::optional<std::string> checkReleaseZip(const std::string& archive,
                                           const ReleaseZipRules& rules) {
    std::vector<Entry> entries;
    if (auto problem = readEntries(archive, rules.unixTime, entries)) {
        return problem;
    }
    std::vector<std::string> names;
    for (const Entry& entry : entries) {
        names.push_back(entry.name);
    }
    if (names != rules.names) {
        return "the entries are " + joined(names) + "; expected " + joined(rules.names);
    }
    for (const std::string& name : rules.windowsTexts) {
        const std::string* text = dataOf(entries, name);
        if (text == nullptr) {
            return "no entry " + name;
        }
        if (auto problem = windowsTextProblem(*text)) {
            return "entry " + name + ": " + *problem;
        }
    }
    if (!rules.digestList.empty()) {
        const std::string* list = dataOf(entries, rules.digestList);
        if (list == nullptr) {
            return "no entry " + rules.digestList;
        }
        // Collected in archive order, which is therefore the order the digest list must follow.
        std::vector<std::string> others;
        for (const std::string& name : names) {
            if (name != rules.digestList) {
                others.push_back(name);
            }
        }
        if (auto problem = digestListProblem(*list, others)) {
            return "entry " + rules.digestList + ": " + *problem;
        }
    }
    return std::nullopt;
}

}  // namespace tervalis::tools
