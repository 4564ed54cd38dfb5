// The start-up asset and sound steps over the laid-out run folder (build/run/,
// which scripts/test fills with the content generators' files): every file the
// two tables name is there and readable with the properties the game relies
// on, and the steps fill the Game as their tables say.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/Instrument.h"
#include "audio/RaceSoundEffects.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/CoreTestSupport.h"
#include "editors/WorldEditor.h"
#include "graphics/Bitmap.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/LoadingScreen.h"
#include "ui/RigPart.h"

namespace fs = std::filesystem;

namespace {

fs::path StartupRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// A game reading its assets from the run folder; the shaders are stand-ins
// (only their identity matters here).
class StartupAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(StartupRunFolder() / "Objects")) << StartupRunFolder() << " is not laid out (scripts/test does)";
        game->m_AssetFolder = StartupRunFolder().string() + "/";
        game->m_HoldShader = std::make_unique<Shader>();
        game->m_FullBrightShader = std::make_unique<Shader>();
        game->m_WaterShader = std::make_unique<Shader>();
        // Made by Initialize, which the fixture does not run.
        game->m_WorldEditor = std::make_unique<WorldEditor>();
    }
    ScopedGame game;
};

struct StartupWavFormat {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, dataBytes = 0;
};

StartupWavFormat ReadStartupWavFormat(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[44] = {};
    in.read(header, sizeof(header));
    StartupWavFormat f;
    auto u16 = [&](int at) { return static_cast<uint16_t>(static_cast<uint8_t>(header[at]) | static_cast<uint8_t>(header[at + 1]) << 8); };
    auto u32 = [&](int at) { return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16; };
    if (in.gcount() != 44 || std::string(header, 4) != "RIFF") return f;
    f.format = u16(20);
    f.channels = u16(22);
    f.rate = u32(24);
    f.bits = u16(34);
    f.dataBytes = u32(40);
    return f;
}

// The effect player mixed on a thread of its own, as the audio thread does,
// while it lives. Not `running`: the audio thread's first buffer, mixed before
// the device starts.
class EffectMixerThread {
public:
    explicit EffectMixerThread(Game& game, bool running = true) : m_Game(game) {
        m_Game.m_AudioThreadFinished = false;
        m_Game.m_AudioRunning = running;
        m_Thread = std::thread([this] {
            int16_t frame[2] = {0, 0};
            while (!m_Stop.load()) {
                SoundEffectPlayer::Get().Mix(frame, 0);
                std::this_thread::yield();
            }
        });
    }
    ~EffectMixerThread() {
        m_Stop = true;
        m_Thread.join();
        m_Game.m_AudioRunning = false;
        m_Game.m_AudioThreadFinished = true;
    }

private:
    Game& m_Game;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

}  // namespace

TEST_F(StartupAssetsTest, EveryModelPictureAndSoundOfTheTablesLoadsWithoutALoaderComplaint) {
    testsupport::LogCapture log;
    LoadingScreen::LoadBitmapsAndFonts(*game);
    LoadingScreen::LoadStartupSounds(*game);
    const std::string text = log.Text();
    for (const char* complaint : {"found no geometry", "could not load", "missing or empty", "Cue sound missing"})
        EXPECT_EQ(text.find(complaint), std::string::npos) << complaint << "\n" << text;

    // Every Sounds file of the tables: 16-bit stereo PCM at 44100 Hz.
    for (const auto& [name, effect] : game->m_RaceSoundEffects->m_Effects) {
        const StartupWavFormat f = ReadStartupWavFormat(StartupRunFolder() / "Sounds" / (name + ".wav"));
        EXPECT_EQ(f.format, 1) << name;
        EXPECT_EQ(f.channels, 2) << name;
        EXPECT_EQ(f.bits, 16) << name;
        EXPECT_EQ(f.rate, 44100u) << name;
        EXPECT_GT(effect->m_FrameCount, 0u) << name;
    }
    for (const auto& instrument : game->m_InterfaceInstruments) {
        ASSERT_NE(instrument->m_Sample, nullptr) << instrument->m_SampleFile;
        const StartupWavFormat f = ReadStartupWavFormat(StartupRunFolder() / "Sounds" / instrument->m_SampleFile);
        EXPECT_TRUE(f.channels == 2 && f.bits == 16 && f.rate == 44100) << instrument->m_SampleFile;
    }
    // Held cues loop inside their files.
    for (int i = 0; i < 10; ++i) {
        const Instrument& held = *game->m_CueKits[1][i];
        EXPECT_GT(held.FrameCount(), held.m_LoopEnd) << held.m_Name;
    }
    // Animations: every frame loaded, all of one vertex count.
    for (const auto& [model, frames] : {std::pair{game->m_AnimatedCubeModel.get(), 50u},
                                        std::pair{game->m_BoostFlameModel.get(), 20u}}) {
        ASSERT_EQ(model->m_Frames.size(), frames) << model->m_SourcePath;
        for (const auto& frame : model->m_Frames) EXPECT_EQ(frame->size(), model->m_Frames[0]->size());
    }
}

TEST_F(StartupAssetsTest, RigsGlyphsTextsAndWhatIsPreloaded) {
    LoadingScreen::LoadBitmapsAndFonts(*game);
    // brivosrig's "Thrusters" part is its "-wings" file and "Wings" its "-thrusters" file.
    const auto& brivos = game->m_RigParts[6];
    ASSERT_EQ(brivos.size(), 5u);
    EXPECT_EQ(brivos[1].m_Name, "Thrusters");
    EXPECT_EQ(brivos[1].m_Model->m_SourcePath, "Objects\\Car\\brivosrig-wings.obj");
    EXPECT_EQ(brivos[2].m_Name, "Wings");
    EXPECT_EQ(brivos[2].m_Model->m_SourcePath, "Objects\\Car\\brivosrig-thrusters.obj");
    const char* fifth[7] = {"Extras", "Extras", "", "", "", "", ""};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(game->m_RigParts[r][4].m_Name, fifth[r]) << r;
    // Rival looks 0..7 wear rival1..8 whole, as one part; 8..12 the player rigs
    // bot, vedevur, ridodedez, rivorares and brivosrig.
    for (int a = 0; a < 8; ++a) {
        const std::vector<RigPart>* parts = game->m_RivalAppearances[a].m_Parts;
        ASSERT_NE(parts, nullptr) << a;
        ASSERT_EQ(parts->size(), 1u) << a;
        EXPECT_EQ((*parts)[0].m_Model->m_SourcePath, "Objects\\Car\\rival" + std::to_string(a + 1) + ".obj");
        EXPECT_FALSE((*parts)[0].m_Model->IsEmpty()) << a;
    }
    const int playerRigs[5] = {5, 2, 3, 4, 6};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(game->m_RivalAppearances[8 + i].m_Parts, &game->m_RigParts[playerRigs[i]]) << 8 + i;

    EXPECT_EQ(game->GamepadGlyph(22), nullptr);
    EXPECT_EQ(game->GamepadGlyph(23), nullptr);
    EXPECT_NE(game->GamepadGlyph(21), nullptr);
    for (int i = 0; i < 15; ++i) EXPECT_NE(game->m_ArcadeGlyphs[i], nullptr) << i;
    EXPECT_EQ(game->m_ArcadeGlyphs[7], game->m_ArcadeGlyphBitmaps[7].get());

    // The shield fades towards its back: alpha 1 + z / 8.
    const Model& shield = *game->m_ShieldBubbleModel;
    ASSERT_FALSE(shield.IsEmpty());
    for (const Model::Data& v : shield.m_Data) EXPECT_FLOAT_EQ(v.color.a, 1.0f + v.position.z / 8.0f);

    // Judgement texts: fill colours, transparent outlines, centred.
    const sf::Color fills[8] = {{255, 255, 255, 255}, {221, 221, 119, 255}, {255, 170, 170, 255}, {255, 170, 170, 255},
                                {255, 170, 170, 255}, {255, 170, 170, 255}, {170, 170, 255, 255}, {170, 170, 255, 255}};
    const char* strings[8] = {"SYNCHRONIZED", "GREAT", "BAD", "MISS", "TOO EARLY", "TOO LATE", "GOOD", "GOOD"};
    for (int i = 0; i < 8; ++i) {
        const RenderText& t = game->m_JudgementTexts[i];
        EXPECT_EQ(t.m_String, strings[i]);
        EXPECT_EQ(t.m_FillColor, fills[i]) << strings[i];
        EXPECT_EQ(t.m_OutlineColor.a, 0) << strings[i];
        EXPECT_TRUE(t.m_Centered);
    }
    EXPECT_EQ(game->m_TitleWordMarkTexts[0].m_String, "KO");
    EXPECT_EQ(game->m_TitleWordMarkTexts[5].m_String, "E");

    // "permanent" objects read their files; rig-tagged ones and the tutorial diagrams wait.
    EXPECT_NE(game->m_VignetteBitmap->m_Image, nullptr);
    EXPECT_NE(game->m_TrackSurfaceTextures[1]->m_Image, nullptr);
    EXPECT_TRUE(game->m_TrackSurfaceTextures[0]->m_Path.empty());
    EXPECT_NE(game->m_RigParts[0][0].m_Model->m_DiffuseBitmap.m_Image, nullptr) << "ruzezi's parts are permanent";
    EXPECT_EQ(game->m_RigParts[1][0].m_Model->m_DiffuseBitmap.m_Image, nullptr) << "reridoda's wait";
    EXPECT_EQ(game->m_ControllerDiagramBackground->m_Image, nullptr);
    EXPECT_FALSE(game->m_ControllerDiagramBackground->m_Path.empty());
    EXPECT_EQ(game->m_SpeakerNameBgBitmap->m_Image, nullptr);
}

TEST_F(StartupAssetsTest, SoundsFollowTheirTablesAndASecondRunReplacesEverything) {
    LoadingScreen::LoadStartupSounds(*game);
    const Song* firstHolder = game->m_SoundHolderSong.get();
    ASSERT_NE(game->m_CursorMoveInstrument, nullptr);
    EXPECT_EQ(game->m_CursorMoveInstrument->m_Name, "CursorMove");
    EXPECT_EQ(game->m_SettingAdjustInstrument->m_Name, "SettingAdjust");
    EXPECT_EQ(game->m_SettingAdjustInstrument->m_SampleFile, "sfxUiSettingsAdjust.wav") << "the first SettingAdjust";
    EXPECT_EQ(game->m_FailSoundInstrument->m_Name, "FailSound");
    EXPECT_EQ(game->m_UnlockInstrument->m_SampleFile, "speed_boost_unlock_01.wav");
    ASSERT_NE(game->m_ClapInstrument, nullptr);
    EXPECT_EQ(game->m_ClapInstrument->m_Name, "HelperClap");
    EXPECT_FLOAT_EQ(game->m_ClapInstrument->m_Volume, 0.4f);
    // Kit 2 loops within the windows of its table.
    const int64_t windows[10][2] = {{506, 2376},   {1431, 4386},  {3817, 6617},  {1558, 3792},   {2749, 4004},
                                    {7477, 11677}, {8898, 12989}, {10822, 38131}, {10822, 38131}, {5704, 39683}};
    for (int i = 0; i < 10; ++i) {
        const Instrument& held = *game->m_CueKits[1][i];
        EXPECT_TRUE(held.m_Loop);
        EXPECT_EQ(held.m_LoopStart, windows[i][0]) << i;
        EXPECT_EQ(held.m_LoopEnd, windows[i][1]) << i;
    }
    EXPECT_EQ(game->m_CueKits[2][9], nullptr);
    // Columns of the effects table: volume, rate variation, copies, loop, kept.
    struct Row {
        const char* name;
        float volume, rate;
        int copies;
        bool loop, kept;
    };
    const Row rows[] = {{"hyperActivate", 0.6f, 0.1f, 2, false, false}, {"speed_boost_unlock_01", 0.7f, 0.0f, 1, false, true},
                        {"botengine", 6.0f, 0.0f, 1, true, true},       {"CoinLoop", 2.0f, 0.0f, 1, true, false},
                        {"hyperzoom", 0.2f, 0.01f, 2, false, true},    {"Water_emerge", 0.75f, 0.02f, 2, false, false},
                        {"Judgement_Great_Early", 0.5f, 0.05f, 2, false, false},
                        {"Judgement_Good_Early", 0.5f, 0.05f, 2, false, false},
                        {"Judgement_Great_Late", 0.5f, 0.05f, 2, false, false},
                        {"Judgement_Good_Late", 0.5f, 0.05f, 2, false, false},
                        {"ComputerText1", 0.4f, 0.05f, 1, false, false},
                        {"DigitalText2", 0.2f, 0.0f, 1, false, false},
                        {"CBRadioBlip3", 0.05f, 0.1f, 2, false, false},
                        {"RadioStaticNoise1", 0.3f, 0.0f, 1, true, true},
                        {"LabAmbienceLoop", 0.6f, 0.0f, 1, true, true}};
    for (const Row& row : rows) {
        const SoundEffect* effect = game->m_RaceSoundEffects->Find(row.name);
        ASSERT_NE(effect, nullptr) << row.name;
        EXPECT_FLOAT_EQ(effect->m_Volume, row.volume) << row.name;
        EXPECT_FLOAT_EQ(effect->m_RateVariation, row.rate) << row.name;
        EXPECT_EQ(effect->m_CopiesPerPlay, row.copies) << row.name;
        EXPECT_EQ(effect->m_Loop, row.loop) << row.name;
        EXPECT_EQ(effect->m_Stealable, !row.kept) << row.name;
        EXPECT_GT(effect->m_FrameCount, 0u) << row.name;
    }
    EXPECT_EQ(game->m_RaceSoundEffects->m_Effects.size(), 65u);
    ASSERT_NE(game->m_WorldEditor->m_WaterModel, nullptr);
    EXPECT_EQ(game->m_WorldEditor->m_WaterModel->m_Shader, game->m_WaterShader.get());
    EXPECT_FALSE(game->m_WorldEditor->m_WaterModel->IsEmpty());

    // Again: every member is replaced (the sanitizer build sees any leak or stale use).
    const Instrument* firstCursor = game->m_CursorMoveInstrument;
    LoadingScreen::LoadStartupSounds(*game);
    EXPECT_NE(game->m_SoundHolderSong.get(), firstHolder);
    EXPECT_NE(game->m_CursorMoveInstrument, firstCursor);
    EXPECT_EQ(game->m_InterfaceInstruments.size(), 9u);
    EXPECT_EQ(game->m_CursorMoveInstrument->m_Sample->m_Song, game->m_SoundHolderSong.get());
}

// A race sound still queued or sounding when the start-up sounds are replaced:
// the old set goes only once the effect player has let go of it, with the
// mixer on a thread of its own or with none.
TEST_F(StartupAssetsTest, ReplacedRaceSoundsGoOnlyOnceTheEffectPlayerLetGoOfThem) {
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    // No audio thread (the loader takes the commands), one still starting (it
    // already mixes: the loader must not as well) and one running.
    enum class Mixer { None, Starting, Running };
    for (const Mixer mixerState : {Mixer::None, Mixer::Starting, Mixer::Running}) {
        SCOPED_TRACE(static_cast<int>(mixerState));
        LoadingScreen::LoadStartupSounds(*game);
        std::optional<EffectMixerThread> mixer;
        if (mixerState != Mixer::None) mixer.emplace(*game, mixerState == Mixer::Running);
        player.PlayEffect(game->m_RaceSoundEffects->Find("car_engine_loop_01"), -1, 1.0f, 0, 1.0f, 0.0f);
        LoadingScreen::LoadStartupSounds(*game);
        mixer.reset();
        EXPECT_EQ(player.m_Commands.size_approx(), 0u);
        for (const SoundEffectPlayer::SfxVoice& voice : player.m_Voices) EXPECT_EQ(voice.m_Effect, nullptr);
    }
}

// The loading thread replaces the race sounds while a race on the main thread
// plays them: every play names the set it found, and a play of the old set is
// stopped before the old set goes.
TEST_F(StartupAssetsTest, RacePlaysWhileTheLoadingThreadReplacesTheSoundsNameALiveSet) {
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    LoadingScreen::LoadStartupSounds(*game);
    std::optional<EffectMixerThread> mixer(std::in_place, *game);
    std::atomic<bool> loaded{false};
    std::thread loading([&] {
        LoadingScreen::LoadStartupSounds(*game);
        loaded = true;
    });
    while (!loaded.load()) {
        race::PlaySound("evade", -1, 1.0f, 1.0f, 0.0f);
        game->PlayHyperEndSound();
        // A race plays a few sounds a frame. Unpaced, the plays can outrun a slow
        // mixer (a sanitizer build) so far that it never reaches the loader's
        // marker in time, and the loader keeps the old set alive on purpose.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    loading.join();
    mixer.reset();
    for (const SoundEffectPlayer::SfxVoice& voice : player.m_Voices)
        if (voice.m_Effect)
            EXPECT_TRUE(voice.m_Effect == game->m_RaceSoundEffects->Find("evade") ||
                        voice.m_Effect == game->m_HyperEndSound.get());
    player.StopAll();
    int16_t frame[2] = {0, 0};
    player.Mix(frame, 0);
}

// A missing file leaves its sound silent and its model empty, with the loader's line.
TEST(StartupAssetsBadInput, MissingFilesLeaveSilentSoundsAndEmptyModels) {
    testsupport::TempDir dir;
    ScopedGame game;
    game->m_AssetFolder = dir.Str() + "/";
    testsupport::LogCapture log;
    LoadingScreen::LoadStartupSounds(*game);
    LoadingScreen::LoadBitmapsAndFonts(*game);
    const std::string text = log.Text();
    EXPECT_NE(text.find("SoundEffect::Load() could not load"), std::string::npos);
    EXPECT_NE(text.find("interface sound missing or empty: Sounds\\sfxUiBlueCursorMove.wav"), std::string::npos);
    EXPECT_NE(text.find("Model::Load() found no geometry"), std::string::npos);
    EXPECT_EQ(game->m_RaceSoundEffects->Find("evade")->m_FrameCount, 0u);
    EXPECT_TRUE(game->m_CoinModel->IsEmpty());
    // The picture keeps its path; what it shows without a file is the bitmap loader's fallback.
    EXPECT_NE(game->m_VignetteBitmap->m_Path.find("vignette.png"), std::string::npos);
}
