#pragma once

#include <functional>
#include <utility>

#include "state/app_state.h"

namespace tervalis::test {

// Publishes the state's release with `change` made to a copy of it, as a
// fetch does.
inline void changeRelease(AppState& state, const std::function<void(Release&)>& change) {
    Release release = *state.release();
    change(release);
    state.publish(std::move(release));
}

}  // namespace tervalis::test
