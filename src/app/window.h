#pragma once

#include <chrono>
#include <functional>
#include <string>

struct GLFWwindow;

namespace tervalis::app {

// The window and its OpenGL context with a swap interval of 1, its input
// watched for the frame pacer. Nothing when the window cannot be created.
GLFWwindow* createWindow();
// Dear ImGui on the window: dark style, GLFW and OpenGL 3 backends, no ini
// file, the embedded fonts with the glyphs of the program's own texts. The
// full Chinese ranges follow once rasterised off the drawing thread; when that
// thread cannot start, `log` gets the line that says so and the window keeps
// the glyphs it has.
void createImGui(GLFWwindow* window, std::function<void(const std::string& line)> log);
void destroyImGui();

// One frame: events, the size forced back, the full font atlas put in once it
// is ready, Dear ImGui's frame around `draw`, the clear, the draw data, the swap.
void renderFrame(GLFWwindow* window, const std::function<void()>& draw);

// True once after the window got the focus back: the player may have been
// at the game folder meanwhile.
bool focusRegained();

// Decides when the next frame is drawn. While the screen moves by itself (an
// install, a box on screen) or the player has just used the mouse or the keys,
// frames come at the display's rate, also where the display does not pace the
// swap (Xvfb, some drivers). Otherwise the loop sleeps until input arrives or
// a short timeout passes, so an idle window costs next to nothing and a log
// line written in the background still shows within a fraction of a second.
class FramePacer {
  public:
    FramePacer();
    void wait(bool moving);

  private:
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace tervalis::app
