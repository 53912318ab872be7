#include "shell/folder_refusal.h"

#include <utility>

#include "shell/startup_checks.h"
#include "state/folder_guard.h"
#include "state/text_escape.h"

namespace tervalis {

void reportRefusal(AppState& state, const Error<LockRefusal>& refusal) {
    switch (refusal.kind) {
        case LockRefusal::InUse:
            showMessage("游戏目录正被占用!",
                        "另一个安装或卸载正在使用这个游戏目录\r\n请等它结束后再试!");
            appendLog(state, "另一个安装或卸载正在使用这个游戏目录,已取消");
            return;
        case LockRefusal::NoPermission: {
            const std::string shown = escapeForDisplay(refusal.text);
            showMessage("游戏目录无法写入!", notWritableText(shown));
            appendLog(state, "无法在游戏目录中写入文件:" + shown + ",已取消");
            return;
        }
        case LockRefusal::Unavailable:
            // The error names what is in the way: the cache folder, or the lock file.
            showMessage(
                "无法锁定游戏目录!",
                refusal.text == gamePath(state, "\\Installcache")
                    ? "游戏目录下的Installcache不是文件夹\r\n请删除或改名这个文件后再试!"
                    : "无法创建" + refusal.text + "\r\n请删除这个同名的文件夹或链接后再试!");
            appendLog(state, "无法锁定游戏目录,已取消");
            return;
        case LockRefusal::OutsideLink: {
            const std::string shown = escapeForDisplay(refusal.text);
            showMessage("游戏目录中有指向外部的链接!",
                        shown + "\r\n指向游戏目录以外的位置\r\n请删除这个链接后再试!");
            appendLog(state, shown + "指向游戏目录以外的位置,已取消");
            return;
        }
    }
}

std::optional<GameFolderLock> lockGameFolder(AppState& state, LockRefusal* refusal) {
    auto lock = GameFolderLock::take(state);
    if (lock) {
        // Moves the lock out of the result, so the caller owns it from here.
        return std::move(lock).value();
    }
    reportRefusal(state, lock.error());
    if (refusal != nullptr) {
        *refusal = lock.error().kind;
    }
    return std::nullopt;
}

// True means refused, the opposite sense of lockGameFolder's filled optional. When nothing is
// refused, *refusal is left as it was.
bool refuseOutsideLink(AppState& state, LockRefusal* refusal, const std::string& scope) {
    const auto inside = writtenFoldersStayInside(state, scope);
    if (inside) {
        return false;
    }
    reportRefusal(state, inside.error());
    if (refusal != nullptr) {
        *refusal = inside.error().kind;
    }
    return true;
}

}  // namespace tervalis
