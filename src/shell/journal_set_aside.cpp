#include "shell/journal_set_aside.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/doctor_text.h"
#include "shell/folder_refusal.h"
#include "state/journal_rollback.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// The box stays within the window's height: the rest is on the check tab.
constexpr std::size_t kProblemsListed = 5;

std::string shownFolder(const std::string& folderName) {
    return "Installcache\\" + folderName;
}

// What a look at the folder needs, taken as values: the job holds nothing of
// the window.
DoctorOptions checkOptions(const AppState& state) {
    DoctorOptions options;
    options.today = platform::today();
    options.record = recordOfState(state, PackageRecord::Origin::ThisSession);
    options.judgeRuntime = false;
    options.lookAtGame = false;
    options.probeLock = false;
    return options;
}

Job<bool> startCheck(const AppState& state, const std::string& folderName) {
    const auto box = [folderName](const DoctorReport& report) {
        showMessage(kSetAsideDoneCaption, setAsideDoneText(folderName, report));
        return true;
    };
    const auto failed = [box](const std::string& error) {
        DoctorReport report;
        report.failure = error;
        return box(report);
    };
    return startJob<bool>(
        "检查游戏目录",
        [gameDir = state.gameDir, options = checkOptions(state), box](const StopToken&) {
            return box(buildDoctorReport(gameDir, options));
        },
        failed, failed);
}

}  // namespace

std::string setAsideQuestion(const std::string& folderName) {
    return "记录文件Installcache\\journal.txt已损坏,安装、卸载和撤销都不能进行\r\n"
           "是否把它和备份Installcache\\rb一起移到" +
           shownFolder(folderName) + "?\r\n不会删除任何文件";
}

std::string setAsideDoneText(const std::string& folderName, const DoctorReport& report) {
    std::string text = "记录和备份已移到" + shownFolder(folderName) + ",本工具不会删除它们\r\n";
    if (!report.inspected) {
        return text + "检查游戏目录时出错(" + escapeForDisplay(report.failure) +
               ")\r\n请打开“检查”页重新检查";
    }
    if (report.problems.empty()) {
        return text + "检查没有发现问题,现在可以正常安装和卸载了";
    }
    text += "上次没有完成的操作可能留下了部分文件,检查发现" +
            std::to_string(report.problems.size()) + "个问题:";
    const std::size_t listed = std::min(report.problems.size(), kProblemsListed);
    for (std::size_t i = 0; i < listed; ++i) {
        text += "\r\n- " + problemLine(report.problems[i], DoctorLanguage::Chinese);
    }
    if (report.problems.size() > listed) {
        text += "\r\n……另有" + std::to_string(report.problems.size() - listed) + "个问题";
    }
    return text + "\r\n详情见“检查”页,多数问题点击安装/更新插件重新安装即可解决";
}

void offerToSetAside(AppState& state, const SetAsideCheckStarted& started) {
    platform::askYesNoThen(
        kSetAsideCaption, setAsideQuestion(freeSetAsideName(state)), [&state, started](bool yes) {
            if (!yes) {
                return;
            }
            const auto lock = lockGameFolder(state);
            if (!lock) {
                return;
            }
            const auto folder = setAsideJournal(state);
            if (!folder) {
                appendLog(state, "无法移开Installcache\\journal.txt");
                showMessage("无法移开记录!",
                            "无法移开Installcache\\journal.txt,请检查Installcache"
                            "目录是否可以写入");
                return;
            }
            // The journal is gone: the views of the folder look again.
            ++state.folderChanges;
            appendLog(state, "损坏的记录已移到" + escapeForDisplay(*folder));
            started(
                startCheck(state, folder->substr(folder->find_last_of(platform::kSeparator) + 1)));
        });
}

}  // namespace tervalis
