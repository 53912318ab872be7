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

namespace tervalis {

struct SettingsStore::Impl {
    CSimpleIniA ini;
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}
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

bool writeWholeFile(const std::string& path, const std::string& data) {
    std::FILE* file = platform::openForReplace(path);
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const bool flushed = std::fflush(file) == 0;
    return std::fclose(file) == 0 && written && flushed;
}

}  // namespace

void loadSettings(AppState& state, SettingsStore& store) {
    appendLog(state, "开始读取设置存档");
    createDirectories(gamePath(state, kCacheFolder));
    CSimpleIniA& ini = store.impl().ini;
    ini.SetUnicode(true);
    if (std::FILE* file = std::fopen(settingsPath(state).c_str(), "rb")) {
        ini.LoadFile(file);
        std::fclose(file);
    }
    state.dxMode = readInteger(ini, kDxModeKey, 0);
    state.d912pxyProfile = readInteger(ini, kProfileKey, 2);
    state.showOrderPuzzle = ini.GetBoolValue(kSection, kFirstUseKey, true);
    for (PluginEntry& row : state.plugins) {
        row.selected = ini.GetBoolValue(kSection, row.displayName.c_str(), row.selected);
    }
    appendLog(state, "已成功读取/设定选项存档");
}

void saveSettings(AppState& state, SettingsStore& store) {
    appendLog(state, "开始保存设置存档");
    CSimpleIniA& ini = store.impl().ini;
    ini.SetUnicode(true);
    ini.SetValue(kSection, kDxModeKey, std::to_string(state.dxMode.load()).c_str());
    ini.SetValue(kSection, kProfileKey, std::to_string(state.d912pxyProfile.load()).c_str());
    ini.SetBoolValue(kSection, kFirstUseKey, state.showOrderPuzzle);
    for (PluginEntry& row : state.plugins) {
        ini.SetBoolValue(kSection, row.displayName.c_str(), row.selected);
    }
    std::string text;
    if (ini.Save(text, true) >= 0) {
        // A crash or a full disk while writing leaves the old file intact: the new
        // one only takes its name once it is complete.
        const std::string path = settingsPath(state);
        const std::string temporary = cacheFilePath(state, kSettingsTemporaryFileName);
        if (writeWholeFile(temporary, withCrlf(text))) {
            if (!platform::renameReplace(temporary, path)) {
                platform::removeFile(temporary);
            }
        } else {
            platform::removeFile(temporary);
        }
    }
    appendLog(state, "保存设置存档");
}

}  // namespace tervalis
