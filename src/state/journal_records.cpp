/*
 * Turns the journal of a run into text lines and back. A line starts with a one-letter kind, tabs
 * part its fields, and names are escaped so that they cannot break a line. parseJournal() splits
 * the text at line ends, holds it to the order of beginning, records, end, put-back and marks, and
 * hands each change line to changeRecord(), which checks the number of fields, their values and
 * the paths. The result tells how many records a put-back still has to go through; a refused line
 * leaves the reading without a journal.
 */
#include "state/journal_records.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace tervalis {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Names in the journal keep tabs and line ends out of its lines.
std::string encode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // "%" is escaped too, or decode() could not tell a real one from an escape. A tab becomes
        // "%09", and "50%" becomes "50%25".
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Every "%" must be followed by two hex digits, and no byte may be zero: a
// path with one would name a shorter path than the one recorded.
std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two more characters must follow: for "%4", i is 0 and 2 >= 2, so it is refused.
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') {
            return std::nullopt;
        }
        out += c;
    }
    return out;
}

// The whole text must be the number: from_chars skips no blanks, takes no "+" and reports a value
// out of range. Twenty characters hold the largest 64-bit value, 18446744073709551615, and the
// smallest signed one with its minus.
template <typename Number>
std::optional<Number> number(std::string_view text, int base = 10) {
    Number value{};
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Relative, without "." or ".." steps, and inside the cache folder only in the
// tool's own folders there (the store, a set-aside journal, the switched-off
// entry files): a record may never reach the settings or the packages.
bool plainRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) {
        return false;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view part(path.data() + start,
                                    (end == std::string::npos ? path.size() : end) - start);
        // A doubled or trailing separator gives an empty part and is refused as well. Each part is
        // checked, but only the first two are kept, enough for the test of the cache folder below.
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (parts.size() < 2) {
            parts.push_back(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Letter case does not count, as in Windows file names. "Installcache\rb\7" passes, while
    // "Installcache" alone or another folder in it does not; "damaged-" needs something after its
    // eight characters.
    if (!sameLetters(parts[0], "Installcache")) {
        return true;
    }
    return parts.size() > 1 &&
           (sameLetters(parts[1], "rb") || sameLetters(parts[1], "switched-off") ||
            (parts[1].size() > 8 && sameLetters(parts[1].substr(0, 8), "damaged-")));
}

// Gives at least one field, so fields[0] exists even for an empty line; "C" and a tab give two,
// the second empty. The views point into the journal's text, which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// One change record; nothing when the line is not one this program writes.
std::optional<JournalRecord> changeRecord(const std::vector<std::string_view>& fields) {
    if (fields[0].size() != 1) {
        return std::nullopt;
    }
    JournalRecord record;
    record.kind = fields[0][0];
    const std::size_t count = fields.size();
    // The count is settled before the other fields are read, so the indexes below stay in range. A
    // move has three fields, or seven with the identity of what it took aside.
    switch (record.kind) {
        case 'C':
        case 'R':
            if (count != 2) {
                return std::nullopt;
            }
            break;
        case 'N':
            if (count != 3) {
                return std::nullopt;
            }
            break;
        case 'M':
            if (count != 3 && count != 7) {
                return std::nullopt;
            }
            break;
        case 'W':
            if (count != 4) {
                return std::nullopt;
            }
            break;
        default:
            return std::nullopt;
    }
    const auto path = decode(fields[1]);
    if (!path || !plainRelativePath(*path)) {
        return std::nullopt;
    }
    record.path = *path;
    if (record.kind == 'N') {
        const auto to = decode(fields[2]);
        if (!to || !plainRelativePath(*to)) {
            return std::nullopt;
        }
        record.second = *to;
    }
    if (record.kind == 'M') {
        // The store id stays text but must be a number: it becomes a file name in the store, where
        // a separator or ".." would lead elsewhere.
        if (!number<std::uint64_t>(fields[2])) {
            return std::nullopt;
        }
        record.second = std::string(fields[2]);
        if (count == 7) {
            const auto size = number<std::uint64_t>(fields[3]);
            const auto modified = number<std::int64_t>(fields[4]);
            const auto volume = number<std::uint64_t>(fields[5]);
            const auto fileId = number<std::uint64_t>(fields[6]);
            if (!size || !modified || !volume || !fileId) {
                return std::nullopt;
            }
            record.identity = platform::PathIdentity{*size, *modified, *volume, *fileId};
        }
    }
    if (record.kind == 'W') {
        const auto size = number<std::uint64_t>(fields[2]);
        // Exactly eight hex digits, as journalLine() writes them: a CRC of 0x1A2B is "00001A2B".
        const auto crc =
            fields[3].size() == 8 ? number<std::uint32_t>(fields[3], 16) : std::nullopt;
        if (!size || !crc) {
            return std::nullopt;
        }
        record.size = *size;
        record.crc = *crc;
    }
    return record;
}

}  // namespace

// The result has no line end, and parseJournal() drops a last line that lacks one.
std::string journalLine(const JournalRecord& record) {
    std::string line(1, record.kind);
    line += '\t' + encode(record.path);
    switch (record.kind) {
        case 'N':
            line += '\t' + encode(record.second);
            break;
        case 'M':
            line += '\t' + record.second;
            if (record.identity) {
                const platform::PathIdentity& id = *record.identity;
                line += '\t' + std::to_string(id.size) + '\t' + std::to_string(id.modified) + '\t' +
                        std::to_string(id.volume) + '\t' + std::to_string(id.fileId);
            }
            break;
        case 'W': {
            line += '\t' + std::to_string(record.size) + '\t';
            for (int shift = 28; shift >= 0; shift -= 4) {
                line += kHex[(record.crc >> shift) & 0x0f];
            }
            break;
        }
        default:
            break;
    }
    return line;
}

std::string beginLine(const std::string& kind) {
    return "B\t" + encode(kind);
}

std::string undoneLine(std::size_t index) {
    return "U\t" + std::to_string(index);
}

JournalReading parseJournal(const std::string& text, const JournalLimits& limits) {
    JournalReading reading;
    if (text.size() > limits.maxJournalBytes) {
        reading.problem = "too large";
        return reading;
    }
    ParsedJournal journal;
    std::optional<std::size_t> lastUndone;
    bool passBegun = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // Hands back the problem only: the journal is moved into the reading at the very end, so a
    // refusal never carries half of one.
    const auto refuse = [&reading, &lineNumber](const std::string& why) {
        reading.problem = "line " + std::to_string(lineNumber) + ": " + why;
        return reading;
    };
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t end = text.find('\n', start);
        const bool torn = end == std::string::npos;
        const std::string_view line(text.data() + start, (torn ? text.size() : end) - start);
        start = torn ? text.size() : end + 1;
        if (line.size() > limits.maxRecordBytes) {
            return refuse("longer than a record may be");
        }
        // Nothing is acted on before its line is whole on the disk: a cut line
        // was never acted on.
        if (torn) {
            break;
        }
        // Counted past the line end and before any torn line, so that dropTornLine() can cut the
        // text here.
        journal.wholeBytes = start;
        const auto fields = fieldsOf(line);
        if (lineNumber == 1) {
            if (fields[0] != "B" || fields.size() != 2) {
                return refuse("no beginning");
            }
            journal.run = decode(fields[1]).value_or(std::string(fields[1]));
            continue;
        }
        // Tested before the check for records after the end, since a pass may follow a closed
        // journal as well as one cut short.
        if (line == kPassLine) {
            if (passBegun) {
                return refuse("a second beginning of a put-back");
            }
            passBegun = true;
            continue;
        }
        if (fields[0] == "U") {
            if (!passBegun) {
                return refuse("a put-back mark before its beginning");
            }
            const auto index = fields.size() == 2 ? number<std::size_t>(fields[1]) : std::nullopt;
            // Marks count down, as a pass runs from the last record to the first. With three
            // records M, W and C, the first mark may be 2; after it 0 is taken, as only the write
            // at 1 is skipped, but a first mark of 0 is refused.
            const std::size_t previous = lastUndone.value_or(journal.records.size());
            if (!index || *index >= previous) {
                return refuse("a put-back mark out of order");
            }
            // A pass marks every record but a write: a mark past any other
            // would count records as put back that never were.
            for (std::size_t skipped = *index + 1; skipped < previous; ++skipped) {
                if (journal.records[skipped].kind != 'W') {
                    return refuse("a put-back mark past a record not put back");
                }
            }
            lastUndone = index;
            continue;
        }
        if (journal.closed || passBegun) {
            return refuse("a record after the end");
        }
        if (line == kEndLine) {
            journal.closed = true;
            continue;
        }
        auto record = changeRecord(fields);
        if (!record) {
            return refuse("not a record this program writes");
        }
        journal.records.push_back(std::move(*record));
    }
    journal.passBegun = passBegun;
    // After a last mark of 2, records 0 and 1 are still to undo; without a mark, all of them are.
    journal.pending = lastUndone.value_or(journal.records.size());
    reading.journal = std::move(journal);
    return reading;
}

}  // namespace tervalis
