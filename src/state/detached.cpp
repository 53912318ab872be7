/*
 * Moves the body into the new thread's closure, so it outlives the returning call.
 */
#include "state/detached.h"

#include <thread>
#include <utility>

namespace tervalis {

void runDetached(std::function<void()> body) {
    std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
        }
    }).detach();
}

}  // namespace tervalis
