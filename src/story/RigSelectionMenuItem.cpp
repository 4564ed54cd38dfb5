/*
 * Lets a player step through the unlocked rig skins and draws the current one with its name, class
 * and a model preview. Keys, controller buttons and clicks end in ChangeRig or the customize
 * callback. ChangeRig stores the choice in the Game's m_SelectedRig slot for Player(), and DrawRow
 * picks it up from there, renewing the texts only when the value has changed. Init has to run
 * before the first draw, since it gives the texts their fonts.
 */
#include "story/RigSelectionMenuItem.h"

#include <GL/glew.h>
#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/GlCheck.h"
#include "graphics/Model.h"
#include "library/LibraryCanvas.h"
#include "library/SongSelectionAssets.h"
#include "render/RigAppearance.h"
#include "story/DrawItemModel.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutSounds.h"
#include "story/LoadoutUI.h"
#include "story/RigNames.h"
#include "ui/Menu.h"
#include "ui/RigPart.h"

namespace {

constexpr int kLoadoutRigCount = 7;

std::string RigTableText(const std::map<int32_t, std::string>& table, int key) {
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

const KeyBinding kRigConfirmKey{sf::Keyboard::Return};

}  // namespace

int CountColorableParts(const std::vector<RigPart>* parts) {
    if (!parts) return 0;
    int n = 0;
    while (n < 4 && static_cast<size_t>(n) < parts->size()) {
        const Model* model = (*parts)[static_cast<size_t>(n)].m_Model.get();
        // The first gap ends the count: with models in parts 0, 1 and 3 but not 2, the result is
        // 2.
        if (!model || model->IsEmpty()) break;
        ++n;
    }
    return n;
}

void RigSelectionMenuItem::Init(Menu* menu) {
    MenuItem::Init(menu, " ", "", nullptr, nullptr);
    Game* game = Game::Get();
    FontInfo* bold = game ? &game->m_FontRajdhaniBold : nullptr;
    for (RenderText* text : {&m_ClassText, &m_NameText}) {
        text->SetFont(bold, 0.02f, 2);
        text->SetColors(sf::Color::White, sf::Color::Transparent);
    }
    m_CustomizeText.SetFont(bold, LineHeight() * 0.5f, 2);
    m_CustomizeText.SetString("CUSTOMIZE");
    const float side = LineHeight() * 0.5f;
    m_Prompt.SetLayout({0.0f, 0.0f, side, side}, 2, kRigConfirmKey, -1, 2);
    // No rig or valid class is -1, so the next draw sets the name, and the class once it lies
    // within 1 to 4.
    m_ClassShown = m_RigShown = -1;
}

int RigSelectionMenuItem::Player() const {
    const LoadoutUI* panel = LoadoutUI::Owning(this);
    return panel ? panel->m_Player : 0;
}

// Packs the unlocked rigs into a list, finds the selected one and moves one place with
// wrap-around. Mask 37 (bits 0, 2 and 5) gives 0, 2, 5; from rig 5 the next step makes c 3, which
// wraps to 0 and selects rig 0.
void RigSelectionMenuItem::ChangeRig(bool previous) {
    Game* game = Game::Get();
    if (!game) return;
    const int player = Player();
    const uint32_t mask = game->m_BadgeAndSkinMask;
    int unlocked[kLoadoutRigCount];
    int j = 0;
    for (int rig = 0; rig < kLoadoutRigCount; ++rig)
        if (mask & (1u << rig)) unlocked[j++] = rig;
    if (j == 0) return;
    const int selected = RelaxedLoad(game->m_SelectedRig[player]);
    // A selected rig that is not unlocked leaves c at 0, so stepping starts from the first
    // unlocked one.
    int c = 0;
    for (int i = 0; i < j; ++i)
        if (unlocked[i] == selected) c = i;
    PlaySettingAdjustSound();
    c += previous ? -1 : 1;
    if (c < 0) c = j - 1;
    if (c > j - 1) c = 0;
    // Stored before the panel rebuilds its colour menu, so a rebuild that reads the selection
    // finds the new rig.
    RelaxedStore(game->m_SelectedRig[player], static_cast<int16_t>(unlocked[c]));
    SayInterrupting(RigTableText(g_RigDisplayNames, unlocked[c]) + ". " + RigTableText(g_RigDescriptions, unlocked[c]));
    if (LoadoutUI* panel = LoadoutUI::Owning(this)) panel->BuildColorMenu();
}

bool RigSelectionMenuItem::OnKeyPressed(int key) {
    if (key == sf::Keyboard::Left) ChangeRig(true);
    if (key == sf::Keyboard::Right) ChangeRig(false);
    if (key == sf::Keyboard::Return && m_Customizable && m_CustomizeCallback) m_CustomizeCallback();
    return false;
}

bool RigSelectionMenuItem::OnAction(const ControllerEvent& event) {
    // Acting on the press alone keeps one push from stepping twice.
    if (event.released) return false;
    if (event.button == 10 || event.button == 16) ChangeRig(true);
    if (event.button == 11 || event.button == 17) ChangeRig(false);
    if (event.button == 2 && m_Customizable && m_CustomizeCallback) m_CustomizeCallback();
    return false;
}

bool RigSelectionMenuItem::OnMouseReleased() {
    float mx = 0.0f, my = 0.0f;
    if (!LoadoutMouse(mx, my)) return true;
    const ScreenRect r = GetRect();
    // The customize area is tested before the halves, or a click on it would change the rig
    // instead.
    if (m_Customizable && mx >= r.x + 0.384f && mx <= r.x + 0.384f + 0.283f && my >= r.y + 0.236f &&
        my <= r.y + 0.236f + 0.033f) {
        if (m_CustomizeCallback) m_CustomizeCallback();
        return true;
    }
    ChangeRig(mx < r.x + r.w / 2.0f);
    return true;
}

ScreenRect RigSelectionMenuItem::GetBounds(float x, float y) { return {x, y, 0.63f, 0.268f}; }

float RigSelectionMenuItem::DrawRow(float x, float y) {
    Game* game = Game::Get();
    if (!game) return 0.321f;
    const int player = Player();
    const int32_t rigClass = RigClassInEffect();
    // The range check guards kClasses, indexed by class minus one; a class outside 1 to 4 leaves
    // the last text standing.
    if (rigClass != m_ClassShown && rigClass >= 1 && rigClass <= 4) {
        static const char* const kClasses[4] = {"CLASS I", "CLASS II", "CLASS III", "CLASS IV"};
        m_ClassShown = rigClass;
        m_ClassText.SetString(kClasses[rigClass - 1]);
    }
    const int rig = RelaxedLoad(game->m_SelectedRig[player]);
    if (rig != m_RigShown) {
        m_RigShown = rig;
        m_NameText.SetString(RigTableText(g_RigDisplayNames, rig));
    }
    const bool selected = IsSelected();
    const float alpha = selected ? 1.0f : 0.5f;
    // A rig outside the table, or one without parts, has nothing to show.
    const RigAppearance* model = game->GetRigModel(rig);
    if (model && model->m_Parts && !model->m_Parts->empty()) {
        // The rig read once above: the main thread may step it meanwhile.
        const RigCustomization* colours = &game->m_RigCustomization[player][rig];
        const ScreenRect view{x + 0.2f, y - 0.015f, 0.422f, 0.266f};
        // Pointers and rectangle are captured by value, so the step does not depend on this call's
        // locals.
        Canvas().Step("rig preview", [model, colours, view] {
            DrawItemModel(view, model, colours);
            // glUseProgram is a GLEW function pointer and stays null until GLEW has loaded, as in
            // a run without GL.
            if (glUseProgram != nullptr) GL_CHECK(glDisable(GL_DEPTH_TEST));
        });
    }
    Canvas().Text(m_NameText, x + 0.051f, y + 0.067f, alpha);
    Canvas().Text(m_ClassText, x + 0.051f, y + 0.097f, alpha);
    DrawLoadoutArrow(g_RightArrowGrayImage, x, y + 0.067f, alpha);
    if (selected) {
        const float pulse = LoadoutPulse();
        DrawLoadoutArrow(g_LeftArrowYellowImage, x, y + 0.097f, pulse);
        DrawLoadoutArrow(g_RightArrowYellowImage, x + 0.608f, y + 0.097f, pulse);
        if (m_Customizable) {
            const float side = LineHeight() * 0.5f;
            const float promptX = x + 0.608f - side;
            // The prompt is placed anew at each such draw because it follows the row; Init only
            // gives it a size at the origin.
            m_Prompt.SetLayout({promptX, y + 0.24f, side, side}, 2, kRigConfirmKey, -1, 2);
            Canvas().Step("customize prompt", [this] { m_Prompt.Draw(1.0f); });
            Canvas().Text(m_CustomizeText, promptX - 0.02f - LoadoutTextWidth(m_CustomizeText), y + 0.24f, 1.0f);
        }
    }
    return 0.321f;
}

std::string RigSelectionMenuItem::GetNarrationText() const {
    const Game* game = Game::Get();
    // Without a Game the text falls back to rig 0.
    const int rig = game ? RelaxedLoad(game->m_SelectedRig[Player()]) : 0;
    std::string text = "rig skin selection. selected " + RigTableText(g_RigDisplayNames, rig) + ".  " +
                       "press left and right to change. ";
    if (m_Customizable) text += "press [confirmbutton] to customize. ";
    return text;
}
