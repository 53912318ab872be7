#include "install/zip_extract.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <vector>

#include "install/zip_entry_attributes.h"
#include "install/zip_entry_data.h"
#include "install/zip_entry_index.h"
#include "install/zip_entry_name.h"
#include "install/zip_records.h"
#include "install/zip_safety.h"
#include "platform/platform.h"
#include "state/file_basics.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

struct EntryInfo {
    std::string rawName;
    std::uint32_t attributes = 0;
    platform::FileTimes times{};
    bool supportedMethod = false;
    bool located = false;
    // What the written file holds, for the run's journal.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// The folders this extraction made or found, so that each is looked at once
// however many entries lie beneath it.
class Folders {
  public:
    Folders(RunJournal* journal, const std::string& root)
        : journal_(journal), rootReal_(platform::realPath(root)) {
        known_.insert(withoutSeparators(root));
    }

    // Makes the folder and every missing one above it; false when one cannot be
    // made, or one that is there leads out of the root (a link a player made):
    // an entry beneath it would land outside. A root whose own real path cannot
    // be had (longer than the system's limit) leaves the folders unjudged.
    bool make(const std::string& folder) {
        const std::string path = withoutSeparators(folder);
        std::vector<std::size_t> missing;
        for (std::size_t end = path.size(); known_.count(path.substr(0, end)) == 0;) {
            missing.push_back(end);
            end = path.find_last_of(platform::kSeparator, end - 1);
            if (end == std::string::npos || end == 0) {
                break;
            }
        }
        for (auto end = missing.rbegin(); end != missing.rend(); ++end) {
            const std::string prefix = path.substr(0, *end);
            if (platform::pathExists(prefix)) {
                if (!insideRoot(prefix)) {
                    return false;
                }
            } else if (!(journal_ != nullptr ? journal_->makeFolder(prefix)
                                             : platform::makeDirectory(prefix))) {
                return false;
            }
            known_.insert(prefix);
        }
        return true;
    }

  private:
    bool insideRoot(const std::string& folder) const {
        if (!rootReal_) {
            return true;
        }
        const auto real = platform::realPath(folder);
        return real && platform::isSameOrBeneath(*real, *rootReal_);
    }

    static std::string withoutSeparators(std::string path) {
        while (path.size() > 1 && path.back() == platform::kSeparator) {
            path.pop_back();
        }
        return path;
    }

    RunJournal* journal_;
    std::optional<std::string> rootReal_;
    std::unordered_set<std::string> known_;
};

// The DOS stamp is local time; the extended time-stamp field of the local
// header replaces the times it names.
platform::FileTimes timesOf(const EntryLocation& entry) {
    const std::uint16_t date = entry.record.dosDate;
    const std::uint16_t time = entry.record.dosTime;
    const std::int64_t stamp =
        platform::localTimeToUnix((date >> 9) + 1980, ((date >> 5) & 0xf) - 1, date & 0x1f,
                                  time >> 11, (time >> 5) & 0x3f, (time & 0x1f) * 2);
    platform::FileTimes times{stamp, stamp, stamp};
    const ExtendedTimes& extended = entry.times;
    times.lastWrite = extended.modified.value_or(times.lastWrite);
    times.lastAccess = extended.accessed.value_or(times.lastAccess);
    times.creation = extended.created.value_or(times.creation);
    return times;
}

EntryInfo entryInfo(const EntryLocation& location) {
    const ZipRecord& record = location.record;
    EntryInfo entry;
    entry.rawName = record.name;
    entry.attributes = entryAttributes(record);
    entry.times = timesOf(location);
    entry.supportedMethod = record.method == kStored || record.method == kDeflated;
    entry.located = location.located;
    entry.size = record.uncompressedSize;
    entry.crc = record.crc;
    return entry;
}

// Writes the entry's data to `path`, whole under a temporary name
// first: a damaged entry, or a run cut short, never leaves a partial file under
// a name that a later existence check, or the game's loader, would accept.
bool writeEntry(RunJournal* journal, EntryDataReader& data, std::size_t index,
                const std::string& path, const EntryInfo& entry) {
    if (!entry.supportedMethod || !entry.located) {
        return false;
    }
    // During a run the old file goes aside first, and the new one is written
    // whole under a temporary name; a read-only file of that name is never
    // written over, moved aside or not. Outside a run (the command line's
    // extract) the file is written in place, as fast as before.
    const bool journaled = journal != nullptr;
    if (journaled && !journal->clearForWrite(path)) {
        return false;
    }
    const std::string target = journaled ? path + kPartSuffix : path;
    // Read-only comes last, with the times: the file must be written first.
    std::FILE* out =
        platform::openForReplace(target, entry.attributes & ~std::uint32_t{platform::kReadOnly});
    if (out == nullptr) {
        return false;
    }
    // The data comes in blocks of 128 KiB already: a small file is one write, not
    // a buffer's worth and then its tail.
    std::setvbuf(out, nullptr, _IONBF, 0);
    bool ok = false;
    try {
        ok = data.copy(index, out);
    } catch (...) {
        // A half-written file left open could not be deleted on Windows, nor
        // its folder by the put-back that follows.
        std::fclose(out);
        platform::removeFile(target);
        throw;
    }
    if (std::fclose(out) != 0) {
        ok = false;
    }
    if (ok) {
        platform::setFileTimes(target, entry.times);
        platform::setFileAttributes(target, entry.attributes);
        ok = !journaled || platform::renameReplace(target, path);
    }
    if (!ok) {
        platform::setFileAttributes(target, 0);
        platform::removeFile(target);
        return false;
    }
    if (journal != nullptr) {
        journal->wrote(path, entry.size, entry.crc);
    }
    return true;
}

bool extractEntry(RunJournal* journal, EntryDataReader& data, std::size_t index,
                  const std::string& root, Folders& folders, const EntryInfo& entry,
                  const std::string& shownName) {
    const auto relative = relativeOutputPath(shownName);
    if (!relative) {
        return false;
    }
    const std::string path = root + *relative;
    if ((entry.attributes & kDirectoryAttribute) != 0) {
        return folders.make(path);
    }
    if (relative->empty()) {
        return false;
    }
    const auto cut = path.find_last_of(platform::kSeparator);
    if (cut != std::string::npos && cut + 1 > root.size() && !folders.make(path.substr(0, cut))) {
        return false;
    }
    return writeEntry(journal, data, index, path, entry);
}

// Every folder from beneath the root down to `folder`, outermost first.
void addFolderChain(const std::string& root, const std::string& folder,
                    std::vector<std::string>& folders, std::unordered_set<std::string>& seen) {
    for (std::size_t cut = folder.find(platform::kSeparator, root.size());;
         cut = folder.find(platform::kSeparator, cut + 1)) {
        const std::string prefix = folder.substr(0, cut);
        if (prefix.size() > root.size() && seen.insert(prefix).second) {
            folders.push_back(prefix);
        }
        if (cut == std::string::npos) {
            return;
        }
    }
}

// The run's journal learns every path the archive will write before the
// first is written: one batch, read from the central directory.
void planArchive(RunJournal& journal, const std::vector<EntryLocation>& entries,
                 const std::string& root) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::unordered_set<std::string> seen;
    for (const EntryLocation& location : entries) {
        const EntryInfo entry = entryInfo(location);
        const auto relative = relativeOutputPath(sanitizeEntryName(entry.rawName));
        if (!relative || relative->empty()) {
            continue;
        }
        std::string path = root + *relative;
        while (path.size() > root.size() && path.back() == platform::kSeparator) {
            path.pop_back();
        }
        if ((entry.attributes & kDirectoryAttribute) != 0) {
            addFolderChain(root, path, folders, seen);
            continue;
        }
        const auto cut = path.find_last_of(platform::kSeparator);
        if (cut != std::string::npos && cut >= root.size()) {
            addFolderChain(root, path.substr(0, cut), folders, seen);
        }
        files.push_back(path);
    }
    journal.planWrites(files, folders);
}

std::string withSeparator(std::string folder) {
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += platform::kSeparator;
    }
    return folder;
}

// The name comes from the archive, or is a path that holds a manifest name.
Error<ExtractFault> failed(ExtractFault fault, const std::string& name) {
    return {fault, escapeForDisplay(name)};
}

Result<void, ExtractFault> extractAll(const RunContext& run, const std::string& archive,
                                      const std::string& root, const ExtractLimits& limits,
                                      const std::optional<platform::FileIdentity>& verified) {
    ZipFile file(archive);
    if (verified && file.identity() != verified) {
        return failed(ExtractFault::NotVerified, archive);
    }
    const auto directory = findDirectory(file);
    std::vector<EntryLocation> entries;
    bool ok = directory.has_value();
    if (ok) {
        entries = locateEntries(file, *directory);
        ok = archiveFitsLimits(entries, root, limits);
    }
    if (!ok) {
        // Not a ZIP archive at all, or one beyond its limits: nothing is installed from it.
        return failed(ExtractFault::Unreadable, archive);
    }
    if (run.journal != nullptr) {
        planArchive(*run.journal, entries, root);
    }
    Folders folders(run.journal, root);
    EntryDataReader data(archive, entries, limits.wholeEntryBytes);
    if (verified && !data.reads(*verified)) {
        return failed(ExtractFault::NotVerified, archive);
    }
    for (std::uint64_t index = 0; index < directory->entries; ++index) {
        // Past the last record that could be read, the archive itself is damaged.
        if (index >= entries.size()) {
            return failed(ExtractFault::Unreadable, archive);
        }
        if (run.stop.requested()) {
            return failed(ExtractFault::Stopped, archive);
        }
        const EntryInfo entry = entryInfo(entries[index]);
        const std::string name = sanitizeEntryName(entry.rawName);
        if (!extractEntry(run.journal, data, static_cast<std::size_t>(index), root, folders, entry,
                          name)) {
            return failed(ExtractFault::Entry, name);
        }
    }
    return {};
}

}  // namespace

Result<void, ExtractFault> extractArchive(const RunContext& run, const std::string& archive,
                                          const std::string& target, const ExtractLimits& limits,
                                          const std::optional<platform::FileIdentity>& verified) {
    if (!platform::pathExists(archive)) {
        return failed(ExtractFault::Missing, archive);
    }
    // Every path written is the root joined with the entry's name; the
    // process's current folder stays where it is.
    const auto root = platform::absolutePath(target);
    const auto source = platform::absolutePath(archive);
    if (root && source && platform::isDirectory(*root)) {
        return extractAll(run, *source, withSeparator(*root), limits, verified);
    }
    return failed(ExtractFault::Unreadable, archive);
}

bool extractZip(const RunContext& run, const std::string& archive, const std::string& target,
                const ExtractLimits& limits,
                const std::optional<platform::FileIdentity>& verified) {
    const auto extracted = extractArchive(run, archive, target, limits, verified);
    if (extracted) {
        return true;
    }
    const std::string& shown = extracted.error().text;
    switch (extracted.error().kind) {
        case ExtractFault::Missing:
            run.dialogs.show("解压文件失败", shown + "文件不存在!\r\n可能被你的杀软拦截或删除");
            appendLog(run.state, "解压失败" + shown + ",文件不存在!");
            break;
        case ExtractFault::Unreadable:
        case ExtractFault::Entry:
            run.dialogs.show("解压文件失败", shown + "解压失败");
            appendLog(run.state, "解压" + shown + "失败");
            break;
        case ExtractFault::NotVerified:
            run.dialogs.show("解压文件失败", shown + "在校验之后被换过,没有解压\r\n请重新安装");
            appendLog(run.state, "解压" + shown + "失败:校验之后文件被换过");
            break;
        case ExtractFault::Stopped:
            break;
    }
    return false;
}

}  // namespace tervalis
