/*
 * Parses a manifest's JSON text and spreads its values over the program state and a release. The
 * text is read whole before anything is stored, so one bad member leaves the dates and rows as
 * they were. File entries are then matched to plugins by id, and a plugin's position in
 * state.plugins is also the index of its row in release.rows. The overload without a Release works
 * on a copy, so readers of the state's release see either the old rows or the finished new ones.
 */
#include "remote/manifest.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "remote/json_fields.h"
#include "state/cache_files.h"
#include "state/device_names.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Touches only A to F, so "AB12" becomes "ab12"; the length and any other characters are left for
// whoever compares the digest.
std::string lowerCaseHex(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// A missing or mistyped member throws json_fields::Invalid, which readDocument turns into an empty
// result. One bad entry in "files" therefore rejects the whole manifest.
quicktype2::GiteEboyd readManifest(const nlohmann::json& json) {
    using namespace json_fields;
    quicktype2::GiteEboyd manifest;
    manifest.yer = int32(json, "yer");
    manifest.mos = int32(json, "mos");
    manifest.days = int32(json, "days");
    manifest.fileday = text(json, "fileday");
    manifest.dxmd5 = text(json, "dxmd5");
    for (const nlohmann::json& entry : array(json, "files")) {
        quicktype2::File file;
        file.id = int32(entry, "id");
        file.name = text(entry, "name");
        file.md5 = text(entry, "md5");
        file.size = int32(entry, "size");
        file.sha256 = optionalText(entry, "sha256");
        manifest.files.push_back(std::move(file));
    }
    return manifest;
}

}  // namespace

// "." and ".." hold no separator and need their own test. The colon rules out drive prefixes such
// as "C:x" and NTFS stream names such as "a.dll:b".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos && !hasControlCharacter(name) &&
           !isWindowsDeviceName(name);
}

bool dateGateOn(const platform::LocalDate& today, std::int32_t yer, std::int32_t mos,
                std::int32_t days) {
    if (today.year > yer) {
        return false;
    }
    if (today.month == mos && today.day >= days) {
        return false;
    }
    return today.month <= mos;
}

bool applyManifest(AppState& state, Release& release, std::string text) {
    appendLog(state, "开始解析获取的插件信息数据");
    const auto manifest = json_fields::readDocument(text, readManifest);
    if (!manifest) {
        state.fetchStatus = FetchStatus::BadManifest;
        appendLog(state, "解析插件信息数据方法失败!");
        return false;
    }
    release.latestFileDate = manifest->fileday;
    state.gateYear = manifest->yer;
    state.gateMonth = manifest->mos;
    state.gateDay = manifest->days;
    release.d912pxyMd5 = manifest->dxmd5;
    state.dateGateActive =
        dateGateOn(platform::today(), manifest->yer, manifest->mos, manifest->days);
    for (const quicktype2::File& file : manifest->files) {
        // There is no break after a match: each row with this id is filled, and a later entry with
        // the same id overwrites an earlier one. Entries whose id fits no row are ignored.
        for (std::size_t position = 0; position < state.plugins.size(); ++position) {
            const PluginEntry& row = state.plugins[position];
            if (static_cast<std::int64_t>(row.id) != file.id) {
                continue;
            }
            // A refused name leaves the row's earlier name, digests and size together, and the
            // other entries still apply. The name is escaped for the log because it may hold
            // control characters.
            if (!isPlainFileName(file.name) || isReservedCacheName(file.name)) {
                appendLog(state,
                          row.displayName + "的文件名无效,已忽略:" + escapeForDisplay(file.name));
                continue;
            }
            ReleaseRow& named = release.rows[position];
            named.remoteFileName = file.name;
            named.expectedMd5 = file.md5;
            named.expectedSize = file.size;
            // Hexadecimal digits in either case name the same digest (a
            // publisher's tool may print them in upper case).
            named.expectedSha256 = lowerCaseHex(file.sha256.value_or(""));
        }
    }
    appendLog(state, "解析插件信息数据方法完成!");
    return true;
}

bool applyManifest(AppState& state, std::string text) {
    Release release = *state.release();
    if (!applyManifest(state, release, std::move(text))) {
        return false;
    }
    state.publish(std::move(release));
    return true;
}

}  // namespace tervalis
