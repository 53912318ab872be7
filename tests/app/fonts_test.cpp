#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <future>

#include "app/full_atlas.h"
#include "screen_fixture.h"
#include "shell/actions.h"
#include "state/catalogue.h"
#include "support/wait.h"

namespace tervalis {
namespace {

using test::Glyphs;
using test::ScreenFixture;

// The characters of `text` that the font of the last frame has no glyph for.
std::string withoutGlyphs(const std::string& text) {
    std::string missing;
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end;) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        if (c >= 0x20 && GImGui->Font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) {
            missing.append(at, static_cast<std::size_t>(length));
        }
        at += length;
    }
    return missing;
}

// True when the last frame drew the character with its own glyph: a vertex
// sits on the glyph's corner in the atlas.
bool drewGlyph(ImWchar c) {
    const ImFontGlyph* glyph = GImGui->Font->FindGlyphNoFallback(c);
    if (glyph == nullptr) {
        return false;
    }
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            if (vertex.uv.x == glyph->U0 && vertex.uv.y == glyph->V0) {
                return true;
            }
        }
    }
    return false;
}

void uninstall(ScreenFixture& f) {
    f.game.write("\\addons\\arcdps\\arcdps.ini", "settings");
    const auto job = startUninstall(f.game.state);
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->waitFor(test::kWaitLimit));
}

// The window starts with only the glyphs of the program's own texts: every
// screen it can show draws each of its characters with its own glyph.
TEST(Fonts, FirstAtlasHoldsEveryCharacterOfTheScreens) {
    const std::vector<std::pair<const char*, std::function<void(ScreenFixture&)>>> screens = {
        {"main tab, DX11 with d912pxy",
         [](ScreenFixture& f) {
             f.game.state.dxMode = 1;
             f.game.select({kArcdps, kD912pxy});
         }},
        {"the order puzzle", [](ScreenFixture& f) { f.game.state.showOrderPuzzle = true; }},
        {"main tab after a game update",
         [](ScreenFixture& f) {
             f.game.write("\\bin64\\d3d9.dll", "loader-d3d9");
             f.changeTheGame(true);
         }},
        {"log tab after an uninstall",
         [](ScreenFixture& f) {
             uninstall(f);
             f.harness.click("安装日志");
         }},
        {"help tab", [](ScreenFixture& f) { f.harness.click("帮助"); }},
        {"the doctor's report",
         [](ScreenFixture& f) {
             f.game.write("\\dxgi.dll", "a proxy of someone else's");
             f.harness.click("检查");
             test::waitFor([&] { return f.harness.showsText("发现1个问题"); }, "the report");
         }},
    };
    for (const auto& [name, show] : screens) {
        ScreenFixture f(Glyphs::ProgramTexts);
        // A tab bar lays its tabs out in its second frame.
        f.harness.frames(2);
        show(f);
        f.harness.frames(2);
        f.harness.showsText("");
        EXPECT_NE(f.harness.text().find("安装"), std::string::npos) << name;
        const std::string missing = withoutGlyphs(f.harness.text());
        EXPECT_TRUE(missing.empty()) << name << ", no glyph for: " << missing;
    }
}

// A name from outside the program, with characters that none of its texts
// use: the first frames draw the fallback glyph, and once the atlas with the
// full ranges is in, the name's own glyphs.
TEST(Fonts, LogLineIsDrawnWithItsRareCharactersOnceTheFullAtlasIsIn) {
    ScreenFixture f(Glyphs::ProgramTexts);
    const std::vector<ImWchar> rare = {0x9F98, 0x9F49, 0x7228};
    appendLog(f.game.state, "删除\\addons\\arcdps\\龘齉爨.dll成功");
    f.harness.frames(2);
    f.harness.click("安装日志");
    ASSERT_TRUE(f.harness.showsText("龘齉爨.dll"));
    f.harness.frame();
    const ImFont* first = GImGui->Font;
    EXPECT_LT(first->Glyphs.Size, 2000);
    EXPECT_TRUE(drewGlyph(0x5220)) << "删";
    for (const ImWchar c : rare) {
        EXPECT_EQ(first->FindGlyphNoFallback(c), nullptr);
    }

    std::promise<void> done;
    app::FullAtlasBuilder builder([&] { done.set_value(); });
    done.get_future().wait();
    app::AtlasPtr full = builder.take();
    ASSERT_TRUE(full);
    EXPECT_FALSE(builder.take()) << "taken once";
    app::replaceAtlas(ImGui::GetIO(), std::move(full));
    f.harness.frame();

    EXPECT_GT(GImGui->Font->Glyphs.Size, 20000);
    EXPECT_TRUE(drewGlyph(0x5220)) << "删";
    for (const ImWchar c : rare) {
        EXPECT_TRUE(drewGlyph(c)) << std::hex << c;
    }
}

// Closing the window while the atlas is still being built: the builder's end
// waits for its thread, which then touches nothing that is gone.
TEST(Fonts, BuilderDroppedWhileBuildingWaitsForItsThread) {
    ScreenFixture f(Glyphs::ProgramTexts);
    bool finished = false;
    {
        app::FullAtlasBuilder builder([&] { finished = true; });
    }
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace tervalis
