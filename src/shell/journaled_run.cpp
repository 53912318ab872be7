#include "shell/journaled_run.h"

#include "shell/recovery.h"

namespace tervalis {

namespace {

// The journal leaves the state when the run ends, however it ends.
class Attached {
  public:
    Attached(AppState& state, RunJournal& journal) : state_(state) { state.journal = &journal; }
    ~Attached() { state_.journal = nullptr; }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    AppState& state_;
};

}  // namespace

JournaledRun runJournaled(AppState& state, const std::string& kind,
                          const RunJournal::Options& options, const std::function<void()>& work) {
    recoverHeld(state);
    const auto journal = RunJournal::start(state, kind, options);
    if (!journal) {
        appendLog(state, "无法写入Installcache\\journal.txt,已取消");
        showMessage(
            "无法记录改动!",
            "Installcache目录无法写入,为了能在出错时恢复,没有做任何改动\r\n请检查Installcache"
            "目录是否可以写入后再试!");
        return JournaledRun::NoJournal;
    }
    try {
        const Attached attached(state, *journal);
        work();
    } catch (const RunStopped&) {
        journal->rollBack();
        appendLog(state, "已停止,游戏目录已恢复到开始之前的样子");
        return JournaledRun::Stopped;
    } catch (...) {
        journal->rollBack();
        appendLog(state, "出错后游戏目录已恢复到开始之前的样子");
        throw;
    }
    journal->close();
    return JournaledRun::Done;
}

}  // namespace tervalis
