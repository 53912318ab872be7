#include "state/run_journal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_set>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_basics.h"

namespace tervalis {

namespace {

// Names in the journal keep tabs and line ends out of its lines.
std::string encode(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string journalPath(const AppState& state) {
    return cacheFilePath(state, kJournalFileName);
}

std::string storeFolder(const AppState& state) {
    return cacheFilePath(state, kStoreFolderName);
}

struct Record {
    char kind;
    std::string path;    // relative to the game folder
    std::string second;  // the store id of a move, the new name of a rename
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The records of the journal and whether it was closed; nothing when a line
// is not one this program writes.
std::optional<std::pair<std::vector<Record>, bool>> readJournal(const AppState& state) {
    const auto text = platform::readWholeFile(journalPath(state), std::uint64_t{1} << 30);
    if (!text) {
        return std::nullopt;
    }
    std::vector<Record> records;
    bool closed = false;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto fields = split(line);
        if (fields[0] == "B") {
            continue;
        }
        if (fields[0] == "E") {
            closed = true;
            continue;
        }
        if (fields[0].size() != 1) {
            return std::nullopt;
        }
        const char kind = fields[0][0];
        const std::size_t expected = kind == 'M' || kind == 'N' ? 3 : 2;
        if (std::string("CMNR").find(kind) == std::string::npos || fields.size() != expected) {
            return std::nullopt;
        }
        records.push_back({kind, decode(fields[1]), expected == 3 ? decode(fields[2]) : ""});
    }
    return std::make_pair(std::move(records), closed);
}

// A journal path must stay beneath the game folder: relative, no "..", and no
// link on the way (a link may only be the path itself, moved as a link).
bool staysInside(const AppState& state, const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\' ||
        (relative.size() > 1 && relative[1] == ':')) {
        return false;
    }
    std::string walked = state.gameDir;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = relative.find_first_of("/\\", start);
        const std::string part =
            relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        walked += platform::kSeparator + part;
        if (platform::isLink(walked)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whatever stands at the path: a file or a link goes, a folder with everything in it.
void removeWhatever(const std::string& path) {
    if (platform::isDirectory(path) && !platform::isLink(path)) {
        const auto entries = platform::listDirectory(path);
        for (const platform::DirEntry& entry :
             entries.value_or(std::vector<platform::DirEntry>{})) {
            removeWhatever(path + platform::kSeparator + entry.name);
        }
        platform::removeDirectory(path);
    } else if (platform::isLink(path)) {
        platform::removeLink(path);
    } else {
        platform::removeFile(path);
    }
}

bool exists(const std::string& path) {
    return platform::pathExists(path) || platform::isLink(path);
}

}  // namespace

std::unique_ptr<RunJournal> RunJournal::start(AppState& state, const std::string& kind,
                                              const Options& options) {
    const std::string store = storeFolder(state);
    removeWhatever(store);
    if (!platform::makeDirectory(store)) {
        return nullptr;
    }
    std::FILE* file = platform::openForReplace(journalPath(state));
    if (file == nullptr) {
        return nullptr;
    }
    std::unique_ptr<RunJournal> journal(new RunJournal(state, file, options));
    journal->write({"B\t" + kind});
    return journal;
}

RunJournal::RunJournal(AppState& state, std::FILE* file, const Options& options)
    : state_(state), file_(file), options_(options) {}

RunJournal::~RunJournal() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RunJournal::write(const std::vector<std::string>& records) {
    if (file_ == nullptr) {
        return;
    }
    for (const std::string& record : records) {
        std::fputs(record.c_str(), file_);
        std::fputc('\n', file_);
    }
    platform::flushToDisk(file_);
}

void RunJournal::changed() {
    ++changes_;
    if (options_.crashAfterChanges != 0 && changes_ >= options_.crashAfterChanges) {
        std::_Exit(99);
    }
    if (options_.stop.requested()) {
        throw RunStopped{};
    }
}

std::string RunJournal::relative(const std::string& path) const {
    const std::string base = state_.gameDir + platform::kSeparator;
    return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

std::string RunJournal::storePath(std::uint64_t id) const {
    return storeFolder(state_) + platform::kSeparator + std::to_string(id);
}

bool RunJournal::moveAside(const std::string& path) {
    const std::string relativePath = relative(path);
    std::uint64_t id = 0;
    const auto plan = planned_.find(relativePath);
    if (plan != planned_.end()) {
        id = plan->second;
        planned_.erase(plan);
    } else {
        id = nextId_++;
        write({"M\t" + encode(relativePath) + "\t" + std::to_string(id)});
    }
    if (!platform::renameNoReplace(path, storePath(id))) {
        return false;
    }
    own_[relativePath] = true;
    changed();
    return true;
}

bool RunJournal::removeFile(const std::string& path) {
    if (!exists(path)) {
        return true;
    }
    if (own_.count(relative(path)) != 0) {
        const bool removed =
            platform::isLink(path) ? platform::removeLink(path) : platform::removeFile(path);
        if (removed) {
            changed();
        }
        return removed;
    }
    if (platform::refusesDeletion(path) ||
        (platform::isDirectory(path) && !platform::isLink(path))) {
        return false;
    }
    return moveAside(path);
}

bool RunJournal::removeTree(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    if (platform::isLink(folder)) {
        return removeFile(folder);
    }
    if (!platform::listDirectory(folder)) {
        return false;
    }
    // Files in listing order, each folder after what is beneath it.
    std::vector<std::pair<std::string, bool>> order;  // path, is a folder
    std::function<bool(const std::string&)> walk = [&](const std::string& path) {
        bool emptied = true;
        for (const platform::DirEntry& entry :
             platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
            const std::string child = path + platform::kSeparator + entry.name;
            if (entry.kind == platform::EntryKind::Directory) {
                emptied = walk(child) && emptied;
            } else if (own_.count(relative(child)) == 0 && platform::refusesDeletion(child)) {
                emptied = false;
            } else {
                order.emplace_back(child, false);
            }
        }
        if (emptied) {
            order.emplace_back(path, true);
        }
        return emptied;
    };
    walk(folder);
    std::vector<std::string> records;
    std::vector<std::uint64_t> ids;
    for (const auto& [path, isFolder] : order) {
        const std::string relativePath = relative(path);
        if (own_.count(relativePath) != 0) {
            ids.push_back(0);
        } else if (isFolder) {
            records.push_back("R\t" + encode(relativePath));
            ids.push_back(0);
        } else {
            ids.push_back(nextId_++);
            records.push_back("M\t" + encode(relativePath) + "\t" + std::to_string(ids.back()));
        }
    }
    write(records);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [path, isFolder] = order[i];
        bool done = false;
        if (isFolder) {
            done = platform::removeDirectory(path);
        } else if (ids[i] == 0) {
            done = platform::isLink(path) ? platform::removeLink(path) : platform::removeFile(path);
        } else if (platform::renameNoReplace(path, storePath(ids[i]))) {
            own_[relative(path)] = true;
            done = true;
        }
        if (done) {
            changed();
        }
    }
    return true;
}

void RunJournal::willCreate(const std::vector<std::string>& paths) {
    std::vector<std::string> records;
    for (const std::string& path : paths) {
        const std::string relativePath = relative(path);
        if (!exists(path) && own_.count(relativePath) == 0) {
            records.push_back("C\t" + encode(relativePath));
            own_[relativePath] = true;
        }
    }
    if (!records.empty()) {
        write(records);
    }
}

void RunJournal::planWrites(const std::vector<std::string>& files,
                            const std::vector<std::string>& folders) {
    std::vector<std::string> records;
    const auto announce = [&](const std::string& path, bool file) {
        const std::string relativePath = relative(path);
        if (own_.count(relativePath) != 0 || planned_.count(relativePath) != 0) {
            return;
        }
        if (!exists(path)) {
            records.push_back("C\t" + encode(relativePath));
            own_[relativePath] = true;
        } else if (file && !platform::isDirectory(path) && !platform::refusesWriting(path)) {
            planned_[relativePath] = nextId_;
            records.push_back("M\t" + encode(relativePath) + "\t" + std::to_string(nextId_++));
        }
    };
    for (const std::string& folder : folders) {
        announce(folder, false);
    }
    for (const std::string& file : files) {
        announce(file, true);
    }
    if (!records.empty()) {
        write(records);
    }
}

bool RunJournal::makeFolder(const std::string& path) {
    if (platform::pathExists(path)) {
        return true;
    }
    willCreate({path});
    if (!platform::makeDirectory(path)) {
        return false;
    }
    changed();
    return true;
}

bool RunJournal::clearForWrite(const std::string& path) {
    if (!exists(path)) {
        willCreate({path});
        return true;
    }
    if (own_.count(relative(path)) != 0) {
        return removeFile(path);
    }
    if (platform::refusesWriting(path) || platform::isDirectory(path)) {
        return false;
    }
    return moveAside(path);
}

bool RunJournal::rename(const std::string& from, const std::string& to) {
    if (!platform::pathExists(from) || exists(to)) {
        return false;
    }
    write({"N\t" + encode(relative(from)) + "\t" + encode(relative(to))});
    if (!platform::renameNoReplace(from, to)) {
        return false;
    }
    const auto own = own_.find(relative(from));
    if (own != own_.end()) {
        own_.erase(own);
        own_[relative(to)] = true;
    }
    changed();
    return true;
}

void RunJournal::close() {
    if (!closed_ && file_ != nullptr) {
        write({"E"});
        closed_ = true;
    }
}

void RunJournal::rollBack() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    rollBackJournal(state_, false);
    closed_ = true;
}

JournalKind journalKind(const AppState& state) {
    return journalKindIn(state.gameDir);
}

// Asked every frame by the window: only the journal's last record is read.
JournalKind journalKindIn(const std::string& gameDir) {
    const std::string path =
        gameDir + platform::nativePath(std::string(kCacheFolder) + "\\" + kJournalFileName);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return platform::pathExists(path) ? JournalKind::Open : JournalKind::None;
    }
    char tail[2] = {};
    const bool closed = std::fseek(file, -2, SEEK_END) == 0 &&
                        std::fread(tail, 1, sizeof tail, file) == sizeof tail && tail[0] == 'E' &&
                        tail[1] == '\n';
    std::fclose(file);
    return closed ? JournalKind::Closed : JournalKind::Open;
}

RollbackReport rollBackJournal(AppState& state, bool dryRun) {
    RollbackReport report;
    const auto journal = readJournal(state);
    if (!journal) {
        report.refused = true;
        report.refusal = journalPath(state);
        return report;
    }
    const std::vector<Record>& records = journal->first;
    for (const Record& record : records) {
        const bool secondOk = record.kind == 'M'   ? isDigits(record.second)
                              : record.kind == 'N' ? staysInside(state, record.second)
                                                   : true;
        if (!staysInside(state, record.path) || !secondOk) {
            report.refused = true;
            report.refusal =
                record.kind == 'N' && staysInside(state, record.path) ? record.second : record.path;
            return report;
        }
    }
    const auto full = [&state](const std::string& relative) {
        return state.gameDir + platform::kSeparator + relative;
    };
    std::unordered_set<std::string> named;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        const std::string path = full(record->path);
        named.insert(record->path);
        if (!dryRun) {
            platform::removeFile(path + kPartSuffix);
        }
        switch (record->kind) {
            case 'C':
                if (exists(path)) {
                    report.removed.push_back(record->path);
                    if (!dryRun) {
                        if (platform::isDirectory(path) && !platform::isLink(path)) {
                            platform::removeDirectory(path);
                        } else if (platform::isLink(path)) {
                            platform::removeLink(path);
                        } else {
                            platform::removeFile(path);
                        }
                    }
                }
                break;
            case 'M': {
                const std::string stored =
                    storeFolder(state) + platform::kSeparator + record->second;
                if (!exists(stored)) {
                    break;
                }
                report.restored.push_back(record->path);
                if (!dryRun) {
                    if (exists(path)) {
                        removeWhatever(path);
                    }
                    const auto cut = path.find_last_of(platform::kSeparator);
                    createDirectories(path.substr(0, cut));
                    platform::renameNoReplace(stored, path);
                }
                break;
            }
            case 'N': {
                const std::string to = full(record->second);
                named.insert(record->second);
                if (exists(to) && !exists(path)) {
                    report.restored.push_back(record->path);
                    if (!dryRun) {
                        platform::renameNoReplace(to, path);
                    }
                }
                break;
            }
            case 'R':
                if (!platform::pathExists(path)) {
                    report.restored.push_back(record->path);
                    if (!dryRun) {
                        createDirectories(path);
                    }
                }
                break;
        }
    }
    // Beside the paths the run touched, what the game or the player has put
    // since (a log, a preset) stays: named apart, one entry per folder.
    std::unordered_set<std::string> ancestors;
    for (const std::string& path : named) {
        for (auto cut = path.find_last_of("/\\"); cut != std::string::npos && cut > 0;
             cut = path.find_last_of("/\\", cut - 1)) {
            ancestors.insert(path.substr(0, cut));
        }
    }
    std::set<std::string> folders;
    for (const std::string& path : named) {
        const auto cut = path.find_last_of("/\\");
        folders.insert(cut == std::string::npos ? std::string() : path.substr(0, cut));
    }
    for (const std::string& folder : folders) {
        const std::string path = folder.empty() ? state.gameDir : full(folder);
        for (const platform::DirEntry& entry :
             platform::listDirectory(path).value_or(std::vector<platform::DirEntry>{})) {
            const std::string child =
                folder.empty() ? entry.name : folder + platform::kSeparator + entry.name;
            if (named.count(child) == 0 && ancestors.count(child) == 0 &&
                !(folder.empty() && entry.name == kCacheFolder + 1)) {
                report.untouched.push_back(child);
            }
        }
    }
    if (!dryRun) {
        removeWhatever(storeFolder(state));
        platform::removeFile(journalPath(state));
    }
    return report;
}

}  // namespace tervalis
