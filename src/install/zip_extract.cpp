#include "install/zip_extract.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <vector>

#include "install/zip_entry_data.h"
#include "install/zip_entry_index.h"
#include "install/zip_entry_name.h"
#include "install/zip_read_cache.h"
#include "install/zip_safety.h"
#include "platform/platform.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

constexpr std::uint32_t kDirectoryAttribute = 0x10;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455;

struct EntryInfo {
    unz_file_info64 info{};
    std::string rawName;
    std::uint32_t attributes = 0;
    platform::FileTimes times{};
    bool supportedMethod = false;
};

// The folders this extraction made or found, so that each is looked at once
// however many entries lie beneath it.
class Folders {
  public:
    Folders(AppState& state, const std::string& root)
        : state_(state), rootReal_(platform::realPath(root)) {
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
            } else if (!(state_.journal != nullptr ? state_.journal->makeFolder(prefix)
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

    AppState& state_;
    std::optional<std::string> rootReal_;
    std::unordered_set<std::string> known_;
};

std::uint32_t attributesOf(const unz_file_info64& info) {
    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xff;
    const auto external = static_cast<std::uint32_t>(info.external_fa);
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        return external & (platform::kReadOnly | platform::kHidden | platform::kSystem |
                           kDirectoryAttribute | platform::kArchive);
    }
    std::uint32_t attributes = platform::kArchive;
    if ((external & 0x800000u) == 0) {
        attributes |= platform::kReadOnly;
    }
    if ((external & 0x40000000u) != 0) {
        attributes |= kDirectoryAttribute;
    }
    return attributes;
}

std::uint32_t readLittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The extended time-stamp field of the local header replaces the DOS times it names.
void applyExtendedTimestamp(const std::vector<unsigned char>& extra, platform::FileTimes& times) {
    std::size_t offset = 0;
    while (offset + 4 <= extra.size()) {
        const auto tag = static_cast<std::uint16_t>(readLittleEndian(&extra[offset], 2));
        const std::size_t size = readLittleEndian(&extra[offset + 2], 2);
        const std::size_t data = offset + 4;
        if (data + size > extra.size()) {
            return;
        }
        if (tag == kExtendedTimestampTag && size >= 1) {
            const unsigned flags = extra[data];
            std::size_t cursor = data + 1;
            std::int64_t* targets[3] = {&times.lastWrite, &times.lastAccess, &times.creation};
            for (int bit = 0; bit < 3; ++bit) {
                if ((flags & (1u << bit)) == 0) {
                    continue;
                }
                if (cursor + 4 > data + size) {
                    break;
                }
                *targets[bit] = static_cast<std::int32_t>(readLittleEndian(&extra[cursor], 4));
                cursor += 4;
            }
        }
        offset = data + size;
    }
}

std::optional<EntryInfo> readEntryInfo(unzFile zip) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return std::nullopt;
    }
    std::vector<char> name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
        return std::nullopt;
    }
    EntryInfo entry;
    entry.info = info;
    entry.rawName.assign(name.data(), info.size_filename);
    entry.attributes = attributesOf(info);
    const tm_unz& dos = info.tmu_date;
    const std::int64_t stamp = platform::localTimeToUnix(
        static_cast<int>(dos.tm_year), static_cast<int>(dos.tm_mon), static_cast<int>(dos.tm_mday),
        static_cast<int>(dos.tm_hour), static_cast<int>(dos.tm_min), static_cast<int>(dos.tm_sec));
    entry.times = {stamp, stamp, stamp};
    entry.supportedMethod = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
    if (!entry.rawName.empty() && (entry.rawName.back() == '/' || entry.rawName.back() == '\\')) {
        entry.attributes |= kDirectoryAttribute;
    }
    return entry;
}

// Writes the current entry's data to `path`, whole under a temporary name
// first: a damaged entry, or a run cut short, never leaves a partial file under
// a name that a later existence check, or the game's loader, would accept.
bool writeEntry(AppState& state, unzFile zip, EntryDataReader& data, std::size_t index,
                const std::string& path, EntryInfo& entry) {
    // Opened raw, the entry gives its local header's extra field.
    if (!entry.supportedMethod || unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
        return false;
    }
    const int extraSize = unzGetLocalExtrafield(zip, nullptr, 0);
    if (extraSize > 0) {
        std::vector<unsigned char> extra(static_cast<std::size_t>(extraSize));
        if (unzGetLocalExtrafield(zip, extra.data(), static_cast<unsigned>(extra.size())) ==
            extraSize) {
            applyExtendedTimestamp(extra, entry.times);
        }
    }
    unzCloseCurrentFile(zip);
    // During a run the old file goes aside first, and the new one is written
    // whole under a temporary name; a read-only file of that name is never
    // written over, moved aside or not. Outside a run (the command line's
    // extract) the file is written in place, as fast as before.
    const bool journaled = state.journal != nullptr;
    if (journaled && !state.journal->clearForWrite(path)) {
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
    bool ok = data.copy(index, out);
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
    if (state.journal != nullptr) {
        state.journal->wrote(path, entry.info.uncompressed_size,
                             static_cast<std::uint32_t>(entry.info.crc));
    }
    return true;
}

bool extractEntry(AppState& state, unzFile zip, EntryDataReader& data, std::size_t index,
                  const std::string& root, Folders& folders, EntryInfo& entry,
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
    return writeEntry(state, zip, data, index, path, entry);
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
void planArchive(AppState& state, unzFile zip, ZPOS64_T entries, const std::string& root) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::unordered_set<std::string> seen;
    for (ZPOS64_T index = 0; index < entries; ++index) {
        const int moved = index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        const auto entry = moved == UNZ_OK ? readEntryInfo(zip) : std::nullopt;
        if (!entry) {
            break;
        }
        const auto relative = relativeOutputPath(sanitizeEntryName(entry->rawName));
        if (!relative || relative->empty()) {
            continue;
        }
        std::string path = root + *relative;
        while (path.size() > root.size() && path.back() == platform::kSeparator) {
            path.pop_back();
        }
        if ((entry->attributes & kDirectoryAttribute) != 0) {
            addFolderChain(root, path, folders, seen);
            continue;
        }
        const auto cut = path.find_last_of(platform::kSeparator);
        if (cut != std::string::npos && cut >= root.size()) {
            addFolderChain(root, path.substr(0, cut), folders, seen);
        }
        files.push_back(path);
    }
    state.journal->planWrites(files, folders);
}

// minizip refuses an archive without entries; such an archive is only its
// end-of-central-directory record, and extracting it succeeds with nothing to do.
bool isEmptyArchive(const std::string& archive) {
    std::FILE* file = std::fopen(archive.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char record[22] = {};
    const bool complete = std::fread(record, 1, sizeof record, file) == sizeof record;
    std::fclose(file);
    return complete && readLittleEndian(record, 4) == 0x06054b50u &&
           readLittleEndian(record + 8, 2) == 0 && readLittleEndian(record + 10, 2) == 0;
}

std::string withSeparator(std::string folder) {
    if (folder.back() != '/' && folder.back() != '\\') {
        folder += platform::kSeparator;
    }
    return folder;
}

// The name comes from the archive, or is a path that holds a manifest name.
void reportFailedEntry(AppState& state, const std::string& name) {
    const std::string shown = escapeForDisplay(name);
    showMessage("解压文件失败", shown + "解压失败");
    appendLog(state, "解压" + shown + "失败");
}

bool extractAll(AppState& state, const std::string& archive, const std::string& root,
                const ExtractLimits& limits) {
    zlib_filefunc64_def reading = cachedArchiveReading();
    unzFile zip = unzOpen2_64(archive.c_str(), &reading);
    if (zip == nullptr) {
        if (isEmptyArchive(archive)) {
            return true;
        }
        // Not a ZIP archive at all: nothing can be installed from it.
        reportFailedEntry(state, archive);
        return false;
    }
    unz_global_info64 global{};
    std::vector<EntryLocation> entries;
    bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
    if (ok) {
        entries = locateEntries(zip);
        ok = archiveFitsLimits(entries, root, limits);
    }
    if (!ok) {
        reportFailedEntry(state, archive);
        unzClose(zip);
        return false;
    }
    if (state.journal != nullptr) {
        planArchive(state, zip, global.number_entry, root);
    }
    Folders folders(state, root);
    EntryDataReader data(archive, entries, limits.wholeEntryBytes);
    for (ZPOS64_T index = 0; ok && index < global.number_entry; ++index) {
        const int moved = index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        auto entry = moved == UNZ_OK ? readEntryInfo(zip) : std::nullopt;
        if (!entry) {
            reportFailedEntry(state, archive);
            ok = false;
            break;
        }
        const std::string name = sanitizeEntryName(entry->rawName);
        if (!extractEntry(state, zip, data, static_cast<std::size_t>(index), root, folders, *entry,
                          name)) {
            reportFailedEntry(state, name);
            ok = false;
        }
    }
    unzClose(zip);
    return ok;
}

}  // namespace

bool extractZip(AppState& state, const std::string& archive, const std::string& target,
                const ExtractLimits& limits) {
    if (!platform::pathExists(archive)) {
        const std::string shown = escapeForDisplay(archive);
        showMessage("解压文件失败", shown + "文件不存在!\r\n可能被你的杀软拦截或删除");
        appendLog(state, "解压失败" + shown + ",文件不存在!");
        platform::setCurrentDirectory(state.gameDir);
        return false;
    }
    // The root is the target itself, made absolute before it becomes current: the
    // name of the current folder may not be readable (too long, or deleted).
    const auto root = platform::absolutePath(target);
    const auto source = platform::absolutePath(archive);
    bool ok = false;
    if (root && source && platform::setCurrentDirectory(target)) {
        ok = extractAll(state, *source, withSeparator(*root), limits);
    } else {
        reportFailedEntry(state, archive);
    }
    platform::setCurrentDirectory(state.gameDir);
    return ok;
}

}  // namespace tervalis
