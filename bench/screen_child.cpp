// tervalis-bench-screen frames LINES FRAMES log|main: the main screen drawn
// headless on its log tab or its first tab with a log of LINES lines; prints
// the median frame time ("frame_seconds") and what the last frame drew
// ("vertices").
// tervalis-bench-screen atlas full|start: the font atlas the window builds on
// a worker with the full Chinese ranges, or the one it builds before its first
// frame with the glyphs of its own texts; prints "build_seconds", "texture",
// "glyphs" and "memory_kib".
// tervalis-bench-screen tab LABEL: where the main screen shows the tab LABEL,
// as "x" and "y" of its centre, for a click on the real window.

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "app/screen.h"
#include "compare.h"
#include "process.h"

using namespace tervalis;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBatches = 25;

void createContext() {
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(340.0f, 550.0f);
    io.DeltaTime = 1.0f / 60.0f;
}

// Calls `found` with the tab bar and the tab labelled `label`.
template <typename Found>
void withTab(const char* label, Found found) {
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
        if (ImGuiTabBar* bar = g.TabBars.TryGetMapData(i)) {
            for (const ImGuiTabItem& tab : bar->Tabs) {
                if (std::strcmp(bar->GetTabName(&tab), label) == 0) {
                    found(*bar, tab);
                }
            }
        }
    }
}

// Selects a tab for the next frame, as a click on it would.
void openTab(const char* label) {
    withTab(label,
            [](ImGuiTabBar& bar, const ImGuiTabItem& tab) { bar.NextSelectedTabId = tab.ID; });
}

int frames(std::size_t lines, int count, bool logTab) {
    static AppState state;
    state.showOrderPuzzle = false;
    for (std::size_t i = 0; i < lines; ++i) {
        appendLog(state, "ARCDPS插件文件未发现开始下载文件 " + std::to_string(i));
    }
    SettingsStore settings;
    app::Screen screen{state, settings, RemoteSource{}, [](const std::string&) { return true; },
                       [](int) {}};
    createContext();
    app::loadFonts(ImGui::GetIO());
    const auto frame = [&] {
        ImGui::NewFrame();
        app::drawPanel(screen);
        ImGui::Render();
    };
    // A tab bar lays its tabs out in its second frame.
    frame();
    frame();
    if (logTab) {
        openTab("安装日志");
    }
    frame();
    frame();
    std::vector<double> perFrame;
    const int batch = count / kBatches > 0 ? count / kBatches : 1;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            frame();
        }
        perFrame.push_back(std::chrono::duration<double>(Clock::now() - start).count() / batch);
    }
    std::cout << "frame_seconds " << bench::median(perFrame) << "\n";
    std::cout << "vertices " << ImGui::GetDrawData()->TotalVtxCount << "\n";
    return 0;
}

int tabCentre(const std::string& label) {
    static AppState state;
    state.showOrderPuzzle = false;
    SettingsStore settings;
    app::Screen screen{state, settings, RemoteSource{}, [](const std::string&) { return true; },
                       [](int) {}};
    createContext();
    app::loadFonts(ImGui::GetIO());
    // A tab bar lays its tabs out in its second frame.
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        app::drawPanel(screen);
        ImGui::Render();
    }
    bool found = false;
    withTab(label.c_str(), [&](const ImGuiTabBar& bar, const ImGuiTabItem& tab) {
        std::cout << "x " << bar.BarRect.Min.x + tab.Offset + tab.Width / 2.0f << "\n";
        std::cout << "y " << (bar.BarRect.Min.y + bar.BarRect.Max.y) / 2.0f << "\n";
        found = true;
    });
    return found ? 0 : 1;
}

int atlas(bool full) {
    createContext();
    ImGuiIO& io = ImGui::GetIO();
    bench::resetPeakMemory();
    const long before = bench::peakMemoryKiB();
    const auto start = Clock::now();
    if (full) {
        app::loadFonts(io);
    } else {
        app::loadStartFonts(io);
    }
    // What the window uploads where the texture swizzle is there.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "build_seconds " << seconds << "\n";
    std::cout << "texture " << width << "x" << height << "\n";
    std::cout << "glyphs " << io.Fonts->Fonts[0]->Glyphs.Size << "\n";
    std::cout << "memory_kib " << bench::peakMemoryKiB() - before << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "frames") {
        return frames(std::stoul(args[1]), std::stoi(args[2]), args[3] == "log");
    }
    if (args.size() == 2 && args[0] == "atlas") {
        return atlas(args[1] == "full");
    }
    if (args.size() == 2 && args[0] == "tab") {
        return tabCentre(args[1]);
    }
    std::cerr << "usage: tervalis-bench-screen frames LINES FRAMES log|main | atlas full|start | "
                 "tab LABEL\n";
    return 2;
}
