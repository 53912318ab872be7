/*
 * Cuts the construction line off a state's log if the log starts with it, and otherwise returns
 * the log whole.
 */
#include "support/log.h"

namespace tervalis::test {

std::string logAfterConstruction(const AppState& state) {
    static const std::string kConstruction = "插件数据初始化完成\r\n";
    const std::string log = state.logText();
    return log.rfind(kConstruction, 0) == 0 ? log.substr(kConstruction.size()) : log;
}

}  // namespace tervalis::test
