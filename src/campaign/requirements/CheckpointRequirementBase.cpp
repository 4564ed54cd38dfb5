/*
 * Splits a song into sections of roughly equal note weight and closes each with a barrier.
 * SetUpTrack must run first, as it fills the section lists that SectionAccuracy reads. When a rig
 * reaches a barrier, OnBarrierImpact asks the derived class through Passes and counts a pass on
 * the rig; Evaluate turns that count into a medal.
 */
#include "campaign/requirements/CheckpointRequirementBase.h"

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/LaneObject.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

void CheckpointRequirementBase::InitDefaults(MissionNode& mission) {
    (void)mission;
    m_Count = 4;
}

int CheckpointRequirementBase::Evaluate(Car& rig) {
    // With a count of 4, four passes give bronze, five silver and six or more gold. The 64-bit
    // type keeps count + 2 from overflowing.
    const int64_t p = RelaxedLoad(rig.m_SectionsPassed);
    const int64_t count = m_Count;
    if (p >= count + 2) return 2;
    if (p == count + 1) return 1;
    return p == count ? 0 : -1;
}

CheckpointRequirementBase::CheckpointRequirementBase() { UseCountLabelFont(m_Label); }

float CheckpointRequirementBase::DrawProgress(float x, float y, Car& rig) {
    SetCountLabel(m_Label, m_Shown, RelaxedLoad(rig.m_SectionsPassed), m_Count);
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}

void CheckpointRequirementBase::SetUpTrack(Song* song, Track* track, MissionNode* mission) {
    (void)mission;
    // Cleared before the early return, so no sections of an earlier song remain.
    m_SectionEnds.clear();
    m_SectionTimes.clear();
    m_SectionPositions.clear();
    if (!song || !track) return;
    ProtectedObjectAccess lanes(track->m_LaneObjectMutex, track->m_LaneObjects);
    auto& nodes = lanes->m_Nodes;
    size_t removed = 0;
    // Runs backwards because an erase shifts only the later entries, which have been visited
    // already.
    for (size_t i = nodes.size(); i-- > 0;) {
        const int32_t type = nodes[i].m_Value.m_Type;
        if (type != 3 && type != 5) continue;
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
    }
    const auto& steps = song->m_PlayerCommands[0];
    int64_t total = 0;
    for (const auto& step : steps) total += int64_t{step->m_NoteCount} * static_cast<int64_t>(step->m_Notes.size());
    // With 100 notes of weight 1 a section is 10, and barriers fall at notes 11, 21 and so on to
    // 91: nine in all, with no barrier after the last stretch.
    const int64_t section = total / 10;
    LaneObject barrier;
    barrier.m_Type = 3;
    barrier.m_X = 0.0f;
    barrier.m_Width = 16.0f;
    barrier.m_Armed = true;
    barrier.m_Value = 0;
    int64_t weight = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const SongCommand& step = *steps[i];
        for (size_t n = 0; n < step.m_Notes.size(); ++n) {
            weight += step.m_NoteCount;
            if (weight <= section) continue;
            // The surplus carries over to the next section, so rounding to whole notes does not
            // add up.
            weight -= section;
            // On the step's whole beat; a barrier already there is replaced.
            const Position at(static_cast<float>(step.m_Position.wholeBeat));
            lanes->SetValue(at, barrier, 0);
            // The three lists grow together, so one index means the same section in each.
            m_SectionEnds.push_back(static_cast<int32_t>(i));
            m_SectionTimes.push_back(step.m_Time);
            m_SectionPositions.push_back(at);
        }
    }
    Logger& log = Logger::Get();
    log << "checkpoints: " << removed << " barriers removed, " << m_SectionPositions.size() << " placed at beats";
    for (const Position& at : m_SectionPositions) log << " " << at.value;
    log << "\n";
}

float CheckpointRequirementBase::SectionAccuracy(size_t section) const {
    const Song* song = t_CurrentSong;
    // Not a number fails the comparison in a derived Passes, so an unknown section is not passed.
    if (!song || section >= m_SectionEnds.size()) return 0.0f / 0.0f;
    const auto& steps = song->m_PlayerCommands[0];
    // A section runs from the previous end up to but not including its own, so the step that
    // carries a barrier counts towards the next section.
    const size_t first = section == 0 ? 0 : static_cast<size_t>(std::max(0, m_SectionEnds[section - 1]));
    const size_t end = std::min(steps.size(), static_cast<size_t>(std::max(0, m_SectionEnds[section])));
    float hit = 0.0f;
    float total = 0.0f;
    for (size_t i = first; i < end; ++i)
        for (const SongNote& note : steps[i]->m_Notes) {
            if (note.m_ButtonType == -1) continue;
            total += 10.0f;
            // Notes judged 1, 2 and 3 give (10 + 8 + 5) / 30, about 0.77; other judgements add to
            // the total only.
            switch (static_cast<int32_t>(note.m_Judgement)) {
                case 1: hit += 10.0f; break;
                case 2: hit += 8.0f; break;
                case 3:
                case 4: hit += 5.0f; break;
                default: break;
            }
        }
    return hit / total;
}

bool CheckpointRequirementBase::OnBarrierImpact(Car& rig, LaneObject& object, const Position& at) {
    // The type test comes first because Passes may change the rig's state, as the missed-note
    // variant does; other objects must not trigger that.
    if (object.m_Type != 3 || !Passes(rig, at)) return false;
    const int32_t play = race::PlaySound("speed_boost_unlock_01", rig.m_SoundSource, 1.0f, 1.0f, 0.0f);
    const race::Rgba colour{1.0f, 1.0f, 0.5f, 1.0f};
    const int64_t particle = race::SpawnParticle("BarrierImpact", rig.m_SharedTransform, {}, &colour);
    RelaxedStore(rig.m_SectionsPassed, rig.m_SectionsPassed + 1);
    if (rig.IsPlayer())
        Logger::Get() << "checkpoint passed at beat " << at.value << ": Sounds\\speed_boost_unlock_01.wav play " << play
                      << ", BarrierImpact particle " << particle << "\n";
    return true;
}
