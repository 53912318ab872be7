#include "app/full_atlas.h"

#include <imgui.h>

#include <utility>

#include "app/fonts.h"

namespace tervalis::app {

void AtlasDeleter::operator()(ImFontAtlas* atlas) const {
    IM_DELETE(atlas);
}

// The thread touches only its own atlas. Dear ImGui's allocator also counts
// live allocations in the current context for its metrics window, which this
// program never shows; that count is all the thread shares with the frames.
FullAtlasBuilder::FullAtlasBuilder(std::function<void()> done) : atlas_(IM_NEW(ImFontAtlas)()) {
    thread_ = std::thread([this, done = std::move(done)] {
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
