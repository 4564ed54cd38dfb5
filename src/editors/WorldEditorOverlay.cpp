// The world editor over the race view: the boxes of the object under the mouse,
// the selected ones and faintly the others, the labels, the gizmo and the
// material-slot menu in the 3-D pass; the set-piece list, the panels, "Snap To
// Grid" and the editor's prompts in the 2-D pass. Render thread.
#include <GL/glew.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/ProtectedObjectAccess.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/RenderText.h"
#include "graphics/ScreenRect.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/UIBase.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

namespace {

// Sets only the colour. The caller must already have set an identity model matrix, because the box
// corners are world coordinates, and turned the depth test off if the lines are to show through
// geometry.
void DrawWorldBox(FlatColorShader& flat, const Model::Box& box, float r, float g, float b, float a) {
    flat.SetColor(r, g, b, a);
    flat.DrawWireBox(box.minimum, box.maximum);
}

}  // namespace

// Goes over the boxes twice: first the hovered object and the far ones, then, if something is
// selected, the selection. With no selection it returns early, so the gizmo and the material-slot
// menu are skipped too.
void WorldEditor::DrawSelectionOverlay(int64_t songSamples) {
    (void)songSamples;
    Game* game = Game::Get();
    if (!game) return;
    DrawSelectionOnTrack();
    int mx = 0, my = 0;
    // When this returns false the coordinates don't matter: candidates stays empty, so no label is
    // placed by them.
    const bool mouse = UIBase::GetMousePositionInWindow(mx, my);
    const std::vector<int> candidates =
        mouse ? PickObjectsUnderMouse(math::Vec2(static_cast<float>(mx), static_cast<float>(my))) : std::vector<int>();
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    FlatColorShader& flat = game->m_FlatColorShader;
    // Without a shader program the boxes are left out, but the hovered object, the label and the
    // gizmo are still handled.
    const bool lines = flat.m_Program != 0;

    {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        const auto& objects = game->m_WorldObjects;
        if (lines) {
            GL_CHECK(glDisable(GL_DEPTH_TEST));
            flat.SetModelMatrix(math::Mat4(1.0f));
        }
        bool marked = false;
        for (size_t i = 0; i < objects.size(); ++i) {
            const Model::Box box = objects[i]->GetWorldBox();
            // The candidates are indices found before this lock was taken. They are compared with
            // i, not used as subscripts, so an index past the end simply matches nothing.
            const bool candidate = std::find(candidates.begin(), candidates.end(), static_cast<int>(i)) != candidates.end();
            // The first candidate in world-list order becomes the hovered object, whatever the
            // order in candidates. Later candidates fall to the else branch and get at most a
            // faint box.
            if (!marked && candidate) {
                marked = true;
                m_HoveredObject = objects[i];
                if (lines) DrawWorldBox(flat, box, 0.75f, 0.5f, 0.0f, 1.0f);
            } else if (lines && IsBoxFarFromCamera(box)) {
                DrawWorldBox(flat, box, 0.4f, 0.4f, 0.4f, 0.4f);
            }
        }
        if (candidates.empty()) m_HoveredObject.reset();
    }
    // Takes the selection lock, so outside the world-object lock.
    const std::string label = HoverLabelText(candidates);
    const float H = static_cast<float>(game->m_windowHeight.load());
    // The label sits off the pointer by 5% of the window height on both axes, 54 pixels at a
    // height of 1080.
    if (!label.empty())
        DrawUiText(static_cast<int>(static_cast<float>(mx) + 0.05f * H), static_cast<int>(static_cast<float>(my) + 0.05f * H),
                   label);
    if (!selected) {
        if (lines) GL_CHECK(glUseProgram(0));
        return;
    }
    const ScreenRect at = MakeScreenRect(2, 0.555f, 0.82f, 0.0f, 0.0f);
    DrawUiText(static_cast<int>(at.x), static_cast<int>(at.y),
               "selected: " + (selected->m_Type ? selected->m_Type->Text : std::string()));
    if (lines) {
        // Strong references are copied out under the selection lock, which is released before the
        // world-object lock is taken, so this block never holds both. Expired entries drop out,
        // and the main object is left for its own brighter box.
        std::vector<std::shared_ptr<WorldObject>> others;
        {
            std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
            for (const auto& entry : m_Selection)
                if (auto object = entry.lock(); object && object != selected) others.push_back(std::move(object));
        }
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        // The state is set again because text has been drawn since the first pass.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        flat.SetModelMatrix(math::Mat4(1.0f));
        for (const auto& object : others) DrawWorldBox(flat, object->GetWorldBox(), 0.5f, 0.5f, 0.25f, 1.0f);
        DrawWorldBox(flat, selected->GetWorldBox(), 1.0f, 1.0f, 0.5f, 1.0f);
    }
    m_Manipulator->Draw(game->m_ViewTransform.m_EyePosition);
    if (lines) GL_CHECK(glUseProgram(0));
    if (m_MaterialSlotMenu) m_MaterialSlotMenu->DrawAt(0.555f, 0.85f);
}

// Names the candidate after the selected one, wrapping round. With candidates {4, 7, 9} and 7
// selected, k is 1 and the label is for 9; with 9 selected it is for 4. If the selected object is
// not among them, the first is named.
std::string WorldEditor::HoverLabelText(const std::vector<int>& candidates) {
    Game* game = Game::Get();
    if (!game || candidates.empty()) return std::string();
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    const auto& objects = game->m_WorldObjects;
    size_t at = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const size_t i = static_cast<size_t>(candidates[k]);
        if (i < objects.size() && objects[i] == selected) at = (k + 1) % candidates.size();
    }
    const size_t i = static_cast<size_t>(candidates[at]);
    // The world list may have shrunk since the candidates were picked, so the index is checked
    // before it is used.
    if (i >= objects.size()) return std::string();
    const WorldObject& labelled = *objects[i];
    std::string label = labelled.m_Type ? labelled.m_Type->Text : std::string();
    label += "\n";
    if (!labelled.m_Groups.empty()) label += "in " + std::to_string(labelled.m_Groups.size()) + " group(s)";
    return label;
}

void WorldEditor::DrawInterface(int64_t time) {
    Game* game = Game::Get();
    if (!game) return;
    const int W = game->m_windowWidth.load(), H = game->m_windowHeight.load();
    const float U = static_cast<float>(static_cast<int>(1.6f * static_cast<float>(H)));
    const float left = SetPieceListLeft(W, H);
    const float h = static_cast<float>(H);
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // Labels are kept by index in g_SetPieceTypes, not by visible row, so an unlisted type
        // leaves an empty slot and the others keep their text. The vector only grows.
        if (m_SetPieceLabels.size() < g_SetPieceTypes.size()) m_SetPieceLabels.resize(g_SetPieceTypes.size());
        const sf::Color palette = game->m_AccentColors[0];
        int row = 0;
        for (size_t i = 0; i < g_SetPieceTypes.size(); ++i) {
            const WorldObjectType& type = *g_SetPieceTypes[i];
            if (!IsListedType(type)) continue;
            const bool chosen = static_cast<int>(i) == m_SetPieceIndex;
            // Only listed types advance the row, so the list has no gaps. Positions are fractions
            // of the window height: unscrolled, row 10 lies at 0.175, or 189 pixels down at a
            // height of 1080. The rectangle is one pixel shorter than the row pitch, which
            // separates neighbours.
            const float y = static_cast<float>(row++) * 0.015f + 0.025f + m_SetPieceListScroll;
            const ScreenRect rect{left, h * y, U * 0.3f, h * 0.015f - 1.0f};
            game->m_DrawColor = sf::Color(static_cast<uint8_t>(palette.r * 0.3f), static_cast<uint8_t>(palette.g * 0.3f),
                                          static_cast<uint8_t>(palette.b * 0.3f), chosen ? 255 : 102);
            DrawFilledRect(*game, nullptr, rect);
            if (chosen) {
                game->m_DrawColor = sf::Color::White;
                DrawOutlinedRect(*game, nullptr, rect, 1.0f);
            }
            std::unique_ptr<RenderText>& text = m_SetPieceLabels[i];
            if (!text) text = std::make_unique<RenderText>(&game->m_FontVT323, 0.013f, 1);
            // The string is set only when it differs, so an unchanged label is not set again every
            // frame.
            if (text->GetString() != type.m_LabelText) text->SetString(type.m_LabelText);
            text->SetColors(chosen ? sf::Color(255, 255, 170, 255) : sf::Color(170, 170, 170, 255), sf::Color::Transparent);
            text->Draw(0.85f, y, 1.0f);
        }
        // m_DrawColor is shared through Game; without this reset, later drawing that uses it would
        // take the last row's tint.
        game->m_DrawColor = sf::Color::White;
    }
    if (GetSelectedObject()) m_Manipulator->DrawHandles();
    if (m_EditorMode.load() == 1) {
        DrawParameterPanel(time);
        DrawParameterTimelines(time);
        DrawSelectionRange(time);
    }
    DrawCursorStatus();
    if (m_EditorMode.load() == 1) DrawParameterStatus();
    if (m_SnapToGrid) DrawUiText(static_cast<int>(0.2f * static_cast<float>(W)), static_cast<int>(0.9f * h), "Snap To Grid");
    // The prompts are drawn last so that they lie over the list and the panels.
    if (m_ValuePrompt) m_ValuePrompt->Draw();
    if (m_AskYesNo && m_AskYesNo->IsOpen()) m_AskYesNo->Draw();
}
