// The shared decision step of the racing strategies and what a touch between
// two rigs does. Main thread.
#include <algorithm>
#include <cstdint>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "race/rivals/AIBehavior.h"
#include "song/Song.h"
#include "song/SongCommand.h"

namespace {

// A player's accuracy over the notes judged so far: 10 points a note, 3 more
// for a hold's verdict; 0 before the first.
float RunningAccuracy(const JudgementCounts& c) {
    const int64_t possible = 10LL * (c.m_Sync + c.m_Great + c.m_Good + c.m_Bad + c.m_Miss) +
                             3LL * (c.m_HoldsKept + c.m_HoldsDropped);
    if (possible <= 0) return 0.0f;
    const int64_t points = 10LL * c.m_Sync + 8LL * c.m_Great + 5LL * c.m_Good - 5LL * c.m_Bad + 3LL * c.m_HoldsKept;
    return static_cast<float>(points) / static_cast<float>(possible);
}

}  // namespace

void Car::DecideRace(int64_t t, int64_t playersTime) {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;

    // 1. The clock runs at the speed factor; a record only when the rate changes.
    const int64_t rate = std::max<int64_t>(0, static_cast<int64_t>(m_SpeedFactor * 735.0f)) * 60;
    SyncClock(t, ToCarTime(t), rate);

    // 2-3. Rubber band: ahead slows the rig down, behind speeds it up.
    const int64_t own = ToCarTime(t);
    const int64_t diff = own - playersTime;
    float c;
    float d;
    if (diff > 0) {
        c = -std::clamp(static_cast<float>(diff) / 1102500.0f, 0.0f, 1.0f);
        d = diff < 220500 ? -0.05f : -0.025f;
    } else if (diff == 0) {
        c = 0.0f;
        d = 0.25f;
    } else {
        c = 3.0f - 3.0f * std::clamp(static_cast<float>(diff + 661500) / 661500.0f, 0.0f, 1.0f);
        d = 0.25f;
    }
    if (mission) c *= mission->RubberBandingAmount();

    // 4. Stats.
    m_TurnSlow = std::max(0.0f, m_BaseTurnSlow - 0.0125f * c);
    RelaxedStore(m_TopSpeed, std::clamp(m_BaseTopSpeed + 0.2f * c, 0.001f, 2.76f));
    m_Acceleration = std::clamp(m_BaseAcceleration + 0.6f * c, 0.001f, 3.94998f);

    // 5-6. The skill in effect: better when the players play well.
    float u = 0.0f;
    if (game && game->m_NumPlayers > 0) {
        float sum = 0.0f;
        for (int i = 0; i < 2; ++i)
            if (RelaxedLoad(game->m_PlayerRigs[i].m_Active)) sum += RunningAccuracy(game->m_PlayerRigs[i].m_Judgements);
        u = std::clamp((sum / static_cast<float>(game->m_NumPlayers) - 0.7f) / 0.3f, 0.0f, 1.0f);
    }
    const float s = m_AIDifficulty;
    m_AIAccuracy = s + (1.0f - s) * m_AIError * (d + 0.1f * u);

    // 7. The notes of the first player's list the rig passed, unless boosting.
    Song* song = t_CurrentSong;
    if (!m_Boosting && song) {
        int first = 0, last = -1, nearest = -1;
        const MissionNode* sanity = mission && mission->m_SanityMeter ? mission : nullptr;
        if (song->FindCommandsInRange(m_LastJudgedSample + 1, own, first, last, nearest, 0)) {
            auto& list = song->m_PlayerCommands[0];
            for (int i = first; i <= last; ++i) {
                SongCommand* command = list[static_cast<size_t>(i)].get();
                for (const SongNote& note : command->m_Notes) {
                    const int column = note.m_ButtonType;
                    if (column < 0 || column > 8) continue;
                    float g = m_AIAccuracy;
                    if (sanity && m_PickupMax != 0.0f) g *= (m_PickupMeter / m_PickupMax) * 0.25f + 0.75f;
                    int j = RollRivalJudgement(g);
                    // A rival never dies of its own scheduled miss.
                    if (j == Judgement_Bad && GetClassSpeed() >= m_Health) j = Judgement_GoodEarly;
                    HitNote(note, j, t, command);
                    switch (j) {
                        case Judgement_Sync: ++m_Judgements.m_Sync; break;
                        case Judgement_Great: ++m_Judgements.m_Great; break;
                        case Judgement_GoodEarly: ++m_Judgements.m_Good; break;
                        case Judgement_Bad: {
                            ++m_Judgements.m_Bad;
                            SongNote copy = note;
                            MissNote(t, copy, false);
                            ++m_Judgements.m_Miss;
                            break;
                        }
                        default: break;
                    }
                    if (j >= Judgement_Sync && j <= Judgement_GoodEarly && note.m_HoldLength > 0) {
                        m_ColumnSlots[column].Hold(note);
                    }
                }
            }
        }
    }
    // 8. Passed notes are never judged later, also those passed while boosting.
    m_LastJudgedSample = own;

    // 9. Holds: a skill-1.0 rig (p exactly 1.0f) never drops one.
    const float p = 0.999f + 0.000999987f * std::clamp(m_AIAccuracy, 0.0f, 1.0f);
    for (int column = 8; column >= 0; --column) {
        ColumnSlot& slot = m_ColumnSlots[column];
        if (!slot.active) continue;
        if (static_cast<float>(platform::Rand()) / 32767.0f > p) {
            MissNote(t, slot.note, true);
            slot.active = false;
        } else if (t > slot.note.m_NoteTime + slot.note.m_HoldLength) {
            slot.active = false;
        }
    }
}

void Car::OnRigContact(Car& a, Car& b) {
    if (a.m_Behavior) a.m_Behavior->Special(b);
    if (a.m_StaticCharge > 0.0f) {
        const race::Rgba yellow{1.0f, 1.0f, 0.0f, 1.0f};
        race::SpawnParticle("BarrierImpact", a.m_SharedTransform, {}, &yellow);
        RelaxedStore(a.m_StaticCharge, 0.0f);
        RelaxedStore(a.m_Blocks, RelaxedLoad(a.m_Blocks) + 1);
        race::PlaySound("staticDischarge", a.m_SoundSource, 1.0f, 1.0f, 0.0f);
    }
}
