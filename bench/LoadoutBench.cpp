// The upgrades panel: its stats view drawn into a recording canvas, one frame
// of the open panel with its turning rig on llvmpipe (compare with
// BM_Render_EmptyFrame1280x720Plain of the same run), and stepping an
// equipment row through a large catalogue.
#include <GL/glew.h>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGame.h"
#include "BenchWindow.h"
#include "campaign/Campaign.h"
#include "core/Game.h"
#include "graphics/FontInfo.h"
#include "graphics/Model.h"
#include "library/LibraryCanvas.h"
#include "platform/TextLayout.h"
#include "platform/Time.h"
#include "platform/X11Connection.h"
#include "render/ScreenStuff.h"
#include "story/LoadoutItem.h"
#include "story/LoadoutUI.h"
#include "ui/Narrator.h"
#include "ui/RigPart.h"

namespace fs = std::filesystem;

namespace {

// Keeps nothing: what the panel costs itself, without a window.
class NullCanvas : public LibraryCanvas {
public:
    NullCanvas() { SetLibraryCanvas(this); }
    ~NullCanvas() override { SetLibraryCanvas(nullptr); }
    void FilledRect(const ScreenRect&, sf::Color) override {}
    void Line(float, float, float, float, sf::Color) override {}
    void Text(RenderText&, float, float, float, float) override {}
    ScreenRect Image(Bitmap&, const ScreenRect& layout, float, int, int) override { return layout; }
    void OutlinedBox(const ScreenRect&, float, uint32_t) override {}
    void Shape(const sf::Shape&, float) override {}
    void Step(const char*, const std::function<void()>&) override {}
    float WideWidth(const RenderText& text) override { return 0.01f * static_cast<float>(text.m_String.size()); }
};

class QuietNarrator : public Narrator {
public:
    QuietNarrator() { Narrator::SetInstance(this); }
    ~QuietNarrator() override { Narrator::SetInstance(nullptr); }

protected:
    void Enqueue(NarrationRequest) override {}
};

// Slots 0, 2 and 3, as the roguelike campaign uses them.
class ThreeSlotCampaign : public Campaign {
public:
    void UsableLoadoutSlots(int& mask) const override { mask = 13; }
};

void AddItems(Campaign& campaign, int count) {
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<LoadoutItem>();
        item->m_Name = "item" + std::to_string(i);
        item->m_Title = "Item " + std::to_string(i);
        // Most of a large catalogue is other slots and locked items: the walk skips them.
        item->m_Slot = i % 4;
        item->m_Locked = i % 3 != 0;
        item->m_Levels.push_back({ItemAugment{Augment_MoreHealth, 5.0f}});
        campaign.m_Items.push_back(std::move(item));
    }
}

fs::path LoadoutRunFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "run";
}

}  // namespace

// LoadoutUI::Draw of the stats view with three equipment rows (the points,
// boxes, cards, prices and dots), its texts laid out: at most 0.3 ms a frame,
// and no allocation.
static void BM_Story_LoadoutDrawStatsView(benchmark::State& state) {
    platform::FakeClock clock{1000000};
    platform::ScopedClockSource guard{&clock};
    BenchGame bench;
    Game& g = *bench.game;
    g.m_windowWidth = 1280;
    g.m_windowHeight = 720;
    g.m_LayoutWidth = 1152;
    for (FontInfo* font : {&g.m_FontRajdhaniBold, &g.m_FontRobotoMonoLight, &g.m_FontRajdhaniRegular})
        font->SetGlyphSourceForTests(std::make_unique<platform::FixedAdvanceGlyphs>());
    auto campaign = std::make_unique<ThreeSlotCampaign>();
    campaign->m_Name = "Bench";
    campaign->m_RigClass = 3;
    AddItems(*campaign, 12);
    ThreeSlotCampaign& current = *campaign;
    g.m_Campaigns.push_back(std::move(campaign));
    g.SetCurrentCampaign(&current);
    g.m_UnlockedShop = true;
    QuietNarrator narrator;
    NullCanvas canvas;
    {
        LoadoutUI panel;
        panel.InvokeSetUp();
        panel.Open();
        panel.m_StatsMenu.SetSelected(5, false);
        for (int i = 0; i < 3; ++i) panel.Draw();
        long allocations = 0;
        for (auto _ : state) {
            clock.AdvanceMs(16);
            t_Allocations = 0;
            t_CountAllocations = true;
            panel.Draw();
            t_CountAllocations = false;
            allocations += t_Allocations;
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
        SetModalFocus(&panel, false);
    }
}
BENCHMARK(BM_Story_LoadoutDrawStatsView)->Unit(benchmark::kMicrosecond);

// EquipmentMenuItem::Cycle over a 500-item catalogue: at most 20 us.
static void BM_Story_EquipmentCycle500Items(benchmark::State& state) {
    BenchGame bench;
    Game& g = *bench.game;
    Campaign& campaign = *g.m_Campaigns.front();
    campaign.m_RigClass = 3;
    AddItems(campaign, 500);
    QuietNarrator narrator;
    EquipmentMenuItem row;
    Menu menu(0.05f, 2);
    row.Init(&menu, &g.m_PlayerCars[0], 0);
    bool backward = false;
    for (auto _ : state) {
        row.Cycle(backward);
        // Round the whole catalogue both ways.
        if (!row.Highlighted()) backward = !backward;
    }
}
BENCHMARK(BM_Story_EquipmentCycle500Items)->Unit(benchmark::kMicrosecond);

// One frame of the open panel over a cleared window, its rig turning in the
// rig row: at most twice BM_Render_EmptyFrame1280x720Plain of the same run.
static void BM_Render_LoadoutFrame1280x720(benchmark::State& state) {
    if (!platform::HasDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path run = LoadoutRunFolder();
    if (!fs::is_directory(run / "Objects" / "Car")) {
        state.SkipWithError("build/run is not laid out");
        return;
    }
    const fs::path before = fs::current_path();
    fs::current_path(run);
    g_Game = new Game();
    Game& game = *g_Game;
    OpenBenchWindow(game, 1280, 720);
    game.m_ScreenStuff.CreateTargets(1280, 720);
    game.m_Bloom = false;
    game.m_MotionBlur = false;
    game.m_NumPlayers = 1;
    game.m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
    game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
    game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
    const char* const parts[5] = {"-body", "-stripes", "-wings", "-accents", "-extras"};
    const char* const names[5] = {"Body", "Stripes", "Wings", "Accents", "Extras"};
    for (int p = 0; p < 5; ++p) {
        RigPart part;
        part.m_Name = names[p];
        part.m_Model = std::make_unique<Model>(4);
        part.m_Model->Load(std::string("Objects\\Car\\ruzezi") + parts[p] + ".obj", 1, nullptr, false);
        part.m_Model->RecalculateNormals();
        game.m_RigParts[0].push_back(std::move(part));
    }
    game.m_PlayerRigAppearances[0].m_Parts = &game.m_RigParts[0];
    game.m_UnlockedShop = true;
    QuietNarrator narrator;
    {
        LoadoutUI panel;
        panel.InvokeSetUp();
        panel.Open();
        for (auto _ : state) {
            game.m_ScreenStuff.ClearScreen();
            panel.Draw();
            game.m_ScreenStuff.ApplyMotionBlur(0.5f);
            game.m_ScreenStuff.BloomAndComposite();
            game.m_Window->display();
            glFinish();
        }
        SetModalFocus(&panel, false);
    }
    game.m_ScreenStuff.ReleaseTargets();
    GraphicsBase::ReleaseMatching(nullptr);
    game.m_Window->setActive(false);
    delete g_Game;
    g_Game = nullptr;
    fs::current_path(before);
}
BENCHMARK(BM_Render_LoadoutFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(2.0);
