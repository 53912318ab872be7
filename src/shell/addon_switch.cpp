/*
 * Moves the loader's entry files aside and back, and words what the user is asked and told about
 * it. askToSwitchAddons poses the question; a yes leads to startAddonSwitch, which locks the
 * folder, makes the moves as one journaled run and reports the result. The direction is read from
 * the folder itself: when files lie switched off, the next switch is on. A blocked move travels as
 * SwitchMoveFailed from switchLogged through runJournaled to the job's body, which words it for
 * the user.
 */
#include "shell/addon_switch.h"

#include <memory>
#include <utility>

#include "install/addon_switch.h"
#include "platform/platform.h"
#include "shell/folder_refusal.h"
#include "shell/journaled_run.h"
#include "shell/recovery.h"
#include "state/game_record.h"
#include "state/journal_rollback.h"
#include "state/run_journal.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// Each path is preceded by a line break, so the list can follow a sentence directly; no paths give
// an empty string.
std::string listed(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += "\r\n" + escapeForDisplay(path);
    }
    return text;
}

// The caller has already dealt with a run that neither moved nor kept a file. Kept files are
// logged for both directions, but only the box for switching on lists them.
void reportSwitch(AppState& state, bool on, const SwitchOutcome& outcome) {
    for (const std::string& kept : outcome.kept) {
        appendLog(state, "原处已有新的文件,停用时移开的文件已保留为" + escapeForDisplay(kept));
    }
    if (on) {
        appendLog(state, "已启用插件:放回了" + std::to_string(outcome.moved.size()) + "个文件");
        showMessage("插件已启用!",
                    outcome.kept.empty()
                        ? std::string("插件加载文件已放回原处")
                        : "这些位置已有新文件,新文件保持不变,停用时移走的文件已改名保留在旁边:" +
                              listed(outcome.kept));
        return;
    }
    appendLog(state, "已停用插件:移开了" + std::to_string(outcome.moved.size()) + "个文件");
    showMessage(
        "插件已停用!",
        "插件加载文件已移到Installcache\\switched-off\r\naddons目录没有改动,插件设置都已保留"
        "\r\n插件更新后(显示已停用·可更新),点击安装/更新插件即可更新并重新启用");
}

// The run whose undo the switch's own takes the place of, as the question
// names it; nothing when there is none, or when it is a switch, whose undo is
// only the switch back.
std::optional<std::string> undoTheSwitchReplaces(const AppState& state) {
    if (!canUndoLastRun(state)) {
        return std::nullopt;
    }
    // A journal that cannot be read leaves the name empty, which ends in the general wording
    // 上次的操作, so the question still says that an undo is lost.
    const JournalReading reading = readJournal(state, {});
    const std::string run = reading.journal ? reading.journal->run : std::string();
    if (run == "switch-off" || run == "switch-on") {
        return std::nullopt;
    }
    return run == "install"         ? "上次的安装"
           : run == "uninstall"     ? "上次的卸载"
           : run == "delete-addons" ? "上次的删除addons目录"
                                    : "上次的操作";
}

std::string obstacleText(const SwitchObstacle& obstacle) {
    const std::string shown = escapeForDisplay(obstacle.path);
    switch (obstacle.kind) {
        case SwitchObstacle::Kind::NotAFolder:
            return shown + "不是文件夹";
        case SwitchObstacle::Kind::NotWritable:
            return shown + "无法写入(没有权限)";
        case SwitchObstacle::Kind::LinkShownAsAFile:
            return shown + "是链接,这里无法只移动链接本身";
    }
    return shown;
}

const char* obstacleAdvice(const std::optional<SwitchObstacle>& obstacle) {
    if (!obstacle) {
        return "请关闭游戏后再试!";
    }
    switch (obstacle->kind) {
        case SwitchObstacle::Kind::NotAFolder:
            return "请删除或改名它后再试!";
        case SwitchObstacle::Kind::NotWritable:
            return "请检查它的权限后再试!";
        case SwitchObstacle::Kind::LinkShownAsAFile:
            return "请把它换成它指向的文件后再试!";
    }
    return "";
}

// A file that would not move names what stood in its way, and what to do
// about it; with nothing to name, the game most likely holds the file.
void reportBlocked(AppState& state, bool on, const SwitchMoveFailed& failed) {
    // Read after the run has ended: a journal still open means that putting back did not finish,
    // so the message announces a continuation at the next start instead of a restored folder.
    const bool putBack = journalKind(state) != JournalKind::Open;
    const std::string why = failed.obstacle ? "\r\n" + obstacleText(*failed.obstacle) : "";
    showMessage(on ? "启用失败!" : "停用失败!",
                failed.what() + why +
                    (putBack ? "\r\n游戏目录已恢复到开始之前的样子\r\n"
                             : "\r\n游戏目录没有完全恢复,下次启动时会继续恢复\r\n") +
                    obstacleAdvice(failed.obstacle));
}

// The moves; one that is blocked is logged before the run puts back what it moved.
SwitchOutcome switchLogged(AppState& state, bool on, const RunContext& journaled) {
    // The exception must go on after logging: swallowed here, the run would reach WorkEnd::Keep
    // with only part of the files moved.
    try {
        return on ? switchAddonsOn(journaled) : switchAddonsOff(journaled);
    } catch (const SwitchMoveFailed& failed) {
        appendLog(state, failed.what() + (failed.obstacle ? ":" + obstacleText(*failed.obstacle)
                                                          : std::string()));
        throw;
    }
}

}  // namespace

bool addonsSwitchedOff(const AppState& state) {
    return !switchedOffFiles(state.gameDir).empty();
}

const char* switchLabel(bool switchedOff) {
    return switchedOff ? kSwitchOnLabel : kSwitchOffLabel;
}

const char* switchTooltip(bool switchedOff) {
    return switchedOff ? kSwitchOnTooltip : kSwitchOffTooltip;
}

// Each list is reduced to whether it holds anything. Both flags can be true at once, as when new
// entry files were placed while the old ones lie aside; switchedOff then decides the label.
SwitchLook lookAtTheSwitch(const std::string& gameDir) {
    return {!switchedOffFiles(gameDir).empty(), !entryFilesInPlace(gameDir).empty()};
}

SwitchButtonView switchButtonView(const AppState& state, const SwitchLook& look, bool working,
                                  bool dateGate) {
    SwitchButtonView view;
    // The default view is hidden, so running work takes the button off the screen.
    if (working || state.busy) {
        return view;
    }
    // With the date gate up and nothing to switch, the button is hidden; without the gate it is
    // shown disabled, and the tooltip gives the reason.
    view.shown = !dateGate || look.somethingToSwitch();
    view.enabled = look.somethingToSwitch();
    view.label = switchLabel(look.switchedOff);
    view.tooltip =
        look.somethingToSwitch() ? switchTooltip(look.switchedOff) : kNothingToSwitchOffTooltip;
    return view;
}

std::optional<Job<SwitchOutcomeKind>> startAddonSwitch(AppState& state, bool on,
                                                       LockRefusal* refusal) {
    auto lock = lockGameFolder(state, refusal);
    if (!lock || refuseOutsideLink(state, refusal)) {
        return std::nullopt;
    }
    // The job's closure needs the lock after this function has returned, hence the shared holder.
    // Both the blocked path and the normal one release it before a box opens.
    auto held = std::make_shared<GameFolderLock>(std::move(*lock));
    auto run = [&state, held, on](const StopToken& stop) {
        appendLog(state, on ? "开始启用插件" : "开始停用插件");
        // Filled by reference from inside the run and read afterwards to tell a real switch from
        // an empty one.
        SwitchOutcome outcome;
        JournaledRun changes = JournaledRun::Done;
        try {
            changes = runJournaled(state, on ? "switch-on" : "switch-off", stop,
                                   [&](const RunContext& journaled) {
                                       outcome = switchLogged(state, on, journaled);
                                       return WorkEnd::Keep;
                                   });
        } catch (const SwitchMoveFailed& failed) {
            held->release();
            reportBlocked(state, on, failed);
            return SwitchOutcomeKind::Failed;
        }
        // Off or on, the add-ons were seen to for this build of the game: its
        // notice ends.
        if (changes == JournaledRun::Done) {
            // Written while the lock is still held, and also after a run that found nothing to
            // move, since that one ends as Done too.
            recordGameVersion(state);
        }
        held->release();
        if (changes == JournaledRun::Stopped) {
            return SwitchOutcomeKind::Stopped;
        }
        if (changes != JournaledRun::Done) {
            return SwitchOutcomeKind::Refused;
        }
        // A run can end as Done with no file touched; that gets its own result and box instead of
        // a report of 0 files.
        if (outcome.moved.empty() && outcome.kept.empty()) {
            appendLog(state,
                      on ? "没有停用时移开的文件,无需启用" : "没有找到插件加载文件,无需停用");
            showMessage(on ? "无需启用!" : "无需停用!",
                        on ? "Installcache\\switched-off中没有停用时移开的文件"
                           : "游戏目录和bin64中没有插件加载文件(d3d9.dll、dxgi.dll、d3d11.dll)");
            return SwitchOutcomeKind::NothingToMove;
        }
        reportSwitch(state, on, outcome);
        return SwitchOutcomeKind::Done;
    };
    return startJob<SwitchOutcomeKind>(
        state, on ? "启用插件" : "停用插件", std::move(run), [on](const std::string& error) {
            showMessage(on ? "启用失败!" : "停用失败!",
                        error + "\r\n游戏目录已恢复到开始之前的样子\r\n请关闭游戏后再试!");
            return SwitchOutcomeKind::Failed;
        });
}

const char* switchCaption(const AppState& state) {
    return addonsSwitchedOff(state) ? "是否启用插件?" : "是否停用插件?";
}

std::string switchQuestion(const AppState& state) {
    const bool on = addonsSwitchedOff(state);
    std::string text = on ? "将把停用时移走的插件加载文件放回原处\r\n"
                          : "将把插件加载文件(d3d9.dll、dxgi.dll、d3d11.dll)移到"
                            "Installcache\\switched-off\r\naddons目录不动,插件设置都会保留\r\n";
    if (const auto lost = undoTheSwitchReplaces(state)) {
        text += std::string("之后撤销上次操作只能撤销这次") + (on ? "启用" : "停用") + "," + *lost +
                "将不能再撤销\r\n";
    }
    return text + switchCaption(state);
}

void askToSwitchAddons(AppState& state,
                       const std::function<void(Job<SwitchOutcomeKind> job)>& started) {
    // The direction is fixed when the question is asked and carried into the answer, so the job
    // does what the text said even if the folder has changed meanwhile.
    const bool on = addonsSwitchedOff(state);
    platform::askYesNoThen(switchCaption(state), switchQuestion(state),
                           [&state, on, started](bool yes) {
                               if (!yes) {
                                   return;
                               }
                               // No job comes back when the lock or the link check refuses;
                               // `started` is then not called.
                               if (auto job = startAddonSwitch(state, on)) {
                                   started(*job);
                               }
                           });
}

}  // namespace tervalis
