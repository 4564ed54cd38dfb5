// What a hit and a miss do to a rig, the combo, line notes, the rivals' rolls
// and the release stamp of an input. Main thread.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "audio/AudioThreadEvent.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {


// Combo announcements every K hits; above the threshold the high-combo line.
struct ComboCadence {
    int32_t every;
    int32_t threshold;
};

// Levels outside 0 to 4 take the nearest row. The halving is in whole numbers, so 5 becomes 2 and
// 15 becomes 7, and no row reaches 0.
ComboCadence CadenceFor(int32_t rigLevel, bool callAndResponse) {
    static constexpr ComboCadence kRows[5] = {{5, 50}, {10, 75}, {15, 100}, {20, 125}, {25, 150}};
    ComboCadence c = kRows[std::clamp(rigLevel, 0, 4)];
    if (callAndResponse) c.every /= 2;
    return c;
}

bool SameNote(const SongNote& a, const SongNote& b) {
    return a.m_Instrument == b.m_Instrument && a.m_Voice == b.m_Voice && a.m_NoteTime == b.m_NoteTime;
}

}  // namespace

void Car::ResetJudgement() {
    m_Judgements.ResetTallies();
    m_Combo = m_HitCount = m_MaxCombo = m_MaxHitCount = m_ConsecutiveMisses = 0;
    m_OffsetSum = 0.0f;
    m_Offsets.clear();
    m_PossiblePoints = 0;
    m_RivalMissCountdown = 0;
    m_RivalMissCarry = 0.0f;
    m_EmptyPressColumn = -1;
    for (ColumnSlot& slot : m_ColumnSlots) slot = ColumnSlot{};
    m_LaneNote = SongNote{};
    m_LaneNoteCopy = SongNote{};
    m_LaneActive = false;
    m_LaneCompletionTime = -441000;
    m_FoundLaneNote = nullptr;
}

// Sets the divisor for a note's share in HitNote. A player index other than 0 or 1 leaves both
// counts at 0, which HitNote turns into a share of 0.
void Car::CountNotesOf(const Song& song, int player) {
    m_Judgements.m_Notes = 0;
    m_Judgements.m_Holds = 0;
    if (player < 0 || player > 1) return;
    for (const auto& command : song.m_PlayerCommands[player])
        for (const SongNote& note : command->m_Notes) {
            if (note.m_ButtonType == -1) continue;
            ++m_Judgements.m_Notes;
            if (note.m_HoldLength > 0) ++m_Judgements.m_Holds;
        }
}

// Grades strictly between None and Bad, on a rig that is not wrecked, get through. The hit is
// counted first, then its weight goes into a speed effect, healing and the bar's stored boost
// power, which is paid out when the bar's last command is complete.
void Car::HitNote(SongNote note, int judgement, int64_t t, SongCommand* command) {
    if (judgement <= Judgement_None || judgement >= Judgement_Bad) return;
    if (RelaxedLoad(m_Wrecked)) return;
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    const bool player = IsPlayer();
    const int playerSlot = std::max(0, m_PlayerIndex);
    const bool callAndResponse = game && game->GameModeForPlayer(playerSlot) == 1;

    if (player) {
        for (SideNoteQueue& queue : m_SideNoteQueues) queue.notes.enqueue(note);
        if (game && game->m_CurrentCampaign) game->m_CurrentCampaign->OnNoteHit(*this, judgement);
    }
    const int64_t s = ToCarTime(t);
    m_ConsecutiveMisses = 0;
    // Raises m_Combo, so the announcer test at the end already counts this hit.
    CheckComboMilestone(s);

    // A note's share of the race; a rig without notes gains nothing.
    const int32_t notes = m_Judgements.m_Notes;
    // A total of 500 is shared over the race: with 250 notes D is 2, and the song gain at a time
    // factor of 1 is 0.8.
    const float D = notes > 0 ? 500.0f / static_cast<float>(notes) : 0.0f;
    float songGain = (game ? game->RaceTimeFactor() : 0.0f) * D * 0.4f;
    float u = m_RigLevel <= 3 ? 2.2f : 0.5f;
    if (callAndResponse) u *= 2.0f;
    const float w = 1.0f + m_SpeedFromButtons;
    float topGain = m_TopSpeed * 70.0f * 0.333f * w;
    float accelGain = m_Acceleration * w;

    const int32_t comboId = command ? command->m_BarNumber : -1;
    // A new bar number starts a fresh tally and lifts the break that a miss left on the previous
    // bar. Hits without a command share the number -1.
    if (comboId != m_ColourComboId) {
        m_ColourComboId = comboId;
        m_ColourComboHits = 0;
        m_ColourComboBroken = false;
        m_ColourComboPower = 0.0f;
    }
    const float h = judgement == Judgement_Sync ? 1.0f : (judgement == Judgement_Great ? 0.8f : 0.5f);
    const float capacity = GetBoostCapacity();
    if (m_HyperDrift) {
        u *= 2.0f;
        // In hyper drift boost power comes from the hit directly: a Sync with D = 2 adds 5, or
        // half that in call and response. The per-bar store below is skipped meanwhile.
        const float gain = h * D * 2.5f * (callAndResponse ? 0.5f : 1.0f);
        RelaxedStore(m_BoostPower, std::min(m_BoostPower + gain, capacity));
        if (m_SpawnCoins != 0) {
            m_CoinMeter += h * D;
            if (m_CoinMeter >= 40.0f) SpawnCoin();
        }
        const float k = callAndResponse ? 1.19f : 1.7f;
        songGain *= k;
        accelGain *= k;
        topGain = m_TopSpeed * 70.0f;
        ++m_HyperHits[0];
        ++m_HyperHits[1];
    }
    float f = h;
    // f stands in for h from here on: with boost already full in a tutorial, a player's hit has
    // 80% of its weight.
    if (player && m_BoostPower >= capacity && mission && mission->m_Tutorial && game && game->IsBoostAllowed())
        f = 0.8f * h;

    SpeedEffect effect;
    effect.start = player ? t : s;
    effect.targetSpeed = f * topGain;
    effect.amount = f * songGain;
    effect.accelerationWeight = f * accelGain;
    effect.duration = 1.5f;
    m_SpeedEffects.push_back(effect);
    Heal(f * u, m_HyperDrift && m_Health < m_MaxHealth);
    if (!m_HyperDrift && !m_ColourComboBroken) m_ColourComboPower += f;
    if (!player) SpawnHitEffects(note.m_ButtonType, t, note.m_HoldLength != 0, false, true);

    if (!m_HyperDrift && command && command->m_LastOfBar && !m_ColourComboBroken) {
        ++m_ColourComboHits;
        // Hits are counted in the bar's last command alone, while the power was gathered over the
        // whole bar. With m_NoteCount at 3 the payout comes on the third hit, provided no miss
        // broke the bar.
        if (m_ColourComboHits == command->m_NoteCount) {
            const float before = m_BoostPower;
            AddBoostPower(m_ColourComboPower, true, false, true);
            m_ColourComboPower = 0.0f;
            m_LastPowerEvent = s;
            const bool boostMission = !mission || mission->m_BoostEnabled;
            if (player && game && game->m_RaceMode != 1 && game->IsBoostAllowed() && boostMission) {
                const bool full = m_BoostPower >= capacity;
                const float share = capacity > 0.0f ? std::clamp(m_BoostPower / capacity, 0.0f, 1.0f) : 0.0f;
                race::PlaySound(full ? "boostPowerFull" : "boostPowerUp", m_SoundSource, 0.5f + 0.5f * share, 1.0f,
                                0.0f);
                // The level before the payout is compared so that the announcement belongs to the
                // hit that fills the boost, not to later ones at capacity.
                if (before < capacity && m_BoostPower == capacity) AnnouncePowerMax();
            }
        }
    }
    if (mission && mission->m_StreakHitsPerReward != 0 && m_StreakRewards < mission->m_StreakRewardCount) {
        if (++m_StreakHits >= mission->m_StreakHitsPerReward) {
            m_StreakHits = 0;
            ++m_StreakRewards;
            m_LastStreakReward = game ? game->m_SongTime : t;
        }
    }
    if (mission && mission->m_HotArea) AddHeat(D * 0.5f);

    const int type = note.m_ButtonType;
    if (player && type >= 5 && type <= 8 && game && !game->m_FlatTrackEnabled && game->m_Track && command) {
        const auto& nodes = game->m_Track->m_CameraBarrelRoll[std::clamp(m_RigLevel, 0, 4)].m_Timeline.m_Nodes;
        const float key = command->m_Position.value;
        // A binary search, so the nodes must be in position order; the exact match that follows
        // limits the roll to a command sitting right on a node.
        auto it = std::lower_bound(nodes.begin(), nodes.end(), key,
                                   [](const auto& node, float k) { return node.m_Position.value < k; });
        if (it != nodes.end() && it->m_Position.value == key) {
            const float sign = type == 5 || type == 7 ? 1.0f : -1.0f;
            // The node's value is scaled by 2 pi: 0.5 adds pi to the velocity. Types 5 and 7 turn
            // one way, 6 and 8 the other.
            m_ZigZagSpin.m_Velocity += it->m_Value * 2.0f * std::numbers::pi_v<float> * sign;
            m_ZigZagSpinTime = t;
        }
    }
    if (player && game) {
        const ComboCadence cadence = CadenceFor(m_RigLevel, callAndResponse);
        if (cadence.every > 0 && m_Combo % cadence.every == 0)
            game->PlayAnnouncerEvent(m_Combo > cadence.threshold ? "HitNoteHighCombo" : "HitNote", 10.0f, false);
    }
}

// MissNote zeroes m_Combo but not m_HitCount, so the two differ after a miss. For a player, the
// hundred marks from 100 to 1000 build their event name from the number, such as 300Combos.
int32_t Car::CheckComboMilestone(int64_t t) {
    RelaxedStore(m_LastHitTime, t);
    ++m_HitCount;
    ++m_Combo;
    if (IsPlayer() && m_Combo % 100 == 0 && m_Combo >= 100 && m_Combo <= 1000)
        if (Game* game = Game::Get()) game->PlayAnnouncerEvent(std::to_string(m_Combo) + "Combos", 0.0f, true);
    m_MaxCombo = std::max(m_MaxCombo, m_Combo);
    m_MaxHitCount = std::max(m_MaxHitCount, m_HitCount);
    return m_HitCount;
}

// Returns false when the rig evades and true when the miss counts. An evaded miss marks the note
// as missed but returns before combo, health and boost are touched.
bool Car::MissNote(int64_t t, SongNote& note, bool holdDrop) {
    Game* game = Game::Get();
    const MissionNode* mission = t_CurrentMission;
    const bool player = IsPlayer();
    // FLT_MAX stands for a rig that cannot evade. A cooldown of 10 allows the next evasion 441000
    // samples after the last.
    if (m_MissEvasionCooldown != FLT_MAX &&
        static_cast<float>(t - m_LastEvasion) / 44100.0f >= m_MissEvasionCooldown) {
        m_LastEvasion = t;
        note.m_Missed = true;
        race::PlaySound("evade", m_SoundSource, player ? 1.0f : 0.75f, 1.0f, 0.0f);
        if (RelaxedLoad(m_Spin) < 2.0f * std::numbers::pi_v<float>) RelaxedStore(m_Spin, RelaxedLoad(m_Spin) + 2.0f * std::numbers::pi_v<float>);
        race::SpawnParticle("ZigZagSwirl", m_SharedTransform, {}, nullptr);
        return false;
    }
    if (player) {
        note.m_Missed = true;
        const int type = note.m_ButtonType;
        if (type >= 5 && type <= 9) {
            // While another unmissed note of type 5 or above is left in the same command the
            // search waits. The last one missed starts it, from one sample after its own time.
            bool another = false;
            if (note.m_Command)
                for (const SongNote& other : note.m_Command->m_Notes)
                    if (other.m_ButtonType >= 5 && !SameNote(other, note) && !other.m_Missed) another = true;
            if (!another) FindNextLineNotes(note.m_NoteTime + 1, type);
        }
        const bool boostMission = !mission || mission->m_BoostEnabled;
        // Has to run before m_ColourComboPower is cleared below; a store of 0 means there was
        // nothing to lose, and no sound is played.
        if (m_ColourComboPower != 0.0f && m_BoostPower < GetBoostCapacity() && game && game->IsBoostAllowed() &&
            game->m_RaceMode != 1 && boostMission)
            race::PlaySound("boostPowerCancel", m_SoundSource, 1.0f, 1.0f, 0.0f);
        if (mission) mission->ApplyMissModifiers(*this);
    }
    m_VisualSpin.Push(platform::Rand() % 2 == 0 ? 3.0f * std::numbers::pi_v<float> : -3.0f * std::numbers::pi_v<float>);
    if (!holdDrop || note.m_ButtonType == 9) ++m_ConsecutiveMisses;
    ++m_MissCount;
    RelaxedStore(m_MissedInSection, true);
    m_ColourComboBroken = true;
    m_ColourComboPower = 0.0f;
    m_LastPowerEvent = t;
    // Saved because the announcer at the end picks its line from the combo that was lost.
    const int32_t comboBefore = m_Combo;
    m_Combo = 0;

    static constexpr float kMissDamage[5] = {4.0f, 4.2f, 4.4f, 4.6f, 4.8f};
    const float d = kMissDamage[std::clamp(m_RigLevel, 0, 4)];
    if (m_Shield > d / 2.0f) {
        const race::Rgba white{1.0f, 1.0f, 1.0f, 1.0f};
        race::SpawnParticle("BarrierImpact", m_SharedTransform, {}, &white);
    }
    // A miss less than 14700 samples, a third of a second, after the previous one hurts half as
    // much: at level 0 it is 2 instead of 4, before m_MissDamage is applied.
    const float damage = (t - m_LastMissTime >= 14700 ? d : d / 2.0f) * m_MissDamage;
    TakeDamage(damage, true, true);
    m_LastMissTime = t;

    const int64_t own = player ? t : ToCarTime(t);
    if (!holdDrop) {
        SpeedEffect effect;
        effect.start = own;
        effect.amount = 1.0f;
        effect.duration = 0.2f;
        effect.loss = m_MissSpeedLoss * 0.5f;
        effect.drag = m_MissSpeedLoss * 5.0f;
        m_SpeedEffects.push_back(effect);
    }
    if (m_HyperDrift) {
        static constexpr float kHyperLoss[4] = {0.0f, 1.25f, 2.5f, 3.75f};
        RelaxedStore(m_BoostPower, std::max(0.0f, m_BoostPower - kHyperLoss[std::clamp(m_RigLevel, 0, 3)]));
    }
    RelaxedStore(m_Heading, RelaxedLoad(m_Heading) + static_cast<float>(platform::Rand()) / 327670.0f - 0.05f);
    if (mission && mission->m_HotArea) {
        const int32_t difficulty = game && game->m_CurrentCampaign ? game->m_CurrentCampaign->m_MissionDifficulty : 1;
        AddHeat(difficulty > 1 ? 10.0f : 5.0f);
    }
    if (!player) return true;
    if (mission && mission->m_StaticElectricity) {
        AddStaticCharge(10.5f);
        const int64_t orb = race::SpawnParticle("LightningOrb", m_SharedTransform, {}, nullptr);
        (void)orb;
        race::SpawnParticle("ImpactSpark", m_SharedTransform, {}, nullptr);
    }
    if (game) {
        const bool callAndResponse = game->GameModeForPlayer(std::max(0, m_PlayerIndex)) == 1;
        const ComboCadence cadence = CadenceFor(m_RigLevel, callAndResponse);
        game->PlayAnnouncerEvent(comboBefore > cadence.threshold ? "MissNoteHighCombo" : "MissNote", 10.0f, false);
    }
    return true;
}

// Column -1 looks for both sides, a line column for its own side, and another column ends the
// search. A side with nothing ahead keeps its former start time.
void Car::FindNextLineNotes(int64_t fromTime, int column) {
    if (!IsPlayer()) return;
    const Song* song = t_CurrentSong;
    Game* game = Game::Get();
    if (!song || !game || m_PlayerIndex > 1) return;
    const auto& list = song->m_PlayerCommands[m_PlayerIndex];
    const int n = static_cast<int>(list.size());
    if (n == 0) return;
    const int wanted = column == -1 ? -1 : LineNoteSide(column);
    if (column != -1 && wanted == -1) return;
    bool set[2] = {false, false};
    auto done = [&] { return wanted == -1 ? set[0] && set[1] : set[wanted]; };
    // The scan starts at the shared command cursor and takes the first match per side, so it
    // counts on the list being in time order.
    const int start = std::clamp(game->m_CommandCursor.load(std::memory_order_relaxed), 0, n - 1);
    for (int i = start; i < n && !done(); ++i) {
        const SongCommand& command = *list[i];
        const int64_t playback = ScaleSamplesByPlaybackSpeed(command.m_Time);
        if (playback < fromTime || !CanPlayNotes(command.m_Time, -1)) continue;
        bool marks[2] = {false, false};
        for (const SongNote& note : command.m_Notes) {
            const int side = LineNoteSide(note.m_ButtonType);
            if (side != -1 && (wanted == -1 || side == wanted)) marks[side] = true;
        }
        for (int side = 0; side < 2; ++side)
            if (marks[side] && !set[side]) {
                set[side] = true;
                // 2205 samples are 50 ms, so the line starts that much ahead of its note.
                m_NextLineNoteStart[side] = playback - 2205;
            }
    }
}

// A held boost overrides the stored starts; otherwise the result is at least t, so a start already
// past moves up to t.
int64_t Car::GetLineNoteStart(int64_t t, int side) const {
    if (RelaxedLoad(m_BoostHeld)) return m_BoostStart;
    return std::max(t, m_NextLineNoteStart[side == 1 ? 1 : 0]);
}

// Splits one roll into three grades. At a skill of 0.5, b is about 0.354 and g about 0.612, so
// some 35% are Sync, 26% Great and the rest GoodEarly; towards a skill of 1 both bounds close on
// 1. A miss is decided separately and replaces the grade.
int Car::RollRivalJudgement(float x) {
    const float r = static_cast<float>(platform::Rand()) / 32767.0f;
    const float b = std::pow(x, 1.5f);
    const float c = 1.0f - 0.3f * std::pow(1.0f - x, 1.2f);
    const float e = (c + 3.0f * b) / 4.0f;
    const float g = ((3.0f * c + b) / 4.0f - e) * x + e;
    int result = r < b ? Judgement_Sync : (r < g ? Judgement_Great : Judgement_GoodEarly);
    const float p = RivalMissChance(x);
    // Skill 1.0 has no miss chance: the interval is endless.
    if (!(p > 0.0f)) return result;
    // The four factors average 1, so the gaps between misses vary in length while their mean over
    // a full cycle stays at 1 / p.
    static constexpr float kScale[4] = {1.25f, 0.75f, 0.2f, 1.8f};
    const int32_t tally = m_Judgements.m_Miss % 4;
    const float n = (1.0f / p) * (tally >= 0 ? kScale[tally] : 1.0f);
    const float cd = static_cast<float>(m_RivalMissCountdown);
    if (cd > n - m_RivalMissCarry) {
        // Carries the overshoot into the next gap: with p = 0.1 and a factor of 1.25, n is 12.5,
        // so the miss falls at a count of 13 and the next gap is 0.5 shorter.
        m_RivalMissCarry = cd - n + m_RivalMissCarry;
        m_RivalMissCountdown = 0;
        result = Judgement_Bad;
    } else {
        ++m_RivalMissCountdown;
    }
    return result;
}

void Car::SetInputStamp(int input, int64_t s) {
    if (input < 0 || input >= 10) return;
    m_ReleaseTime[input] = s;
    if (input == m_EmptyPressColumn)
        if (Game* game = Game::Get()) game->MainToAudioEvent(AudioThreadEvent(Event_ClearEmptyPressVoice, nullptr));
    for (ColumnSlot& slot : m_ColumnSlots)
        if (slot.active && slot.note.m_ButtonType == input) {
            // The first active slot of that input takes the stamp and the search stops, so one
            // release stamps one note.
            slot.releaseTime = s;
            break;
        }
}
