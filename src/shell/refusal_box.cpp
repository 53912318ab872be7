/*
 * Builds and shows the box for a refused release from its Chinese words: what failed, that nothing
 * was changed, then the advice.
 */
#include "shell/refusal_box.h"

#include "shell/refusal_words.h"
#include "state/app_state.h"

namespace tervalis {

std::string refusalBoxText(ReleaseRefusal kind) {
    const RefusalWords words = chineseRefusalWords(kind);
    std::string text = std::string("获取到的插件发布未通过校验,已拒绝:\r\n") + words.what +
                       "\r\n没有下载或改动任何文件\r\n" + words.advice;
    // Only advice about a file gets the colon and the extra line.
    if (words.file != nullptr) {
        text += std::string(":\r\n") + words.file;
    }
    return text;
}

void showReleaseRefusal(ReleaseRefusal kind) {
    showMessage(kRefusalCaption, refusalBoxText(kind));
}

}  // namespace tervalis
