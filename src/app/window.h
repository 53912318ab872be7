#pragma once

#include <chrono>
#include <functional>

struct GLFWwindow;

namespace tervalis::app {

// The window, its OpenGL context with a swap interval of 1, and Dear ImGui on it
// (dark style, no ini file, the embedded fonts). Nothing when the window cannot
// be created.
GLFWwindow* createWindow();
// Dear ImGui's backends and context; the window itself stays.
void destroyImGui();

// One frame: events, the size forced back, Dear ImGui's frame around `draw`,
// the clear, the draw data, the swap.
void renderFrame(GLFWwindow* window, const std::function<void()>& draw);

// Where the display does not pace the swap (Xvfb, some drivers), the loop would
// spin a core: it waits out the rest of the display's frame instead.
class FramePacer {
  public:
    FramePacer();
    void wait();

  private:
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace tervalis::app
