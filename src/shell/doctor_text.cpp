/*
 * Turns a finished DoctorReport into plain text, in English or Chinese, and looks at nothing but
 * the report. doctorText() makes one Writer and passes it through the section functions, which
 * append their lines to it in the order they are called; that order is the layout of the report.
 * problemLine() stands apart: it returns one sentence without a bullet or line end, and
 * doctorText() adds both. Sections read the report's optional fields and leave a line out, or say
 * that something was not checked, where a field is empty.
 */
#include "shell/doctor_text.h"

#include <algorithm>
#include <cstdio>

#include "shell/refusal_words.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Holds the text so far and the language, fixed when it is made. Both wordings of a phrase are
// given at the same call to pick(), so a changed meaning has to be changed in both there. line()
// ends each text with a line feed, so callers pass none.
class Writer {
  public:
    explicit Writer(DoctorLanguage language) : english_(language == DoctorLanguage::English) {}

    const char* pick(const char* english, const char* chinese) const {
        return english_ ? english : chinese;
    }
    void line(const std::string& text) { out_ += text + "\n"; }
    // Moves the text out and so has to be the last call on a writer; doctorText() makes it on each
    // of its two ways out.
    std::string take() { return std::move(out_); }

  private:
    bool english_;
    std::string out_;
};

// Paths, package names and fault texts come from the disk or from a release, so they pass through
// here on their way into a line. Text newly added from such a source belongs here too, while the
// fixed wording given to pick() does not need it.
std::string shown(const std::string& text) {
    return escapeForDisplay(text);
}

// Each path is escaped by itself and the separator added after, so the commas stay as written: "a"
// and "b" give "a, b", and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += (text.empty() ? "" : ", ") + shown(path);
    }
    return text;
}

// A number that is neither 0 nor 1 is shown as it is behind a question mark, 7 as "?7", so an odd
// saved value can be seen in the report instead of passing for a mode.
std::string modeName(std::int32_t dxMode) {
    return dxMode == 1 ? "DX11" : dxMode == 0 ? "DX9" : "?" + std::to_string(dxMode);
}

// Follows the same rule as modeName(): 0 to 2 have names, and a 5 becomes "?5".
std::string profileName(std::int32_t profile) {
    switch (profile) {
        case 0:
            return "4+16G";
        case 1:
            return "8+16G";
        case 2:
            return "低配置";
        default:
            return "?" + std::to_string(profile);
    }
}

// The mode and profile are put together once, because all three outcomes end with them: with no
// install.ini, or one not read whole, the reader still sees the values the check worked with.
void writeSettings(Writer& w, const DoctorReport& report) {
    const std::string values =
        modeName(report.dxMode) + ", d912pxy " + profileName(report.d912pxyProfile);
    if (!report.settingsFound) {
        w.line(w.pick("Settings: no install.ini, defaults: ",
                      "设置: 没有install.ini, 使用默认设置: ") +
               values);
    } else if (!report.settingsFault.empty()) {
        w.line(w.pick("Settings: install.ini not read whole (", "设置: install.ini未能完整读取(") +
               shown(report.settingsFault) + "): " + values);
    } else {
        w.line(w.pick("Settings: ", "设置: ") + values);
    }
    std::string ticked;
    // Stops before kFirstSupportRow, so a ticked row from there on is not listed here; writeRows()
    // has no such limit and shows it with its files.
    for (std::size_t row = 0; row < kFirstSupportRow; ++row) {
        if (report.selected[row]) {
            ticked += (ticked.empty() ? "" : ", ") + std::string(kCatalogue[row].displayName);
        }
    }
    w.line(w.pick("Ticked: ", "已勾选: ") + (ticked.empty() ? w.pick("none", "无") : ticked));
}

// Used for the present stamp and the recorded one alike, so the two read the same way and can be
// compared by eye. The file time is turned into local time first, which is what timeText()
// expects.
std::string stampText(const Writer& w, const GameFileStamp& stamp) {
    return w.pick("version ", "版本") +
           (stamp.version.empty() ? w.pick("unknown", "未知") : shown(stamp.version)) +
           w.pick(", dated ", ", 日期") + timeText(platform::localDate(stamp.modified));
}

// Information, never a problem: the add-ons may need an update of their own.
void writeGame(Writer& w, const DoctorReport& report) {
    // Without a stamp of the present file there is nothing to compare, so the section writes no
    // line, even where a recorded stamp exists.
    if (!report.gameFile) {
        return;
    }
    const std::string now = stampText(w, *report.gameFile);
    if (!report.recordedGameFile) {
        w.line(
            w.pick("Game: Gw2-64.exe ", "游戏: Gw2-64.exe ") + now +
            w.pick("; not recorded yet, each install records it", "; 尚未记录(每次安装后会记录)"));
    } else if (*report.recordedGameFile == *report.gameFile) {
        w.line(w.pick("Game: Gw2-64.exe ", "游戏: Gw2-64.exe ") + now +
               w.pick(", as when the add-ons were last installed or switched",
                      ", 与上次安装或启用/停用插件时相同"));
    } else {
        // Reached when both stamps exist and operator== finds them different. Both are printed,
        // the recorded one first, and the advice hangs on a crash, since a changed game alone does
        // not show that an add-on fails.
        w.line(w.pick("Game: updated since the add-ons were last installed or switched: "
                      "Gw2-64.exe then ",
                      "游戏: 上次安装或启用/停用插件后已更新: Gw2-64.exe 当时") +
               stampText(w, *report.recordedGameFile) + w.pick("; now ", "; 现在") + now +
               w.pick("; if the game crashes at start, switch the add-ons off (停用插件, "
                      "tervalis-cli disable) until they are updated",
                      "; 如果游戏启动后闪退, 请先停用插件, 等插件更新后再启用"));
    }
}

// The switches here have no default label: an enum value added later writes no line until it gets
// a case, and compilers that check switches over enums can point to the gap.
void writeEnvironment(Writer& w, const DoctorReport& report) {
    switch (report.edition) {
        case ClientEdition::Overseas:
            w.line(w.pick("Client: overseas or KongZhong", "客户端: 空中网或外服"));
            break;
        case ClientEdition::WgLauncher:
            w.line(w.pick("Client: WG launcher edition", "客户端: WG版"));
            break;
        case ClientEdition::OtherLauncher:
            w.line(w.pick("Client: other launcher edition", "客户端: 顺网版或其他"));
            break;
    }
    writeGame(w, report);
    const std::string version = shown(report.runtime.version);
    switch (report.runtime.kind) {
        case VcRuntimeVerdict::Kind::Suitable:
            w.line(w.pick("VC++ runtime: suitable (", "VC++运行库: 合格(") + version + ")");
            break;
        case VcRuntimeVerdict::Kind::TooOld:
            // TooOld covers two findings that need different words: an empty version means no
            // runtime was found, otherwise the version found is named as older than needed.
            if (version.empty()) {
                w.line(
                    w.pick("VC++ runtime: not installed; install VC++ 2015-2022 x64 14.27 or "
                           "later",
                           "VC++运行库: 未安装; 请安装V14.27以上的VC++2015-2022 64位版本"));
            } else {
                w.line(w.pick("VC++ runtime: ", "VC++运行库: ") + version +
                       w.pick(", older than 14.27; install VC++ 2015-2022 x64 14.27 or later",
                              ", 低于14.27; 请安装V14.27以上的VC++2015-2022 64位版本"));
            }
            break;
        case VcRuntimeVerdict::Kind::NoPrefix:
            w.line(
                w.pick("VC++ runtime: not checked, the game's Wine prefix was not found (set "
                       "WINEPREFIX to check it)",
                       "VC++运行库: 未检查, 未找到游戏的Wine前缀(可设置WINEPREFIX后再检查)"));
            break;
    }
}

// Which keys a release must be signed by, and how far each has come.
void writeSigning(Writer& w, const DoctorReport& report) {
    // The two early returns go from the weakest state up: no key required, then a key required but
    // none readable. Below them at least one key id is known, so the lines about accepted
    // sequences appear only where signatures can be checked.
    if (!report.signingRequired) {
        w.line(w.pick("Publisher key: none built in; releases are not signature-checked",
                      "发布者公钥: 未内置, 不校验发布签名"));
        return;
    }
    // An empty list here is not the same as no key built in: signing is still required, so no
    // release can pass, and the line has to say so.
    if (report.publisherKeyIds.empty()) {
        w.line(w.pick("Publisher key: set but unreadable; every release is refused",
                      "发布者公钥: 已设置但无法读取, 所有版本都会被拒绝"));
        return;
    }
    std::string ids;
    for (const std::string& id : report.publisherKeyIds) {
        ids += (ids.empty() ? "" : ", ") + id;
    }
    w.line(w.pick("Publisher key: ", "发布者公钥: ") + ids +
           w.pick("; only releases it signed are installed", "; 只安装由此公钥签名的版本"));
    if (report.sequencesUnreadable) {
        w.line(
            w.pick("Release sequences: Installcache\\release-sequence.txt cannot be read; "
                   "signed releases are refused until it is deleted",
                   "发布序号: Installcache\\release-sequence.txt无法读取, "
                   "删除它之前, 所有签名的版本都会被拒绝"));
    }
    // The map is walked in the order of its key ids, so the same report gives the same lines each
    // time. An empty map, as before a first signed release is accepted, gives none.
    for (const auto& [keyId, sequence] : report.acceptedSequences) {
        w.line(w.pick("Highest release sequence accepted from key ", "公钥 ") + shown(keyId) +
               w.pick(": ", " 已接受的最高发布序号: ") + std::to_string(sequence));
    }
}

void writeRecord(Writer& w, const DoctorReport& report) {
    // Has to come before the plain test for a missing record below, which advises a fetch: here a
    // fetch was made and its release refused, so that advice would lead nowhere new. With a record
    // present, a refusal does not stop this section; it is told among the problems.
    if (!report.record && report.refusal) {
        w.line(
            w.pick("Package record: the release fetched was refused and none is saved "
                   "(Installcache\\data.txt); whether an update is waiting is not checked",
                   "插件数据: 获取的发布未通过校验, 也没有已保存的记录(Installcache\\data.txt), "
                   "未检查是否有更新"));
        return;
    }
    if (!report.record) {
        w.line(
            w.pick("Package record: none saved (Installcache\\data.txt); whether an update is "
                   "waiting is not checked: run tervalis-cli doctor --fetch",
                   "插件数据: 没有已保存的记录(Installcache\\data.txt), 未检查是否有更新; "
                   "请运行tervalis-cli doctor --fetch"));
        return;
    }
    const PackageRecord& record = *report.record;
    std::string origin;
    switch (record.origin) {
        case PackageRecord::Origin::Saved:
            origin = w.pick("saved data.txt", "已保存的data.txt");
            break;
        case PackageRecord::Origin::Fetched:
            origin = w.pick("fetched now", "刚刚获取");
            break;
        case PackageRecord::Origin::ThisSession:
            origin = w.pick("the one the window uses (fetched, or a data.txt it read)",
                            "本工具当前使用的(获取的或读取的data.txt)");
            break;
    }
    std::string text = w.pick("Package record: ", "插件数据: ") + origin;
    // The tag and the creation time are left out when empty, while the packages' date further down
    // is written in any case.
    if (!record.tag.empty()) {
        text += ", " + shown(record.tag);
    }
    if (!record.createdAt.empty()) {
        text += w.pick(", created ", ", 发布于") + shown(record.createdAt);
    }
    // Tests whether an age is known, not whether it is above zero, so a record made today reads
    // "(0 days ago)". It follows the creation time directly, because it counts from it.
    if (report.recordAgeDays) {
        text += " (" + std::to_string(*report.recordAgeDays) + w.pick(" days ago)", "天前)");
    }
    text += w.pick(", packages dated ", ", 插件日期") + shown(record.fileday);
    // Signatures are mentioned only where the build requires them; elsewhere "not signed" would
    // sound like a fault although nothing was checked. An empty signedBy means that no signature
    // check was passed, as for a manifest taken from the body of data.txt.
    if (report.signingRequired) {
        text += record.signedBy.empty()
                    ? w.pick(", not signed", ", 未签名")
                    : w.pick(", signed by key ", ", 签名公钥ID ") + record.signedBy;
    }
    w.line(text);
    // Indented under the record line, as each state is a comparison with that record. The returns
    // above make sure that no package line is written when there is no record to compare with.
    for (const PackageCheck& package : report.packages) {
        std::string state;
        switch (package.state) {
            case PackageCheck::State::Current:
                state = w.pick("current", "与记录一致");
                break;
            case PackageCheck::State::UpdateWaiting:
                state = w.pick("differs from the record: an update is waiting",
                               "与记录不同: 有更新待安装");
                break;
            case PackageCheck::State::NotCached:
                state = w.pick("not in the cache", "不在缓存中");
                break;
            case PackageCheck::State::Unreadable:
                state = w.pick("cannot be read", "无法读取");
                break;
        }
        w.line("  " + shown(package.name) + ": " + state);
    }
}

void writeLock(Writer& w, const DoctorReport& report) {
    switch (report.lock) {
        // No lock file and a lock nobody holds mean the same to a player, so they share one line.
        // Unknown keeps its own, since a failed probe must not read as "no run".
        case DoctorReport::LockState::NoLockFile:
        case DoctorReport::LockState::Free:
            w.line(w.pick("Install lock: no run in progress", "安装锁: 没有正在进行的安装"));
            break;
        case DoctorReport::LockState::Held:
            w.line(
                w.pick("Install lock: held by a run in progress", "安装锁: 有安装或卸载正在进行"));
            break;
        case DoctorReport::LockState::Unknown:
            w.line(w.pick("Install lock: cannot be probed", "安装锁: 无法检查"));
            break;
    }
    // From here on the lines do not exclude one another: undo, a store without its journal,
    // journals set aside and kept files are each tested alone, and the lists get one line per
    // entry.
    if (report.undoAvailable) {
        w.line(
            w.pick("Undo: the last install, uninstall, removal of addons or add-on switch can be "
                   "undone "
                   "(Installcache\\rb)",
                   "撤销: 可以撤销上次的操作(Installcache\\rb)"));
    }
    if (report.orphanStore) {
        w.line(w.pick("Installcache\\rb: left without its journal; the next run removes it",
                      "Installcache\\rb: 没有对应的记录; 下次安装或卸载时会删除"));
    }
    for (const std::string& folder : report.setAsideJournals) {
        w.line(w.pick("Set aside, a journal that could not be read: ", "已移开的损坏记录: ") +
               shown(folder) + w.pick(" (never deleted by the tool)", "(本工具不会删除它)"));
    }
    for (const std::string& kept : report.keptFiles) {
        w.line(w.pick("Kept by an undo, changed since its run: ", "撤销时保留的改动过的文件: ") +
               shown(kept) + w.pick(" (delete it when not needed)", "(不需要时可删除)"));
    }
}

// Gives the bare words for a state; writeRows() puts the path before them and, for a file that was
// switched off, the place it waits in.
const char* fileState(Writer& w, PlacedFileCheck::State state) {
    switch (state) {
        case PlacedFileCheck::State::Package:
            return w.pick("package's file", "与安装包一致");
        case PlacedFileCheck::State::Kept:
            return w.pick("player's own, kept", "玩家自己的文件, 已保留");
        case PlacedFileCheck::State::Differs:
            return w.pick("differs from the package", "与安装包不同");
        case PlacedFileCheck::State::Missing:
            return w.pick("missing", "缺失");
        case PlacedFileCheck::State::Unchecked:
            return w.pick(
                "present, not checked: its package is not in Installcache (an install "
                "downloads it)",
                "存在, 未核对: Installcache中没有它的安装包(安装时会下载)");
        case PlacedFileCheck::State::Unreadable:
            return w.pick("not looked at: a folder on its way cannot be read",
                          "未检查: 无法读取其所在的目录");
    }
    // Reached only by a value outside the enum, as each state above returns. Without it such a
    // value would run off the end of the function.
    return "";
}

void writeSwitch(Writer& w, const DoctorReport& report) {
    // The list itself is the sign: the add-ons count as switched off while at least one entry file
    // waits, so an empty list needs no line.
    if (report.switchedOff.empty()) {
        return;
    }
    std::string files;
    for (const std::string& path : report.switchedOff) {
        files += (files.empty() ? "" : ", ") + shown(path);
    }
    w.line(w.pick("Add-ons switched off: the loader's entry files wait in "
                  "Installcache\\switched-off (",
                  "插件已停用: 插件加载文件在Installcache\\switched-off中(") +
           files +
           w.pick("); 安装/更新插件 (tervalis-cli install) updates the add-ons and switches them "
                  "on; 启用插件 (tervalis-cli enable) puts the same files back unchanged",
                  "); 点击安装/更新插件会更新插件并重新启用; 点击启用插件会把原来的文件原样放回"));
}

void writeRows(Writer& w, const DoctorReport& report) {
    w.line(report.troubleshootLayout
               ? w.pick("Add-ons (troubleshooting install):", "插件(疑难安装):")
               : w.pick("Add-ons:", "插件:"));
    for (const RowCheck& row : report.rows) {
        // An unticked row with no files has nothing to tell. A ticked row without files still gets
        // its line, and so does an unticked row that has files to list.
        if (!row.selected && row.files.empty()) {
            continue;
        }
        // One unreadable file is enough to hold back the verdict on the row. With two files in
        // place and a third behind a closed folder, `installed` cannot be relied on, so the row
        // reads "not wholly looked at" instead of "not installed".
        const bool unread =
            std::any_of(row.files.begin(), row.files.end(), [](const PlacedFileCheck& file) {
                return file.state == PlacedFileCheck::State::Unreadable;
            });
        const char* state = unread          ? w.pick("not wholly looked at", "未完全检查")
                            : row.installed ? w.pick("installed", "已安装")
                                            : w.pick("not installed", "未安装");
        // The name is looked up by the row number stored in the check, not by its place in
        // report.rows, so the list may leave rows out or order them freely.
        w.line(std::string(row.selected ? "  [x] " : "  [ ] ") + kCatalogue[row.row].displayName +
               ": " + state);
        for (const PlacedFileCheck& file : row.files) {
            std::string state = fileState(w, file.state);
            // For such a file the state judges the copy set aside, not the empty place it left. If
            // that copy is the package's own, saying where it waits is enough; otherwise the state
            // is added, as in "switched off, ...; differs from the package".
            if (file.switchedOff) {
                const std::string aside =
                    w.pick("switched off, waiting in Installcache\\switched-off",
                           "已停用, 在Installcache\\switched-off中");
                state =
                    file.state == PlacedFileCheck::State::Package ? aside : aside + "; " + state;
            }
            w.line("        " + shown(file.path) + ": " + state);
        }
    }
}

}  // namespace

// The month counts from 0, so 1 is added to it but not to the day: month 0, day 5 prints as
// "01-05". A date with a four-digit year takes 19 characters and the closing zero, which fits in
// 32; snprintf would cut a longer one.
std::string timeText(const platform::LocalDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month + 1,
                  date.day, date.hour, date.minute, date.second);
    return text;
}

// Which fields of the problem count depends on its kind, as the header lists them. The writer
// serves only for pick() here: nothing is appended to it, and the sentence is returned without a
// line end so that a caller can place it in a list or alone.
std::string problemLine(const DoctorProblem& problem, DoctorLanguage language) {
    const Writer w(language);
    // Several kinds carry no path, so the empty list is tested before front(), which must not be
    // called on one.
    const std::string first = problem.paths.empty() ? "" : shown(problem.paths.front());
    const std::string what = shown(problem.what);
    switch (problem.kind) {
        case DoctorProblem::Kind::TwoArcdps:
            return w.pick("arcdps is there more than once (", "arcdps有多份(") +
                   joined(problem.paths) +
                   w.pick("): the game crashes; delete the copies outside \\addons\\arcdps",
                          "): 游戏会崩溃, 请删除\\addons\\arcdps以外的副本");
        case DoctorProblem::Kind::TwoLoaders:
            return w.pick("addonLoader.dll is there more than once (", "addonLoader.dll有多份(") +
                   joined(problem.paths) +
                   w.pick("): delete all but \\addonLoader.dll", "): 只保留\\addonLoader.dll");
        case DoctorProblem::Kind::TwoCopiesOfAddon: {
            // Named as the install names it, where it places one.
            const std::string& named = what.empty() ? first : what;
            // Keeps what follows the last backslash: "\a\b.dll" gives "b.dll". With no backslash
            // the search returns npos, and adding 1 wraps it to 0, so the whole text is kept.
            return named.substr(named.find_last_of('\\') + 1) +
                   w.pick(" is there more than once where the add-on loader loads it (",
                          "有多份, 插件加载器会每份都加载(") +
                   joined(problem.paths) +
                   (what.empty() ? w.pick("): delete all but one", "): 只保留其中一份")
                                 : w.pick("): delete all but ", "): 只保留") + what);
        }
        case DoctorProblem::Kind::UnknownChainDll:
            return first + w.pick(
                               ": a DLL no package holds, where the game loads Direct3D; move "
                               "it away unless you know it, then install again",
                               ": 不属于任何安装包的DLL, 位于游戏加载Direct3D的位置; "
                               "如不认识请移走, 再重新安装");
        case DoctorProblem::Kind::OtherModeFile:
            return first + w.pick(" is ", " 是") + what +
                   w.pick(", placed for the other DirectX mode; install again in the saved mode",
                          ", 属于另一种DirectX模式; 请按保存的模式重新安装");
        case DoctorProblem::Kind::Leftover:
            return first + (what.empty() ? "" : " (" + what + ")") +
                   w.pick(": left from an earlier install; delete it or install again",
                          ": 以前安装的残留; 请删除或重新安装");
        case DoctorProblem::Kind::ExtensionWithoutArcdps:
            return first + " (" + what + ")" +
                   w.pick(": an arcdps extension without arcdps; install arcdps or delete it",
                          ": arcdps的扩展, 但没有安装arcdps; 请安装arcdps或删除它");
        case DoctorProblem::Kind::NotThePackagesFile:
            return first + w.pick(": not the file of ", ": 不是安装包") + what +
                   w.pick("; install again", "中的文件; 请重新安装");
        case DoctorProblem::Kind::MissingFile:
            return first + w.pick(": missing", ": 缺失") +
                   (what.empty() ? "" : w.pick(" (from ", "(来自") + what + ")") +
                   w.pick("; install again", "; 请重新安装");
        case DoctorProblem::Kind::SelectedNotInstalled:
            // `size` is the number of files the row places and `paths` holds the missing ones.
            // With 1 of 3 missing the row is partly there and the count is given; with 3 of 3
            // missing, or a row that places none, the plain sentence below is used.
            if (problem.paths.size() < problem.size) {
                const std::string count = std::to_string(problem.paths.size());
                return what +
                       w.pick(" is ticked but not wholly installed (files missing: ",
                              " 已勾选但未装全(缺失") +
                       count + w.pick("); install again", "个文件); 请重新安装");
            }
            return what + w.pick(" is ticked but not installed; install again",
                                 " 已勾选但未安装; 请重新安装");
        case DoctorProblem::Kind::AddonsFolderGone:
            return w.pick(
                "the addons folder is gone (删除addons目录): no add-on is installed; "
                "install again",
                "addons目录已被删除, 所有插件都未安装; 请重新安装");
        case DoctorProblem::Kind::UnknownAddonDll:
            return first + w.pick(
                               ": an add-on no package holds, which the add-on loader loads; "
                               "delete it unless you know it",
                               ": 不属于任何安装包的插件, 加载器会加载它; 如不认识请删除");
        case DoctorProblem::Kind::FolderNotWritable:
            // An empty path stands for the game folder itself and gets words of its own. For the
            // others the first character, the leading backslash, is dropped, so "\Installcache"
            // reads as a name; the empty test must come first because substr(1) throws on an empty
            // text.
            return (first.empty() ? w.pick("the game folder", "游戏目录") : first.substr(1)) +
                   w.pick(
                       " cannot be written by this user: nothing can be installed; run the "
                       "tool as administrator, or give this user write access to it",
                       "无法写入, 不能安装; 请右键点击本程序, 选择“以管理员身份运行”, "
                       "或给当前用户写入权限");
        case DoctorProblem::Kind::FolderNotReadable:
            return first + w.pick(
                               ": this user cannot read the folder, so nothing in it is "
                               "judged; give this user the right to read it, or check as "
                               "its owner",
                               ": 当前用户无法读取该目录, 其中的文件未检查; "
                               "请给当前用户读取权限, 或以该目录的所有者身份检查");
        case DoctorProblem::Kind::RunInProgress:
            return w.pick("an install or uninstall is running in this folder; wait for its end",
                          "此目录中有安装或卸载正在进行; 请等它结束");
        case DoctorProblem::Kind::InterruptedRun:
            return w.pick(
                "an install or uninstall was cut short; start the tool, or run "
                "tervalis-cli rollback, to put the folder back",
                "上次安装或卸载没有完成; 请启动本工具或运行tervalis-cli rollback恢复游戏目录");
        case DoctorProblem::Kind::DamagedJournal:
            return std::string("Installcache\\journal.txt") +
                   w.pick(" cannot be read (", "已损坏(") + what +
                   w.pick(
                       "); nothing can run until tervalis-cli rollback --set-aside, or Yes at "
                       "the tool's start, moves it aside with its store",
                       "); 在运行tervalis-cli rollback --set-aside或启动本工具后选择移开之前, "
                       "安装、卸载和撤销都不能进行");
        case DoctorProblem::Kind::ReleaseRefused: {
            // A problem of this kind must carry its refusal, because it is read here without a
            // test. The words are fetched in both languages, as pick() wants both, and
            // adviceLine() then gets the set that matches the report's language.
            const RefusalWords english = englishRefusalWords(*problem.refusal);
            const RefusalWords chinese = chineseRefusalWords(*problem.refusal);
            return w.pick("the release fetched was refused: ", "获取的发布未通过校验, 已拒绝: ") +
                   std::string(w.pick(english.what, chinese.what)) +
                   w.pick("; nothing was downloaded or changed; ", "; 没有下载或改动任何文件; ") +
                   adviceLine(language == DoctorLanguage::English ? english : chinese);
        }
        case DoctorProblem::Kind::UnknownCacheFile:
            // Here `size` is a number of bytes, unlike in SelectedNotInstalled, where it counts
            // files.
            return "Installcache\\" + first + " (" + std::to_string(problem.size) +
                   w.pick(" bytes): no package of the record; delete it to free the space",
                          "字节): 不是记录中的安装包; 可删除以腾出空间");
    }
    // Each kind above returns its own sentence, so this is left for a value outside the enum. A
    // new kind without a case would end here and show up in the report as an empty bullet.
    return "";
}

std::string doctorText(const DoctorReport& report, DoctorLanguage language) {
    Writer w(language);
    w.line(w.pick("Tervalis doctor ", "Tervalis 检查 ") + report.version);
    w.line(w.pick("Game folder: ", "游戏目录: ") + shown(report.gameDir));
    w.line(w.pick("Checked: ", "检查时间: ") + timeText(report.madeAt));
    // The lines above need no look at the folder and are written in any case. Past this point the
    // fields would hold mere defaults, and an empty problem list would read as "No problems
    // found." for a folder nobody looked at, so the report ends with the reason.
    if (!report.inspected) {
        w.line(w.pick("Cannot inspect the folder: ", "无法检查该目录: ") + shown(report.failure));
        return w.take();
    }
    // The problems first: they are what a player pastes the report for.
    if (report.problems.empty()) {
        w.line(w.pick("No problems found.", "没有发现问题。"));
    } else {
        w.line(w.pick("Problems: ", "问题: ") + std::to_string(report.problems.size()));
        // Kept in the order the report holds them; nothing is sorted or merged here, so the number
        // above always matches the bullets.
        for (const DoctorProblem& problem : report.problems) {
            w.line("  - " + problemLine(problem, language));
        }
    }
    // The sections share nothing but the writer and the report, so moving a call moves its lines
    // and changes nothing else. The rows come last, being the longest part: a line for each row
    // and one for each of its files.
    writeSettings(w, report);
    writeEnvironment(w, report);
    writeSigning(w, report);
    writeRecord(w, report);
    writeLock(w, report);
    writeSwitch(w, report);
    writeRows(w, report);
    return w.take();
}

}  // namespace tervalis
