#include "app/full_atlas.h"

#include <imgui.h>

#include <utility>

#include "app/fonts.h"
#include "platform/platform.h"

namespace tervalis::app {

void AtlasDeleter::operator()(ImFontAtlas* atlas) const {
    IM_DELETE(atlas);
}

// The thread touches only its own atlas, and one thing it cannot avoid: Dear
// ImGui's allocator counts live allocations in the current context, unlocked,
// for a metrics window this program never shows. A count the frames may see
// off by a few is all the two threads share.
FullAtlasBuilder::FullAtlasBuilder(std::function<void()> done) : atlas_(IM_NEW(ImFontAtlas)()) {
    thread_ = platform::startThread("完整字库", [this, done = std::move(done)] {
        buildFullAtlas(*atlas_);
        ready_.store(true, std::memory_order_release);
        done();
    });
}

FullAtlasBuilder::~FullAtlasBuilder() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

AtlasPtr FullAtlasBuilder::take() {
    if (!ready_.load(std::memory_order_acquire)) {
        return nullptr;
    }
    // The thread has only `done` left to run.
    if (thread_.joinable()) {
        thread_.join();
    }
    return std::move(atlas_);
}

AtlasPtr replaceAtlas(ImGuiIO& io, AtlasPtr atlas) {
    AtlasPtr old(io.Fonts);
    io.Fonts = atlas.release();
    return old;
}

}  // namespace tervalis::app
