/*
 * Gives failed jobs their texts: the exception in flight is rethrown to learn its type, then
 * worded for the log.
 */
#include "shell/job.h"

#include <exception>
#include <filesystem>
#include <new>

#include "state/text_escape.h"

namespace tervalis {

std::string currentErrorText() {
    try {
        // Needs a caller inside a catch block; with no exception in flight, this throw ends the
        // program.
        throw;
    } catch (const std::bad_alloc&) {
        return "内存不足(std::bad_alloc)";
    } catch (const std::exception& error) {
        // A file-system error names paths, which may hold anything.
        return escapeForDisplay(error.what());
    } catch (...) {
        return "未知错误";
    }
}

void logJobFailure(AppState& state, const std::string& name, const std::string& error) {
    appendLog(state, name + "意外中止:" + error);
}

}  // namespace tervalis
