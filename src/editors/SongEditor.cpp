#include "editors/SongEditor.h"

#include <algorithm>

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "core/ProtectedObjectAccess.h"
#include "library/SongData.h"
#include "song/Track.h"
#include "ui/GetTextFromUser.h"

void SongEditor::Activate() {
    Editor::Activate();
    Game* game = Game::Get();
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        list->assign(16, nullptr);
        SongData* data = game ? game->CurrentSongData() : nullptr;
        Track* track = game ? game->m_Track.get() : nullptr;
        const int d = game ? std::clamp<int>(RelaxedLoad(game->m_PlayerCars[0].m_RigLevel), 0, Track::kDifficultyCount - 1) : 0;
        if (data && track) {
            EditableTimelineBase* values[16] = {&data->m_BPMChanges,       &data->m_GameSpeedChanges,
                                                &data->m_Pauses,           &data->m_Stretch,
                                                &track->m_Cylinder,        &track->m_LeftWallPosition,
                                                &track->m_TrackMiddle[d],  &track->m_RightWallPosition,
                                                &track->m_CameraXPosition, &track->m_CameraPitch,
                                                &track->m_CameraHeight,    &track->m_CameraYaw,
                                                &track->m_CameraRoll,      &track->m_CameraBarrelRoll[d],
                                                &track->m_LeftZZHeight[d], &track->m_RightZZHeight[d]};
            list->assign(values, values + 16);
        } else {
            // Without a song there is nothing to edit.
            list->clear();
        }
    }
    RebuildParameterLabels();
}

void SongEditor::Deactivate() { Editor::Deactivate(); }

void SongEditor::DrawInfo(int64_t time) {
    Game* game = Game::Get();
    DrawParameterPanel(time);
    if (m_EditorMode.load() == 1) {
        DrawParameterTimelines(time);
        // Between the groups of song values.
        const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
        const float c = static_cast<float>(m_ColumnWidth.load());
        game->SetPackedColor(255, 255, 255, 51);
        for (float x : {4.0f * c, 8.0f * c, 14.0f * c}) DrawLines(*game, nullptr, x, 0.082f * H, x, H, 1.0f, false, nullptr);
    }
    if (game->m_Paused.load()) {
        DrawSelectionRange(time);
        DrawCursorStatus();
        if (m_EditorMode.load() == 1) DrawParameterStatus();
    }
    if (m_ValuePrompt) m_ValuePrompt->Draw();
}
