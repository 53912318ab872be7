#include "app/window.h"
#include "app/window_size.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "app/font_texture.h"
#include "app/fonts.h"
#include "app/full_atlas.h"
#include "platform/platform.h"
#include "state/build_settings.h"

namespace tervalis::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFallbackRefreshRate = 60;
// Frames at full rate after the last input: a click, a hover or a popup needs
// a few frames to settle.
constexpr auto kAfterInput = std::chrono::milliseconds(500);
constexpr double kIdleWaitSeconds = 0.25;

std::atomic<Clock::rep> g_lastInput{0};

// The atlas with the full Chinese ranges, wanted where the Chinese font is
// there: built on a thread of its own from the first frame on.
bool g_fullAtlasWanted = false;
std::unique_ptr<FullAtlasBuilder> g_fullAtlas;
std::function<void(const std::string&)> g_log;
bool g_oneChannelFonts = false;

void noteInput() {
    g_lastInput = Clock::now().time_since_epoch().count();
}

std::atomic<bool> g_focusRegained{false};

// Dear ImGui's backend keeps these and calls them before its own.
void watchInput(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { noteInput(); });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { noteInput(); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { noteInput(); });
    glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { noteInput(); });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned int) { noteInput(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { noteInput(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int focused) {
        noteInput();
        if (focused == GLFW_TRUE) {
            g_focusRegained = true;
        }
    });
}

// Between frames, once the builder is done: the frame that follows draws with it.
void swapInFullAtlas() {
    if (!g_fullAtlas) {
        return;
    }
    AtlasPtr atlas = g_fullAtlas->take();
    if (!atlas) {
        return;
    }
    g_fullAtlas.reset();
    uploadFontTexture(*atlas, g_oneChannelFonts);
    const AtlasPtr old = replaceAtlas(ImGui::GetIO(), std::move(atlas));
    destroyFontTexture(*old);
}

}  // namespace

GLFWwindow* createWindow() {
    GLFWwindow* window =
        glfwCreateWindow(kWindowWidth, kWindowHeight, build::kTitle, nullptr, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    watchInput(window);
    noteInput();
    return window;
}

void createImGui(GLFWwindow* window, std::function<void(const std::string& line)> log) {
    g_log = std::move(log);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // The backend uploads an RGBA font texture the first time it makes its
    // device objects. Made now, while the atlas holds only the small built-in
    // font, that texture is dropped for the window's own.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    g_oneChannelFonts = canSwizzleTextures(window);
    // The first frames show the program's own texts; names from outside (a
    // file in the log) show in full once the full ranges are rasterised.
    g_fullAtlasWanted = loadStartFonts(io);
    uploadFontTexture(*io.Fonts, g_oneChannelFonts);
}

void destroyImGui() {
    g_fullAtlas.reset();
    destroyFontTexture(*ImGui::GetIO().Fonts);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    g_log = nullptr;
}

void renderFrame(GLFWwindow* window, const std::function<void()>& draw) {
    glfwPollEvents();
    glfwSetWindowSize(window, kWindowWidth, kWindowHeight);
    swapInFullAtlas();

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
    // Started once the first frame is on screen, the rasterising never holds it up.
    if (g_fullAtlasWanted) {
        g_fullAtlasWanted = false;
        try {
            g_fullAtlas = std::make_unique<FullAtlasBuilder>([] { glfwPostEmptyEvent(); });
        } catch (const platform::ThreadStartError& error) {
            g_log(error.what());
        }
    }
}

FramePacer::FramePacer() {
    const GLFWvidmode* mode =
        glfwGetPrimaryMonitor() != nullptr ? glfwGetVideoMode(glfwGetPrimaryMonitor()) : nullptr;
    const int rate =
        mode != nullptr && mode->refreshRate > 0 ? mode->refreshRate : kFallbackRefreshRate;
    period_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    next_ = Clock::now() + period_;
}

void FramePacer::wait(bool moving) {
    const auto now = Clock::now();
    const Clock::time_point lastInput{Clock::duration(g_lastInput.load())};
    if (!moving && now - lastInput > kAfterInput) {
        // Input during the wait ends it; the frame that follows draws it.
        glfwWaitEventsTimeout(kIdleWaitSeconds);
        next_ = Clock::now() + period_;
        return;
    }
    // A swap paced by the display has already used up the frame.
    if (now < next_) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else {
        next_ = now + period_;
    }
}

bool focusRegained() {
    return g_focusRegained.exchange(false);
}

}  // namespace tervalis::app
