#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_identity.h"

namespace tervalis {

// One line of a run's journal. Paths are relative to the game folder.
struct JournalRecord {
    // 'C' made, 'M' moved aside into the store, 'N' renamed, 'R' folder
    // removed, 'W' the run's content written at the path.
    char kind = 'C';
    std::string path;
    // The store id of a move, the new name of a rename.
    std::string second;
    // What a move took aside; journals written before it was kept have none.
    std::optional<platform::PathIdentity> identity;
    // What a write left at the path.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// The journal's lines as they are written.
std::string journalLine(const JournalRecord& record);
std::string beginLine(const std::string& kind);
inline constexpr char kEndLine[] = "E";
// A pass that puts the folder back has begun: from here on the journal is one
// to finish, not one to undo afresh.
inline constexpr char kPassLine[] = "P";
// A pass that puts the folder back has applied record `index`.
std::string undoneLine(std::size_t index);

struct JournalLimits {
    std::size_t maxRecordBytes = 16 * 1024;
    std::uint64_t maxJournalBytes = std::uint64_t{256} << 20;
};

struct ParsedJournal {
    // The kind of run its first line names ("install", "switch-off", ...).
    std::string run;
    std::vector<JournalRecord> records;
    // The run ended and its end was written.
    bool closed = false;
    // Records from this index on have been put back by an earlier pass.
    std::size_t pending = 0;
    // A pass has begun (some record has been put back).
    bool passBegun = false;
    // How many bytes the whole lines take: a torn last line follows them.
    std::size_t wholeBytes = 0;
};

struct JournalReading {
    std::optional<ParsedJournal> journal;
    // Why the journal could not be read, for the log and the box.
    std::string problem;
};

// Reads a journal's text. A last line without its line end in a journal that
// never ended was never acted on and is dropped; any other fault refuses the
// whole journal, with the line it is on.
JournalReading parseJournal(const std::string& text, const JournalLimits& limits);

}  // namespace tervalis
