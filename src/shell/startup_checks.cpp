#include "shell/startup_checks.h"

#include <array>
#include <utility>

#include "platform/platform.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// The decimal number at the start of the two characters from `start`;
// leading blanks skipped, 0 when there is none.
std::int32_t versionPiece(const std::string& text, std::size_t start) {
    // substr throws when start lies past the end, so a text too short to hold the piece gives 0
    // here.
    if (start >= text.size()) {
        return 0;
    }
    // Two characters at most, so the value stays within 0 to 99. For "14.27.29016" start 0 gives
    // 14 and start 3 gives 27; for "9.0" start 0 takes "9." and stops at the dot, giving 9.
    const std::string piece = text.substr(start, 2);
    std::size_t cursor = 0;
    while (cursor < piece.size() && (piece[cursor] == ' ' || piece[cursor] == '\t')) {
        ++cursor;
    }
    std::int32_t value = 0;
    for (; cursor < piece.size() && piece[cursor] >= '0' && piece[cursor] <= '9'; ++cursor) {
        value = value * 10 + (piece[cursor] - '0');
    }
    return value;
}

// Both runtime checks go through these in order, and one DLL that qualifies is enough.
constexpr std::array<const char*, 6> kRuntimeDlls = {
    "C:\\Windows\\System32\\vcomp140.dll",     "C:\\Windows\\System32\\vcamp140.dll",
    "C:\\Windows\\System32\\vcruntime140.dll", "C:\\Windows\\SysWOW64\\vcomp140.dll",
    "C:\\Windows\\SysWOW64\\vcamp140.dll",     "C:\\Windows\\SysWOW64\\vcruntime140.dll",
};

// Major and minor are compared each on its own: 15.0 does not qualify.
bool suitableRuntime(const std::string& version) {
    return versionPiece(version, 0) >= 14 && versionPiece(version, 3) >= 27;
}

// The box of a refusal; the program then ends with this code.
int refusal(const char* caption, const char* text) {
    showMessage(caption, text);
    return kStartupRefused;
}

}  // namespace

bool processRunning(const std::vector<std::string>& names) {
    return platform::processRunning(names);
}

std::optional<int> runStartupChecks(AppState& state, const std::string& folder,
                                    const ProcessQuery& running) {
    if (running({"360Safe.exe", "360sd.exe", "360tray.exe"})) {
        return refusal(
            "您正在运行垃圾软件!",
            "检测到您正在运行垃圾软件360\r\n请关闭或者卸载这个垃圾软件\r\n本程序将会关闭!");
    }
    if (running({"Gw2-64.exe", "GW2WGLauncher.exe", "GW2Lanucher.exe"})) {
        return refusal("激战2正在运行!",
                       "检测到您正在运行激战2程序\r\n请关闭激战2后安装插件\r\n本程序将会关闭!");
    }
    if (!platform::pathExists(folder + platform::nativePath("\\Gw2-64.exe"))) {
        return refusal("未发现Gw2-64.exe!",
                       "检测到您当前的目录中未发现Gw2-64.exe程序\r\n请将本程序放置在游戏根目录下"
                       "\r\n本程序将会关闭!");
    }
    // Recorded only once the game is found, and before the edition check, which reads it. A
    // refusal for the folder's name leaves it set.
    state.gameDir = folder;
    appendLog(state, "当前目录:" + escapeForDisplay(state.gameDir));
    for (const char byte : state.gameDir) {
        // Plain char may be signed: without the cast a byte such as 0xE6 would be negative and
        // never exceed 0x80.
        if (static_cast<unsigned char>(byte) > 0x80) {
            return refusal(
                "激战2目录文件夹名称中有中文!!",
                "检测到您当前的激战2目录文件夹名称中有中文\r\n为避免出现不良现象请重命名文件夹\r\n"
                "列如\"C:\\Program Files\\Guild Wars 2 \"这样的非中文目录 \r\n本程序将会关闭!");
        }
    }
    switch (clientEdition(state.gameDir)) {
        case ClientEdition::WgLauncher:
            state.overseasClient = false;
            appendLog(state, "客户端:WG版:");
            break;
        case ClientEdition::OtherLauncher:
            state.overseasClient = false;
            appendLog(state, "客户端:顺网版或其他");
            break;
        case ClientEdition::Overseas:
            state.overseasClient = true;
            appendLog(state, "客户端:空中网或外服");
            break;
    }
    return std::nullopt;
}

ClientEdition clientEdition(const std::string& gameDir) {
    // With both launchers present this one wins, as it is tested first.
    if (platform::pathExists(gameDir + platform::nativePath("\\GW2WGLauncher.exe"))) {
        return ClientEdition::WgLauncher;
    }
    if (platform::pathExists(gameDir + platform::nativePath("\\GW2Lanucher.exe"))) {
        return ClientEdition::OtherLauncher;
    }
    return ClientEdition::Overseas;
}

VcRuntimeVerdict judgeVcRuntime(const std::string& gameDir) {
    VcRuntimeVerdict verdict;
    std::vector<std::string> paths;
    for (const char* dll : kRuntimeDlls) {
        std::optional<std::string> path = platform::systemFilePath(gameDir, dll);
        if (!path) {
            return verdict;
        }
        paths.push_back(std::move(*path));
    }
    verdict.kind = VcRuntimeVerdict::Kind::TooOld;
    for (const std::string& path : paths) {
        const std::string version = platform::productVersion(path);
        // A DLL that is not there says nothing: the version named is one found.
        if (verdict.version.empty() || suitableRuntime(version)) {
            verdict.version = version;
        }
        if (suitableRuntime(version)) {
            verdict.kind = VcRuntimeVerdict::Kind::Suitable;
            break;
        }
    }
    return verdict;
}

std::string readProductVersion(AppState& state, const std::string& dllPath) {
    const std::string text = platform::productVersion(dllPath);
    state.vcMajor = versionPiece(text, 0);
    state.vcMinor = versionPiece(text, 3);
    // The version text comes from a file of the machine, not from this program.
    appendLog(state, escapeForDisplay(text));
    // The caller gets the text as read; only the log line is escaped.
    return text;
}

void checkVcRuntime(AppState& state) {
    std::vector<std::string> paths;
    for (const char* dll : kRuntimeDlls) {
        std::optional<std::string> path = platform::systemFilePath(state.gameDir, dll);
        if (!path) {
            // No Windows of the game's to look into: nothing to judge, nothing to warn of.
            appendLog(state, "未找到游戏的Wine前缀,不检查VC++版本");
            return;
        }
        paths.push_back(std::move(*path));
    }
    // The paths are all resolved before this loop, so the early return above comes before a
    // version is logged.
    for (const std::string& path : paths) {
        state.vcMajor = 0;
        state.vcMinor = 0;
        readProductVersion(state, path);
        // Major and minor are compared each on its own: 15.0 does not qualify.
        if (state.vcMajor >= 14 && state.vcMinor >= 27) {
            appendLog(state, "VC++版本合格");
            // vcMajor and vcMinor keep the numbers of the DLL that qualified.
            return;
        }
    }
    state.vcRuntimeTooOld = true;
    appendLog(state, "VC++版本不合格!请安装v14.27以上vc++2015-2019或vc++2015-2022!");
}

bool warnIfGameFolderNotWritable(AppState& state) {
    const std::string cache = gamePath(state, "\\Installcache");
    if (platform::isDirectory(cache) && platform::mayCreateFilesIn(cache) &&
        platform::mayCreateFilesIn(state.gameDir)) {
        return false;
    }
    const std::string shown = escapeForDisplay(state.gameDir);
    appendLog(state, "无法在游戏目录中写入文件:" + shown);
    showMessage("游戏目录无法写入!", notWritableText(shown));
    return true;
}

std::string notWritableText(const std::string& shownFolder) {
    return "本工具无法在游戏目录中写入文件:\r\n" + shownFolder +
           "\r\n游戏在Program Files等受保护的目录中时,请右键点击本程序,选择“以管理员身份运行”";
}

void warnIfVcRuntimeTooOld(const AppState& state) {
    if (state.vcRuntimeTooOld) {
        showMessage("vc++版本不合格",
                    "检测到您安装的vc++版本过低或未安装\r\n请前往QQ群或百度下载安装VC++2015-2019/"
                    "VC++2015-2022 V14.27以上64位版本!");
    }
}

}  // namespace tervalis
