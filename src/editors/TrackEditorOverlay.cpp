// The track editor over the race view: the control points with their links,
// anchors and drag previews and the gizmo, or a box at every spline edit; and
// the HUD texts. Render thread, from the state the main thread published.
#include <GL/glew.h>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "editors/TrackEditor.h"
#include "graphics/GlCheck.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"

namespace {

// Gives null for any constraint outside the five cases, and ManipulatorHudTexts takes null as the
// sign to show no constraint line.
const char* ConstraintLabel(TranslationConstraint c) {
    switch (c) {
        case TranslationConstraint_Forward: return "Constrain Translation - Forward";
        case TranslationConstraint_Backward: return "Constrain Translation - Backward";
        case TranslationConstraint_AlongNormal: return "Constrain Translation - Along Up Vector";
        case TranslationConstraint_TowardTrack: return "Constrain Translation - Slide Toward Track";
        case TranslationConstraint_SwingSideToSide: return "Constrain Translation - Swing Side To Side";
        default: return nullptr;
    }
}

// Formats through a stream at its default precision, so a float shows at most six significant
// digits: 0.123456789 comes out as 0.123457.
template <typename T>
std::string Labelled(const char* label, T value) {
    std::ostringstream text;
    text << label << value;
    return text.str();
}

}  // namespace

// Gathers everything into a local state first and moves it into m_OverlayState only under the
// spline mutex. DrawEditorOverlay and DrawManipulatorHud hold that same mutex while they read it,
// so a frame sees either the whole old state or the whole new one.
void TrackEditor::PublishOverlayState() {
    Track* track = CurrentTrack();
    if (!track) return;
    OverlayState state;
    state.advanced = AdvancedMode();
    state.selected = m_SelectedPoint;
    state.range = m_RangePoint;
    state.slide = m_SlideMode;
    state.constraint = m_TranslationConstraint;
    state.dragging = m_Manipulator.Dragging() || m_Manipulator.FreeDragging();
    state.mode = m_Manipulator.Mode();
    // The drag takes the view lock, so before the track's.
    if (state.dragging) state.drag = m_Manipulator.ComputeDragTransform();
    // The last member records whether the snippet name is in m_Snippets at publishing time.
    // ManipulatorHudTexts shows no name for an edit where it is false, while BuildOverlayDraws
    // still gives that edit a box.
    for (const auto& node : track->m_SplineEdits.m_Nodes)
        state.edits.push_back({node.m_Position.value, node.m_Value.SnippetName, m_Snippets.count(node.m_Value.SnippetName) > 0});
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    m_OverlayState = std::move(state);
}

// Fills the list without drawing, clearing it first so that the caller can reuse one vector from
// frame to frame. It takes no lock, so the caller must hold the track's spline mutex, as
// DrawEditorOverlay does.
void TrackEditor::BuildOverlayDraws(std::vector<OverlayDraw>& out, float cursor) const {
    out.clear();
    const Track* track = CurrentTrack();
    if (!track) return;
    const OverlayState& st = m_OverlayState;
    const std::vector<TrackControlPoint>& P = track->m_ControlPoints;
    const auto& params = track->m_ControlPointParams;
    const int n = static_cast<int>(P.size());
    auto add = [&out](OverlayDraw::Kind kind, const math::Vec3& a, const math::Vec3& b, const math::Vec4& colour) {
        out.push_back({kind, a, b, colour});
    };
    // Boxes are given by two opposite corners, centre plus and minus this, which makes them 10
    // units wide on each axis.
    const math::Vec3 half(5.0f);

    if (!st.advanced) {
        const Song* song = t_CurrentSong;
        if (!song) return;
        for (const OverlayState::Edit& edit : st.edits) {
            Transform at;
            track->TransformAtParam(track->SongPositionToParam(edit.position, *song), at);
            // This is an exact float comparison: the box turns opaque only when the cursor holds
            // the very value stored as the edit's position, not when it is merely close.
            const float alpha = edit.position == cursor ? 1.0f : 0.5f;
            add(OverlayDraw::Box, at.position + half, at.position - half, math::Vec4(1.0f, 1.0f, 0.0f, alpha));
        }
        return;
    }

    // A stale selection highlights and previews nothing.
    const bool validSelection = st.selected >= 0 && st.selected < n && st.range >= 0 && st.range < n;
    // Without a valid selection lo is 1 and hi is 0, an empty range. The test lo <= i && i <= hi
    // then fails for every i, so the loop needs no separate check.
    const int lo = validSelection ? std::min(st.selected, st.range) : 1;
    const int hi = validSelection ? std::max(st.selected, st.range) : 0;
    // In slide mode a single selected point takes all later points along. With 10 points and point
    // 4 selected, the preview covers 4 to 9 while the highlight stays on 4 alone.
    const int hiAffected = validSelection && lo == hi && st.slide ? n - 1 : hi;
    // Only rotation and scale are previewed here. In the other modes the points are drawn where
    // the track holds them.
    const bool previewing =
        st.dragging && validSelection && (st.mode == Manipulator_Orientation || st.mode == Manipulator_Scale);
    // The pivot is the selected point, not the far end of the range. Its own offset from the pivot
    // is zero, so it stays put in both previews.
    const math::Vec3 pivot = validSelection ? P[static_cast<size_t>(st.selected)].position : math::Vec3(0.0f);
    math::Vec3 previous(0.0f);
    for (int i = 0; i < n; ++i) {
        // This is a copy, so the preview moves what is drawn and leaves the track's control points
        // alone.
        TrackControlPoint h = P[static_cast<size_t>(i)];
        const bool selected = lo <= i && i <= hi;
        const bool previewed = previewing && lo <= i && i <= hiAffected;
        if (previewed && st.mode == Manipulator_Orientation) {
            h.position = pivot + math::Rotate(st.drag.rotation, h.position - pivot);
            h.up = math::Rotate(st.drag.rotation, h.up);
        } else if (previewed) {
            // Only the offset from the pivot is scaled: with the pivot at x = 10 and a scale of 2,
            // a point at x = 13 is shown at x = 16.
            h.position = pivot + (h.position - pivot) * st.drag.scale;
        }
        const math::Vec4 yellow(1.0f, 1.0f, 0.0f, selected ? 1.0f : 0.5f);
        add(OverlayDraw::Marker, h.position, h.position, yellow);
        if (h.IsAnchor) add(OverlayDraw::Box, h.position + half, h.position - half, yellow);
        // The parameter list can be shorter than the point list, hence the size test. A previewed
        // point gets no link to the curve, because its parameter belongs to the stored spline and
        // not to the dragged position.
        if (static_cast<size_t>(i) < params.size() && !previewed) {
            const math::Vec3 c = track->RawPointAt(params[static_cast<size_t>(i)]).point;
            if (selected) add(OverlayDraw::Marker, c, c, math::Vec4(1.0f, 0.0f, 1.0f, 1.0f));
            add(OverlayDraw::Line, c, h.position, math::Vec4(0.5f, 1.0f, 0.5f, 0.25f));
        }
        if (i > 0) {
            // A link is opaque only when both its ends are selected. For a range of 2 to 4 these
            // are the links 2-3 and 3-4, while 1-2 and 4-5 stay half transparent.
            const bool both = selected && lo <= i - 1;
            add(OverlayDraw::Line, previous, h.position, math::Vec4(0.75f, 1.0f, 0.75f, both ? 1.0f : 0.5f));
        }
        // A zero up vector has no direction, and normalizing it would divide by zero. Any other is
        // drawn 5 units long whatever its own length.
        if (selected && glm::dot(h.up, h.up) > 0.0f)
            add(OverlayDraw::Line, h.position, h.position + glm::normalize(h.up) * 5.0f,
                math::Vec4(1.0f, 0.75f, 0.5f, 1.0f));
        // Keeps the previewed position rather than the stored one, so the next link stays attached
        // to a point that is being dragged.
        previous = h.position;
    }
}

void TrackEditor::DrawEditorOverlay() {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (game && track && game->m_FlatColorShader.m_Program != 0) {
        FlatColorShader& flat = game->m_FlatColorShader;
        // Held across both building and drawing, since m_OverlayState and the control points must
        // not change between the two.
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        GL_CHECK(glDisable(GL_CULL_FACE));
        // With the depth test off the editing marks stay visible through the track. Both switches
        // are turned on again below for whatever is drawn next.
        GL_CHECK(glDisable(GL_DEPTH_TEST));
        DrawSelectionOnTrack();
        BuildOverlayDraws(m_OverlayDraws, EditorGlobalsSnapshot().cursor.value);
        // The items are already in world coordinates, so the model matrix has to be the identity.
        flat.SetModelMatrix(math::Mat4(1.0f));
        flat.DrawItems(m_OverlayDraws);
        if (m_OverlayState.advanced) m_Manipulator.Draw(game->m_ViewTransform.m_EyePosition);
        GL_CHECK(glUseProgram(0));
        GL_CHECK(glEnable(GL_CULL_FACE));
        GL_CHECK(glEnable(GL_DEPTH_TEST));
    }
    // The prompts stand outside the block above, so they are drawn even with no track or shader
    // program, and without the spline mutex held.
    if (m_TextPrompt && m_TextPrompt->IsOpen()) m_TextPrompt->Draw();
    if (m_YesNoDialog && m_YesNoDialog->IsOpen()) m_YesNoDialog->Draw();
}

// Works out texts and pixel positions but draws nothing. It reads m_OverlayState and the track
// without locking, so the caller must hold the spline mutex.
std::vector<TrackEditor::HudText> TrackEditor::ManipulatorHudTexts(int width, int height, int64_t playSample) const {
    std::vector<HudText> texts;
    const Game* game = Game::Get();
    const Track* track = CurrentTrack();
    const Song* song = t_CurrentSong;
    if (!game || !track) return texts;
    const OverlayState& st = m_OverlayState;
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    auto at = [&texts](float x, float y, std::string text) {
        texts.push_back({static_cast<int>(x), static_cast<int>(y), std::move(text)});
    };
    if (st.advanced) {
        if (song) {
            const float ratio = track->AnchorRemapRatio(track->SampleToParam(song->AudioToTrackSamples(playSample)));
            at(H * 0.1f, H * 0.05f, Labelled("anchor ratio: ", ratio));
        }
        const auto& P = track->m_ControlPoints;
        const auto& params = track->m_ControlPointParams;
        const size_t s = static_cast<size_t>(st.selected);
        // The sign test comes first because a selection of -1 turns into a huge size_t. The delta
        // is the point's distance along the track minus its stored anchor distance: length 1000,
        // parameter 0.25 and AnchorDistance 240 give 10.
        if (st.selected >= 0 && s < P.size() && s < params.size() && P[s].IsAnchor)
            at(H * 0.1f, H * 0.075f, Labelled("anchor delta: ", track->Tables().m_Length * params[s] - P[s].AnchorDistance));
        if (st.slide) at(W * 0.5f, H * 0.9f, "Slide Mode");
        if (const char* label = ConstraintLabel(st.constraint)) at(W * 0.5f, H * 0.925f, label);
        return texts;
    }
    if (!song) return texts;
    Transform play;
    // At 44100 samples a second and 100 units a second, 88200 samples are 200 units.
    const float distance = static_cast<float>(song->AudioToTrackSamples(playSample)) / 44100.0f * 100.0f;
    track->TransformAtParam(track->DistanceToParam(distance), play, nullptr, false);
    for (const OverlayState::Edit& edit : st.edits) {
        if (!edit.known) continue;
        Transform g;
        track->TransformAtParam(track->SongPositionToParam(edit.position, *song), g);
        // The limit is the straight-line distance from the play position, not the distance along
        // the track.
        if (glm::length(g.position - play.position) > 1000.0f) continue;
        math::Vec3 screen(0.0f);
        game->m_ViewTransform.WorldToScreen(g.position, screen, false);
        // The screen position counts as a fraction of the window: 0.5 at a width of 1920 is pixel
        // 960.
        at(W * screen.x, H * screen.y, edit.name);
    }
    return texts;
}

void TrackEditor::DrawManipulatorHud() {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    if (!game || !track) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    if (m_OverlayState.advanced) m_Manipulator.DrawHandles();
    const int width = game->m_windowWidth.load(std::memory_order_relaxed);
    const int height = game->m_windowHeight.load(std::memory_order_relaxed);
    for (const HudText& text : ManipulatorHudTexts(width, height, game->GetSongTimeSamples()))
        DrawUiText(text.x, text.y, text.text);
}
