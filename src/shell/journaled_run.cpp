#include "shell/journaled_run.h"

#include "platform/platform.h"
#include "shell/player_dialogs.h"
#include "shell/recovery.h"
#include "state/cache_files.h"
#include "state/folder_guard.h"
#include "state/text_escape.h"

namespace tervalis {

namespace {

// A folder the run changes that is another file system mounted in the game
// folder: moving its files aside into the cache would copy, not rename.
std::optional<std::string> folderOnAnotherFileSystem(const AppState& state) {
    const std::string cache = gamePath(state, kCacheFolder);
    for (const char* folder : kWrittenFolders) {
        const std::string path = gamePath(state, folder);
        // A folder that does not exist is passed over, since it holds nothing to move.
        if (platform::isDirectory(path) && !platform::sameFileSystem(path, cache)) {
            return path;
        }
    }
    return std::nullopt;
}

JournaledRun putBackUnfinished(AppState& state) {
    appendLog(state, "已停止,但游戏目录没有完全恢复,下次启动时会继续恢复");
    showMessage("游戏目录没有完全恢复!",
                "已停止,但有文件无法放回(可能是只读或被占用)\r\n"
                "Installcache\\journal.txt会保留,下次启动时会继续恢复");
    return JournaledRun::PutBackUnfinished;
}

// Without its record on the disk no change may go on: what was done is put
// back from the records held in memory.
JournaledRun journalFailed(AppState& state, RunJournal& journal) {
    if (!journal.rollBack()) {
        return putBackUnfinished(state);
    }
    appendLog(state, "写入Installcache\\journal.txt失败,已停止,游戏目录已恢复到开始之前的样子");
    showMessage("无法记录改动!",
                "写入Installcache\\journal.txt失败(磁盘可能已满),为保证出错时能够恢复,操作已停止"
                "\r\n游戏目录已恢复到开始之前的样子\r\n请腾出磁盘空间后再试!");
    return JournaledRun::JournalFailed;
}

}  // namespace

JournaledRun runJournaled(AppState& state, const std::string& kind, const StopToken& stop,
                          const std::function<WorkEnd(const RunContext&)>& work) {
    const Recovery earlier = recoverHeld(state);
    if (earlier == Recovery::Refused || journalKind(state) == JournalKind::Open) {
        return JournaledRun::EarlierRunPending;
    }
    if (const auto elsewhere = folderOnAnotherFileSystem(state)) {
        const std::string shown = escapeForDisplay(*elsewhere);
        appendLog(state, shown + "在另一个磁盘上,无法安全移动,已取消");
        showMessage("游戏目录中有位于其他磁盘的文件夹!",
                    shown +
                        "\r\n和Installcache不在同一个磁盘上,改动无法安全撤销\r\n没有做任何改动,"
                        "请把它移回游戏目录所在的磁盘后再试!");
        return JournaledRun::NoJournal;
    }
    auto started = RunJournal::start(state, kind);
    if (!started) {
        if (started.error().kind == JournalStartFault::EarlierRunOpen) {
            return JournaledRun::EarlierRunPending;
        }
        appendLog(state, "无法写入Installcache\\journal.txt,已取消");
        showMessage(
            "无法记录改动!",
            "Installcache目录无法写入,为保证出错时能够恢复,没有做任何改动\r\n请检查Installcache"
            "目录是否可以写入,然后再试!");
        return JournaledRun::NoJournal;
    }
    RunJournal& journal = **started;
    // However the run ends, what it changed is for the views of the folder to see.
    const FolderChangeCounted counted(state);
    WorkEnd end = WorkEnd::Keep;
    try {
        end = work(RunContext(state, &journal, playerDialogs(), stop));
    } catch (const JournalWriteFailed&) {
        return journalFailed(state, journal);
    } catch (...) {
        appendLog(state, journal.rollBack() ? "出错后游戏目录已恢复到开始之前的样子"
                                            : "出错后游戏目录没有完全恢复,下次启动时会继续恢复");
        throw;
    }
    // A work asked to stop ends at its next step, whatever it had done by then.
    if (stop.requested()) {
        if (!journal.rollBack()) {
            return putBackUnfinished(state);
        }
        appendLog(state, "已停止,游戏目录已恢复到开始之前的样子");
        return JournaledRun::Stopped;
    }
    if (end == WorkEnd::PutBack) {
        if (!journal.rollBack()) {
            return putBackUnfinished(state);
        }
        appendLog(state, "游戏目录已恢复到开始之前的样子");
        return JournaledRun::PutBack;
    }
    try {
        journal.close();
    } catch (const JournalWriteFailed&) {
        return journalFailed(state, journal);
    }
    return JournaledRun::Done;
}

// Meant for outcomes other than Done and Stopped, which have no text of their own and would get
// the default one, written for NoJournal.
std::string journaledRunError(JournaledRun outcome) {
    switch (outcome) {
        case JournaledRun::EarlierRunPending:
            return "Installcache\\journal.txt中上次的改动还没有恢复";
        case JournaledRun::JournalFailed:
            return "写入Installcache\\journal.txt失败";
        case JournaledRun::PutBackUnfinished:
            return "游戏目录没有完全恢复";
        default:
            return "无法写入Installcache\\journal.txt";
    }
}

}  // namespace tervalis
