#pragma once
#include <cstdint>
#include <memory>

#include "core/RelaxedValue.h"
#include "core/SharedTransform.h"

class Car;
class Instrument;
class Model;
class ZigZagModel;
struct SongCommand;

// The read position at which a slice ends when it plays to the sample's end.
constexpr int64_t kSongNoteEndOfSample = 4294967295LL;

// One sounding note: a slice of an instrument's sample with its volume, rate
// and pan, and, when it belongs to a note to hit, that note's type, hold length
// and judgement state. It is a command's note, a play request to the mixer and
// the head of each mixer voice. Copies share the placement; a move hands it over.
struct SongNote {
    Instrument* m_Instrument = nullptr;
    float m_Rate = 1.0f;
    // A voice's volume is also set by the main thread while the mixer starts a
    // note over the voice.
    RelaxedValue<float> m_Volume = 1.0f;
    int64_t m_PlayPosition = 0;
    int64_t m_SliceStart = 0;
    int64_t m_End = kSongNoteEndOfSample;
    int32_t m_Voice = 0;
    int32_t m_ButtonType = -1;
    bool m_ConvertedFromWide = false;
    float m_Height = 0.0f;
    float m_RatingWeight = 0.0f;
    int64_t m_HoldLength = 0;
    // Judgement state: the note was hit; the rig's miss of the note is
    // registered; the note was out of the rig's reach and its points are
    // excluded (counted once); the judgement, and the time and the way it was
    // taken (m_NoteTime, m_FromMouse). The main thread judges while the render
    // thread draws the note by its flags and copies a held one.
    RelaxedValue<bool> m_Hit = false;
    RelaxedValue<bool> m_Missed = false;
    RelaxedValue<bool> m_Excluded = false;
    int32_t m_LoopsLeft = 0;  // -1 forever, 0 stop, n more times
    RelaxedValue<int32_t> m_Judgement = 0;
    int32_t m_TimingOffset = 0;
    RelaxedValue<int64_t> m_NoteTime = 0;
    bool m_RetireInstrument = false;
    SharedTransform m_Transform;
    int64_t m_RaceValueA = 0;
    bool m_StartOfZigZag = false;
    bool m_EndOfZigZag = false;
    float m_PlayerBlock[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The renderer's hold ribbon of the note (owned by the Game's ribbon list).
    ZigZagModel* m_HoldModel = nullptr;
    SongCommand* m_Command = nullptr;
    int64_t m_RaceValueB = 0;
    bool m_InWideNoteCommand = false;
    // A hold taken up by a mouse press or direction rather than a button.
    RelaxedValue<bool> m_FromMouse = false;
    float m_Pan = 0.0f;
    float m_PanEnd = 0.0f;
    bool m_PanSlide = false;
    bool m_SteeringCue = false;
    bool m_HoldContinuation = false;
    bool m_PlayerBus = false;
    int32_t m_HearingType = -1;
    int64_t m_HearingTime = 0;
    bool m_StartNow = false;
    // Mixer switches of a command's note: play nothing, or only move the pan of
    // the voice in the note's slot.
    bool m_Skip = false;
    bool m_PanOnly = false;
    // Renderer state: the wide-note band (owned by the Game's list), the id of
    // the note's hold-glow particle (0 none; the main thread copies the note
    // meanwhile) and its glow request.
    Model* m_WideNoteModel = nullptr;
    RelaxedValue<int64_t> m_HoldGlowParticle = 0;
    bool m_Glow = false;

    // Called when a voice reaches the end of its slice: start again from the
    // sample's beginning while loops are left, else let the voice go free.
    void LoopOrStop();
    float GetRate() const { return m_Rate; }
    // Whether the note's hold glow shows at song time t (command time c): less
    // than 5 s ahead, playable by the rig, never a boost lane, and held (a
    // column or line hold), glowing, or the rig in a hyper drift.
    bool IsHoldGlowActive(int64_t t, int64_t commandTime, const Car& rig) const;
};

// True for the playable note types 0 to 9.
bool IsValidButton(int type);
