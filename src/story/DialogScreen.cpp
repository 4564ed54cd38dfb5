/*
 * Plays a mission's story by stepping through a JSON array of lines. The constructor picks the
 * array, SetUp shows the first line, and Update moves on when the player asks or a line marked to
 * skip is done. NextLine passes each entry to ApplyLine, which starts it in the dialog box or as a
 * terminal message and changes the scene around it. The render thread sees the scene through
 * CopyScene, so changes to m_Scene are made under m_SceneMutex; in return it sets the done flag
 * that Update waits for. Finish ends the story once, by opening the song or the menus.
 */
#include "story/DialogScreen.h"

#include <SFML/Window/Event.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "story/StorySounds.h"
#include "story/StorySpeakers.h"
#include "story/TerminalText.h"
#include "ui/Narrator.h"
#include "ui/SongLoadingScreen.h"

namespace {

constexpr int kPadButtonA = 2;
constexpr int kPadButtonB = 3;

// Keys of a story line, each read only with its own JSON type.
bool LineBool(const nlohmann::json& line, const char* key, bool fallback) {
    auto it = line.find(key);
    return it != line.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string LineString(const nlohmann::json& line, const char* key, const std::string& fallback = "") {
    auto it = line.find(key);
    return it != line.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Fractions are accepted and cut toward zero, so 49.9 reads as 49. The range test comes before the
// cast because converting an out-of-range double to int is undefined, and its negated form also
// catches NaN.
int LineInt(const nlohmann::json& line, const char* key, int fallback) {
    auto it = line.find(key);
    if (it == line.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    // A number out of range (or not finite) keeps the default.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return fallback;
    return static_cast<int>(value);
}

// The held keys are bits in 64-bit words: key 70 is bit 6 of word 1. The range check keeps SFML's
// Unknown key, which is -1, from indexing the array.
bool KeyHeld(const Game& game, int key) {
    if (key < 0 || key >= 128) return false;
    return (game.m_HeldKeyBits[key / 64].load(std::memory_order_relaxed) >> (key % 64)) & 1u;
}

bool NarrationOn(const Game& game) { return game.m_Narration == 1; }

}  // namespace

// Without a game or a mission the lines stay null and m_HasLines false, which later makes Update
// finish the story instead of showing it.
DialogScreen::DialogScreen(bool isProlog) : m_IsProlog(isProlog), m_Lines(std::make_unique<nlohmann::json>()) {
    Game* game = Game::Get();
    MissionNode* mission = t_CurrentMission;
    if (!game || !mission) return;
    // The shared epilog's source: the first named mission, once every named
    // mission holds a medal.
    std::string sharedSource;
    if (!mission->m_SharedEpilog.empty()) {
        bool all = true;
        for (const std::string& name : mission->m_SharedEpilog) {
            MissionNode* named = FindCurrentCampaignMission(name);
            // A name that is not found in the campaign counts as a mission without a medal, so it
            // holds back the shared epilog.
            if (!named || !named->HasAnyMedal()) all = false;
        }
        if (all) sharedSource = mission->m_SharedEpilog.front();
    }
    const nlohmann::json entry = game->FindMissionDialog(mission->m_Name);
    if (entry.is_object()) {
        auto lines = entry.find(isProlog ? "prolog" : "epilog");
        if (lines != entry.end()) *m_Lines = *lines;
        if (!isProlog && !sharedSource.empty()) {
            const nlohmann::json source = game->FindMissionDialog(sharedSource);
            auto shared = source.is_object() ? source.find("sharedEpilog") : source.end();
            if (source.is_object() && shared != source.end() && shared->is_array()) {
                // The shared lines follow the mission's own epilog. A mission without one starts
                // from an empty array here, so the shared part can stand alone; a value of another
                // type is left as it is and ends up as no lines.
                if (m_Lines->is_null()) *m_Lines = nlohmann::json::array();
                if (m_Lines->is_array())
                    for (const auto& line : *shared) m_Lines->push_back(line);
            }
        }
    }
    m_HasLines = m_Lines->is_array();
}

DialogScreen::~DialogScreen() { StopStorySound(m_AmbiencePlayId); }

// The copy holds its own references to the pictures, so a frame can finish drawing a portrait that
// the next line has just replaced.
DialogScreen::Scene DialogScreen::CopyScene() const {
    std::lock_guard<std::mutex> lock(m_SceneMutex);
    return m_Scene;
}

void DialogScreen::SetUp() {
    Game& game = *Game::Get();
    m_FinishAtOnce = false;
    if ((m_IsProlog && !game.m_PlayProlog) || (!m_IsProlog && !game.m_PlayEpilog)) {
        // The player has this kind of story turned off. Nothing is set up, and Update goes
        // straight to Finish.
        m_FinishAtOnce = true;
        return;
    }
    // Only a prolog empties the terminal here; an epilog adds its messages to whatever the list
    // still holds.
    if (m_IsProlog) game.ClearTerminalTexts();
    if (m_HasLines) Narrator::Get().Narrate("story screen. ", false, true, false);
    m_DialogBox.InvokeSetUp();
    m_LineIndex = 0;
    // A story with no line to show finishes at the first update: a switch from
    // inside the set-up would be undone by the switch that runs it.
    m_InSetUp = true;
    NextLine();
    m_InSetUp = false;

    KeyBinding escape;
    escape.key = sf::Keyboard::Escape;
    KeyBinding enter;
    enter.key = sf::Keyboard::Enter;
    m_SkipButton.Init({0.154f, 0.952f, 0.25f, 0.018f}, &game.m_FontRajdhaniBold2, "SKIP STORY", kPadButtonB, escape,
                      -1, [this] { Finish(); });
    m_ContinueButton.Init({0.754f, 0.952f, 0.25f, 0.018f}, &game.m_FontRajdhaniBold2, "CONTINUE", kPadButtonA, enter,
                          -1, [this] { OnContinue(); });
    m_ButtonLayout.AddWidget(&m_ContinueButton);
    m_ButtonLayout.AddWidget(&m_SkipButton);

    m_RoomBackground.SetSource("Images\\ruzezisroom.jpg", false);
    m_RoomBackground.m_DefaultScreenMode = 2;
    const char* screens[3] = {"Objects\\flatscreenmain.obj", "Objects\\flatscreenupperleft.obj",
                              "Objects\\flatscreenlowerleft.obj"};
    for (int i = 0; i < 3; ++i) m_FlatScreens[i].Load(screens[i], 1, nullptr, false);

    for (RenderText* text : {&m_ChatTitle, &m_InfoTitle, &m_ChatName, &m_ItemDescription})
        text->SetFont(&game.m_FontVT323, 0.08333f, 2);
    m_ChatTitle.SetString("VIDEO CHAT");
    m_InfoTitle.SetString("INFO");

    // The Game's ambience loop, faded in over a second by Update.
    m_AmbiencePlayId = PlayStorySound("LabAmbienceLoop", 0.0f, 0, 1.0f);
    m_AmbienceStart = game.GetClockMilliseconds();
}

// Lines that show nothing still take effect, and the loop runs on to the next one in the same
// call. With a first line of only "showTerminal": false and a second with text, one call hides the
// terminal and starts the second line.
void DialogScreen::NextLine() {
    while (m_HasLines && !m_Finished && !m_FinishPending) {
        const size_t index = static_cast<size_t>(std::max(0, m_LineIndex));
        // A null entry ends the story just as the end of the array does, so entries after it are
        // not reached.
        if (index >= m_Lines->size() || (*m_Lines)[index].is_null()) {
            Finish();
            return;
        }
        ++m_LineIndex;
        const nlohmann::json& line = (*m_Lines)[index];
        // Something that is not a line shows nothing.
        if (!line.is_object()) continue;
        if (ApplyLine(line)) return;
    }
}

bool DialogScreen::ApplyLine(const nlohmann::json& line) {
    Game& game = *Game::Get();
    {
        std::lock_guard<std::mutex> lock(m_SceneMutex);
        // These two settings stick: a line without the key falls back to the current value. The
        // shake is different, as each line that asks for it starts a new one.
        m_Scene.showTerminal = LineBool(line, "showTerminal", m_Scene.showTerminal);
        m_Scene.showBlackScreen = LineBool(line, "showBlackScreen", m_Scene.showBlackScreen);
        if (LineBool(line, "shakeCamera", false)) m_Scene.shakeStart = game.GetClockMilliseconds();
    }
    const bool terminal = LineBool(line, "im", false) || LineBool(line, "terminal", false);
    const bool narrate = LineBool(line, "doNarration", true);
    const std::string text = LineString(line, "text");
    bool shown = false;
    if (terminal) {
        // An empty line clears the dialog box, so the last speaker's words do not stay up beside
        // the terminal message.
        m_DialogBox.StartLine("", "", true);
        auto message = std::make_unique<TerminalText>();
        message->m_String = text;
        message->m_Skip.store(LineBool(line, "skip", false), std::memory_order_relaxed);
        if (!text.empty()) {
            TeletypeText& teletype = message->m_Teletype;
            teletype.m_Font = &game.m_FontVT323;
            teletype.m_Size = 0.035f;
            teletype.m_ScreenMode = 3;
            teletype.Start(text);
            const int speed = LineInt(line, "speed", 50);
            teletype.SetSpeed(speed);
            teletype.SetDefaultSpeed(speed);
        }
        // The list owns it from here; it lives until the next prolog clears
        // the list, and the screen goes before that.
        m_CurrentLine = message.get();
        // The message is complete before it joins the list, where the render thread can reach it.
        // The raw pointer had to be taken first, because the move leaves the unique_ptr empty.
        game.AddTerminalText(std::move(message));
        // The terminal is announced only at the start of a run of messages, not before each one.
        if (narrate)
            Narrator::Get().Narrate((m_PreviousLineWasTerminal ? "" : "the terminal displays ") + StripTeletypeTags(text),
                                    false, false, false);
        shown = true;
        m_PreviousLineWasTerminal = true;
    } else {
        const std::string shownText = NarrationOn(game) ? LineString(line, "narrationText", text) : text;
        const std::string speaker = LineString(line, "speaker");
        const bool narrationOnly = LineBool(line, "narrationOnly", false);
        // With narration on, "narrationText" replaces the text when present. A line marked
        // "narrationOnly" is passed over when narration is off.
        if (!shownText.empty() && !(narrationOnly && !NarrationOn(game))) {
            // When the player speaks, the chat monitor keeps the last caller's name and portrait.
            if (!IsPlayerSpeaker(speaker)) {
                m_ChatName.SetString(SpeakerDisplayName(speaker));
                std::lock_guard<std::mutex> lock(m_SceneMutex);
                m_Scene.chatPortrait = GetPortrait(speaker);
                ++m_Scene.monitorChanges;
            }
            // The box is reused for each spoken line, unlike a terminal message, so its flags
            // still describe the previous one. A done flag left set would let Update move on
            // before this line is typed.
            m_DialogBox.m_Done.store(false, std::memory_order_relaxed);
            m_DialogBox.m_Skip.store(false, std::memory_order_relaxed);
            m_DialogBox.StartLine(shownText, speaker, true);
            m_DialogBox.m_Skip.store(LineBool(line, "skip", false), std::memory_order_relaxed);
            const int speed = LineInt(line, "speed", 35);
            m_DialogBox.m_Text.SetSpeed(speed);
            m_DialogBox.m_Text.SetDefaultSpeed(speed);
            if (narrate) {
                std::string spoken;
                if (!speaker.empty()) spoken = SpeakerNarrationName(speaker) + " says ";
                Narrator::Get().Narrate(spoken + StripTeletypeTags(shownText), false, false, false);
            }
            m_CurrentLine = &m_DialogBox;
            shown = true;
        }
        m_PreviousLineWasTerminal = false;
    }
    // This also runs for a line without text, so such a line can change the info monitor on its
    // way past.
    ApplySideScreen(line);
    return shown;
}

// Absent or empty keys keep what the monitor already shows. A progress of -1 means "not given", so
// a line cannot take the bar away again once it is up.
void DialogScreen::ApplySideScreen(const nlohmann::json& line) {
    Game& game = *Game::Get();
    const std::string model = LineString(line, "model");
    const std::string image = LineString(line, "image");
    const std::string description = LineString(line, "description");
    const int progress = LineInt(line, "progress", -1);
    if (!description.empty()) m_ItemDescription.SetString(description);
    std::lock_guard<std::mutex> lock(m_SceneMutex);
    ++m_Scene.monitorChanges;
    if (!model.empty()) {
        std::vector<Model*> models;
        float distance = m_Scene.itemDistance;
        // A key not in the table empties the list and keeps the distance.
        StoryItemModels(game, model, models, distance);
        m_Scene.itemModels = std::move(models);
        m_Scene.itemDistance = distance;
        m_Scene.sanityPickup = model == "sanityPickup";
    }
    // Draw prefers models to a picture. To show an image after a model, a line also needs a
    // "model" key outside the table, which empties the list.
    if (!image.empty()) m_Scene.itemImage = GetPortrait(image);
    if (progress != -1) m_Scene.progress = progress;
}

void DialogScreen::Update() {
    Game& game = *Game::Get();
    if (m_Finished) return;
    if (m_FinishPending) {
        Finish();
        return;
    }
    // Taken before the buttons handle their input, so a press they record through OnContinue in
    // this update counts in the next one.
    bool advance = m_ContinuePressed;
    m_ContinuePressed = false;
    bool mouse = false;
    for (const sf::Event& event : game.m_FrameEvents) {
        if (event.type == sf::Event::MouseButtonPressed && event.mouseButton.button == sf::Mouse::Left) mouse = true;
        if (event.type != sf::Event::KeyPressed) continue;
        if (event.key.code == sf::Keyboard::Escape) {
            Finish();
            return;
        }
        if (event.key.code == sf::Keyboard::Space || event.key.code == sf::Keyboard::Enter) advance = true;
        // The scan stops at the first key press of the frame, whichever key it was.
        break;
    }
    if (mouse) advance = true;
    for (const ControllerEvent& event : game.m_FrameControllerEvents) {
        if (event.released != 0) continue;
        if (event.button == kPadButtonB) {
            Finish();
            return;
        }
        if (event.button == kPadButtonA) {
            advance = true;
            break;
        }
    }
    m_ButtonLayout.HandleInput();
    // The skip button may just have called Finish.
    if (m_Finished) return;
    UpdateFreeLook();

    // At most one step is made per update. A press that arrives while the line is still typing is
    // dropped, not remembered for when it is done.
    if (m_CurrentLine && m_CurrentLine->m_Done.load(std::memory_order_relaxed) &&
        m_CurrentLine->m_Skip.load(std::memory_order_relaxed)) {
        m_CurrentLine->m_Skip.store(false, std::memory_order_relaxed);
        NextLine();
    } else if (advance && (!m_CurrentLine || m_CurrentLine->m_Done.load(std::memory_order_relaxed))) {
        NextLine();
    }
    if (m_Finished) return;
    if (m_HasLines && !m_FinishAtOnce) {
        // The fade follows the clock: 250 ms after the start the volume is 0.25, and from one
        // second on it stays at 1.
        const float volume =
            std::clamp(static_cast<float>(game.GetClockMilliseconds() - m_AmbienceStart) / 1000.0f, 0.0f, 1.0f);
        if (m_AmbiencePlayId != -1) SoundEffectPlayer::Get().SetVolume(m_AmbiencePlayId, volume);
    } else {
        Finish();
    }
}

// Each update adds the input and then keeps 80 percent of the sum. A held key gives 0.08, then
// 0.144, and levels off at 0.4, since (0.4 + 0.1) * 0.8 = 0.4; once released, the view drifts back
// to the centre. Without the terminal there is no room to look around, so the target is reset.
void DialogScreen::UpdateFreeLook() {
    Game& game = *Game::Get();
    if (!CopyScene().showTerminal) {
        m_LookTarget = glm::vec3(0.0f);
        std::lock_guard<std::mutex> lock(m_SceneMutex);
        m_Scene.lookTarget = m_LookTarget;
        return;
    }
    const Controller& pads = game.m_Controller;
    for (int pad = 0; pad < 4; ++pad) {
        if (!pads.IsConnected(pad)) continue;
        m_LookTarget.x += -0.1f * (pads.GetAxis(pad, 16) + pads.GetAxis(pad, 10)) +
                          0.1f * (pads.GetAxis(pad, 17) + pads.GetAxis(pad, 11));
        m_LookTarget.y += 0.1f * (pads.GetAxis(pad, 14) + pads.GetAxis(pad, 8)) -
                          0.1f * (pads.GetAxis(pad, 15) + pads.GetAxis(pad, 9));
    }
    using K = sf::Keyboard;
    if (KeyHeld(game, K::Left) || KeyHeld(game, K::A)) m_LookTarget.x -= 0.1f;
    if (KeyHeld(game, K::Right) || KeyHeld(game, K::D)) m_LookTarget.x += 0.1f;
    if (KeyHeld(game, K::Up) || KeyHeld(game, K::W)) m_LookTarget.y += 0.1f;
    if (KeyHeld(game, K::Down) || KeyHeld(game, K::S)) m_LookTarget.y -= 0.1f;
    m_LookTarget *= 0.8f;
    std::lock_guard<std::mutex> lock(m_SceneMutex);
    m_Scene.lookTarget = m_LookTarget;
}

void DialogScreen::Finish() {
    if (m_Finished) return;
    // SetUp is still running, so the request is only noted and the first Update carries it out.
    if (m_InSetUp) {
        m_FinishPending = true;
        return;
    }
    m_Finished = true;
    Game& game = *Game::Get();
    MissionNode* mission = t_CurrentMission;
    SongData* song = m_IsProlog && mission ? mission->GetSong() : nullptr;
    if (song) {
        // The tier indexes the mission's four difficulties, so it is clamped to 0 to 3, and a
        // missing one counts as 0. A prolog without a song goes back to the menus like an epilog.
        const int32_t* tier = game.CurrentMissionDifficulty();
        const int index = tier ? std::clamp(*tier, 0, 3) : 0;
        game.GoToScreen(std::make_unique<SongLoadingScreen>(song, nullptr, mission->m_SongDifficulty[index], 0));
    } else {
        game.ReturnToMenus(true);
    }
}
