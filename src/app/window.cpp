#include "app/window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <thread>

#include "app/fonts.h"

namespace tervalis::app {

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 550;
constexpr int kFallbackRefreshRate = 60;

}  // namespace

GLFWwindow* createWindow() {
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "Tervalis2.0.5b", nullptr, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    loadFonts(io);
    return window;
}

void destroyImGui() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void renderFrame(GLFWwindow* window, const std::function<void()>& draw) {
    glfwPollEvents();
    glfwSetWindowSize(window, kWidth, kHeight);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.45f, 0.55f, 0.60f, 1.00f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

FramePacer::FramePacer() {
    const GLFWvidmode* mode =
        glfwGetPrimaryMonitor() != nullptr ? glfwGetVideoMode(glfwGetPrimaryMonitor()) : nullptr;
    const int rate =
        mode != nullptr && mode->refreshRate > 0 ? mode->refreshRate : kFallbackRefreshRate;
    period_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / rate));
    next_ = std::chrono::steady_clock::now() + period_;
}

// A swap paced by the display has already used up the frame: nothing to wait for.
void FramePacer::wait() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else {
        next_ = now + period_;
    }
}

}  // namespace tervalis::app
