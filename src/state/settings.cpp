#include "state/settings.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "state/cache_files.h"
#include "state/file_basics.h"
#include "state/file_replace.h"
#include "state/folder_guard.h"
#include "state/settings_text.h"
#include "state/text_escape.h"

namespace tervalis {

struct SettingsStore::Impl {
    explicit Impl(std::uint64_t limit) : maxFileBytes(limit) {}

    CSimpleIniA ini;
    std::uint64_t maxFileBytes;
    // Why a save must leave the file alone (in English); empty while it may write.
    std::string refusal;
};

SettingsStore::SettingsStore(std::uint64_t maxFileBytes)
    : impl_(std::make_unique<Impl>(maxFileBytes)) {}
SettingsStore::~SettingsStore() = default;

namespace {

constexpr const char* kSection = "general";
constexpr const char* kDxModeKey = "dx11模式";
constexpr const char* kProfileKey = "d912pxy_配置";
constexpr const char* kFirstUseKey = "首次使用";

std::string settingsPath(const AppState& state) {
    return cacheFilePath(state, kSettingsFileName);
}

// Leading blanks, an optional sign, then digits up to the first non-digit.
// No digits, or a number outside 32 bits, gives nothing.
std::optional<std::int32_t> parseInteger(const char* text) {
    const char* cursor = text;
    while (*cursor == ' ' || (*cursor >= '\t' && *cursor <= '\r')) {
        ++cursor;
    }
    const char* digits = cursor;
    if (*digits == '+' || *digits == '-') {
        ++digits;
    }
    if (*digits < '0' || *digits > '9') {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(cursor, &end, 10);
    if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t readInteger(const CSimpleIniA& ini, const char* key, std::int32_t fallback) {
    const char* text = ini.GetValue(kSection, key, nullptr);
    if (text == nullptr) {
        return fallback;
    }
    return parseInteger(text).value_or(fallback);
}

// SimpleIni writes "\n" on Linux; the file is CRLF on every system.
std::string withCrlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Why a file that is there was not read whole: a log line and the reason.
struct LoadFault {
    std::string log;
    std::string reason;
};

// Loads what can be read into the store; a missing file leaves it empty.
std::optional<LoadFault> loadFile(CSimpleIniA& ini, const std::string& path,
                                  const std::string& gameDir, std::uint64_t maxBytes) {
    platform::PlainFileFault unread{};
    const std::optional<std::string> bytes =
        platform::readPlainFile(path, gameDir, maxBytes, unread);
    if (!bytes) {
        if (unread == platform::PlainFileFault::Missing) {
            return std::nullopt;
        }
        if (unread == platform::PlainFileFault::TooLarge) {
            return LoadFault{"设置存档过大",
                             path + " is larger than " + std::to_string(maxBytes) + " bytes"};
        }
        // A folder, a link or a pipe of that name is no file of ours either.
        return LoadFault{"设置存档无法读取", path + " cannot be read"};
    }
    const std::optional<std::string> text = settingsText(*bytes);
    if (!text) {
        return LoadFault{"设置存档编码有误", path + " is not whole UTF-16"};
    }
    ini.LoadData(text->data(), text->size());
    const std::optional<TextFault> fault = findTextFault(*text);
    if (!fault) {
        return std::nullopt;
    }
    const std::string line = std::to_string(fault->line);
    if (fault->kind == TextFault::Kind::NulByte) {
        return LoadFault{"设置存档第" + line + "行含有空字符",
                         "line " + line + " of " + path + " holds a NUL byte"};
    }
    return LoadFault{"设置存档第" + line + "行无法解析",
                     "line " + line + " of " + path + " cannot be parsed"};
}

// The cache folder's path when it, or a folder on its way, leads out of the
// game folder: the settings are then neither read there nor written.
std::optional<std::string> cacheLeadingOut(const AppState& state) {
    const auto link = outsideLinkOn(state, kCacheFolder);
    return link ? std::optional<std::string>(gamePath(state, *link)) : std::nullopt;
}

std::string leadsOutText(const std::string& link) {
    return link + " leads out of the game folder";
}

void readValues(AppState& state, const CSimpleIniA& ini) {
    state.dxMode = readInteger(ini, kDxModeKey, 0);
    state.d912pxyProfile = readInteger(ini, kProfileKey, 2);
    state.showOrderPuzzle = ini.GetBoolValue(kSection, kFirstUseKey, true);
    for (PluginEntry& row : state.plugins) {
        row.selected = ini.GetBoolValue(kSection, row.displayName.c_str(), row.selected);
    }
}

SettingsResult writeSettings(AppState& state, SettingsStore::Impl& store) {
    if (!store.refusal.empty()) {
        appendLog(state, "设置存档未完整读取,不覆盖原文件!");
        return {false, "settings not saved: " + store.refusal};
    }
    if (const auto link = cacheLeadingOut(state)) {
        appendLog(state, escapeForDisplay(*link) + "指向游戏目录以外的位置,不保存设置存档!");
        return {false, "settings not saved: " + leadsOutText(*link)};
    }
    CSimpleIniA& ini = store.ini;
    ini.SetUnicode(true);
    ini.SetValue(kSection, kDxModeKey, std::to_string(state.dxMode.load()).c_str());
    ini.SetValue(kSection, kProfileKey, std::to_string(state.d912pxyProfile.load()).c_str());
    ini.SetBoolValue(kSection, kFirstUseKey, state.showOrderPuzzle);
    for (PluginEntry& row : state.plugins) {
        ini.SetBoolValue(kSection, row.displayName.c_str(), row.selected);
    }
    const std::string path = settingsPath(state);
    std::string text;
    if (ini.Save(text, true) < 0) {
        appendLog(state, "设置存档无法写入,保存失败!");
        return {false, "settings not saved: " + path + " cannot be written"};
    }
    text = withCrlf(text);
    // A file the next load would refuse would keep every later run from saving;
    // the old one stays, with everything the player and other programs put in it.
    if (text.size() > store.maxFileBytes) {
        appendLog(state, "设置存档保存后将超过" + std::to_string(store.maxFileBytes) +
                             "字节,不覆盖原文件!");
        return {false, "settings not saved: " + path + " would be larger than " +
                           std::to_string(store.maxFileBytes) + " bytes"};
    }
    if (!replaceFile(path, cacheFilePath(state, kSettingsTemporaryFileName), text)) {
        appendLog(state, "设置存档无法写入,保存失败!");
        return {false, "settings not saved: " + path + " cannot be written"};
    }
    return {};
}

}  // namespace

SettingsResult loadSettings(AppState& state, SettingsStore& store) {
    appendLog(state, "开始读取设置存档");
    SettingsStore::Impl& impl = store.impl();
    CSimpleIniA& ini = impl.ini;
    ini.SetUnicode(true);
    SettingsResult result;
    if (const auto link = cacheLeadingOut(state)) {
        // The choices stay in memory: the program goes on without the file.
        appendLog(state, escapeForDisplay(*link) + "指向游戏目录以外的位置,选项将不会读取和保存!");
        result = {false, "settings not read: " + leadsOutText(*link)};
    } else {
        createDirectories(gamePath(state, kCacheFolder));
        if (const auto fault =
                loadFile(ini, settingsPath(state), state.gameDir, impl.maxFileBytes)) {
            appendLog(state, fault->log + ",选项将不会保存!");
            impl.refusal = fault->reason;
            result = {false, "settings will not be saved: " + fault->reason};
        }
    }
    readValues(state, ini);
    appendLog(state, "已成功读取/设定选项存档");
    return result;
}

SettingsResult saveSettings(AppState& state, SettingsStore& store) {
    appendLog(state, "开始保存设置存档");
    SettingsResult result = writeSettings(state, store.impl());
    appendLog(state, "保存设置存档");
    return result;
}

SettingsResult peekSettings(AppState& state) {
    SettingsStore store;
    CSimpleIniA& ini = store.impl().ini;
    ini.SetUnicode(true);
    SettingsResult result;
    if (const auto fault =
            loadFile(ini, settingsPath(state), state.gameDir, store.impl().maxFileBytes)) {
        result = {false, fault->reason};
    }
    readValues(state, ini);
    return result;
}

}  // namespace tervalis
