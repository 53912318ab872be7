#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct ImFontAtlas;
struct ImGuiIO;

namespace tervalis::app {

// A font atlas made and freed by Dear ImGui's allocator, as the context frees
// the one it holds.
struct AtlasDeleter {
    void operator()(ImFontAtlas* atlas) const;
};
using AtlasPtr = std::unique_ptr<ImFontAtlas, AtlasDeleter>;

// Rasterises the fonts with the full Chinese ranges on a thread of its own, into
// an atlas of its own: Dear ImGui adds glyphs only by building an atlas anew,
// which takes far longer than a frame.
class FullAtlasBuilder {
  public:
    // `done` runs on the builder's thread once the atlas is ready.
    explicit FullAtlasBuilder(std::function<void()> done);
    // Waits for the thread: it allocates through Dear ImGui, whose context must
    // outlive it.
    ~FullAtlasBuilder();
    FullAtlasBuilder(const FullAtlasBuilder&) = delete;
    FullAtlasBuilder& operator=(const FullAtlasBuilder&) = delete;

    // The built atlas, once; nothing while it is being built.
    AtlasPtr take();

  private:
    AtlasPtr atlas_;
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

// Puts `atlas` in place of the context's atlas and hands back the one it had.
// Only between frames: the frame's fonts come from the atlas at its start.
AtlasPtr replaceAtlas(ImGuiIO& io, AtlasPtr atlas);

}  // namespace tervalis::app
