/*
 * Fills the race HUD's texts, bars, meters, prompts and circles with their fonts, sizes, colours
 * and first strings; some belong to this object and some to the Game. The first step makes most of
 * the texts and loads the bar models, the second makes the meter labels, the prompts and the
 * shapes measured against the window height. Texts go through one helper, so font, colours and
 * string are set in the same order. The window height is read once, in the second step, and
 * nothing here resizes the circles afterwards.
 */
#include "render/RenderThreadResources.h"

#include "core/Game.h"

// An entry's place is also its index into m_BarSources and m_Bars. Entry 3 is the bar that gets
// m_Reversed, so moving a file would reverse a different model.
const char* const kHudBarModelFiles[4] = {"Objects\\healthbarbackground.obj", "Objects\\healthbarbar.obj",
                                          "Objects\\boostbarbackground.obj", "Objects\\boostbarbar.obj"};

namespace {

const sf::Color kClear(0, 0, 0, 0);
const sf::Color kWhite(255, 255, 255, 255);

// A text made without a string keeps the one it has. Both colours default to white, so a text
// meant to show no outline has to be given kClear.
void Make(RenderText& text, FontInfo& font, float size, int mode, const char* string = nullptr,
          sf::Color fill = kWhite, sf::Color outline = kWhite) {
    text.SetFont(&font, size, mode);
    text.SetColors(fill, outline);
    if (string) text.SetString(string);
}

}  // namespace

void RenderThreadResources::CreateBeforeTargets(Game& game) {
    FontInfo& light = game.m_FontRobotoMonoLight;
    FontInfo& italic = game.m_FontRobotoMonoLightItalic;
    FontInfo& rajdhani = game.m_FontRajdhaniBold;
    const sf::Color green(0, 255, 0, 255);
    const sf::Color banner(136, 255, 0, 255);

    Make(m_TrackName, light, 0.0116667f, 1);
    Make(m_PlacementNumber, italic, 0.053333f, 1);
    Make(m_PlacementSuffix, italic, 0.016666f, 1);
    Make(m_RankNumber, italic, 0.053333f, 0, nullptr, green, kClear);
    Make(m_RankSuffix, italic, 0.016666f, 0, nullptr, green, kClear);
    Make(m_RankLabel, italic, 0.016666f, 0, "RANK", green, kClear);
    Make(m_BoostActivated, italic, 0.05f, 1, "BOOST ACTIVATED", banner, kClear);
    Make(m_BatteryCharged, italic, 0.05f, 1, "BATTERY CHARGED", banner, kClear);
    Make(m_AutoplayOn, light, 0.015f, 1, "AUTOPLAY ON", kWhite, kClear);
    Make(m_PracticeMode, light, 0.015f, 1, "PRACTICE MODE", kWhite, kClear);
    // Both stand in the middle of the window, clear of the race clock at the left.
    m_AutoplayOn.m_Centered = true;
    m_PracticeMode.m_Centered = true;
    Make(m_Steer, light, 0.029f, 1, "STEER", kWhite, kClear);
    Make(m_RaceClock, italic, 0.016666668f, 1);
    Make(m_Combo, italic, 0.061f, 1);
    Make(m_HoldLabel, rajdhani, 0.041666668f, 0, "HOLD", sf::Color(255, 255, 85, 255), kClear);
    const char* digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The index is the digit itself: m_RivalDigits[7] holds "7", so a number can be drawn without
    // setting a new string.
    for (int i = 0; i < 10; ++i) Make(m_RivalDigits[i], light, 0.02f, 0, digits[i], sf::Color(0, 0, 0, 255), kClear);
    Make(m_RivalMark, light, 0.02f, 0, "!", sf::Color(0, 0, 0, 255), kClear);
    Make(m_VelocityLabel, light, 0.012f, 0, ">VELOCITY");
    Make(m_HealthLabel, light, 0.012f, 0, ">HEALTH");
    Make(m_BoostLabel, light, 0.012f, 0, ">BOOST", kWhite, kClear);
    Make(m_HyperLabel, light, 0.012f, 0, ">HYPER", kWhite, kClear);
    Make(m_FireLabel, light, 0.012f, 0, ">FIRE", kWhite, kClear);
    Make(m_SpeedValue, italic, 0.03f, 0, ">VELOCITY");

    Make(game.m_MissionLabelText, game.m_FontRajdhaniBold, 0.0125f, 1, "> MISSION");
    Make(game.m_MissionObjectivesText, game.m_FontRajdhaniBold, 0.03f, 1, "MISSION OBJECTIVES");
    Make(game.m_BonusObjectivesText, game.m_FontRajdhaniBold, 0.03f, 1, "BONUS OBJECTIVES");
    Make(game.m_BoostNotAvailableText, light, 0.013f, 1, "* BOOST NOT AVAILABLE");
    for (int i = 0; i < 4; ++i) {
        // The model has to be loaded before the bar is fitted from it. m_BarSources owns it, so it
        // stays alive beside the bar.
        m_BarSources[i] = std::make_unique<Model>(4);
        m_BarSources[i]->Load(kHudBarModelFiles[i], 1, nullptr, false);
        m_Bars[i].InitFromModel(*m_BarSources[i]);
    }
    m_Bars[BoostBar].m_Reversed = true;

    // assign replaces the contents, so each chain holds 20 default transforms however often this
    // runs.
    for (auto& chain : m_BarChains) chain.assign(20, PosRotScale());
}

void RenderThreadResources::CreateAfterTargets(Game& game) {
    Make(m_FramesPerSecond, game.m_FontVT323, 0.015f, 3);

    struct MeterLabel {
        const char* text;
        sf::Color colour;
    };
    // Row i of this table and of the next are used in the same turn of the loop, for meter i here
    // and requirement meter i of the Game. The colour goes to both the label and the meter so that
    // they match: row 1 gives red to CORE TEMPERATURE here and to DAMAGE TAKEN in the Game.
    const MeterLabel own[5] = {{">STATIC CHARGE", {255, 255, 136, 255}},
                               {">CORE TEMPERATURE", {255, 0, 0, 255}},
                               {">WEAPON CHARGE", {0, 255, 255, 255}},
                               {">SANITY", {0, 255, 0, 255}},
                               {">HEALTH", {136, 136, 255, 255}}};
    const MeterLabel games[5] = {{">DATA INTEGRITY", {136, 136, 255, 255}},
                                 {">DAMAGE TAKEN", {255, 0, 0, 255}},
                                 {">STEALTH", {255, 255, 255, 255}},
                                 {">FOLLOWING DISTANCE", {255, 255, 255, 255}},
                                 {">SPEED", {255, 255, 0, 255}}};
    for (int i = 0; i < 5; ++i) {
        Make(m_Meters[i].m_Label, game.m_FontRobotoMonoLight, 0.012f, 2, own[i].text, own[i].colour);
        m_Meters[i].m_Color = own[i].colour;
        Make(game.m_RequirementMeters[i].m_Label, game.m_FontRobotoMonoLight, 0.012f, 2, games[i].text, games[i].colour);
        game.m_RequirementMeters[i].m_Color = games[i].colour;
    }

    // Actions 9 (boost) and 10 (dedicated hyper); the HUD moves them where it draws them.
    m_BoostPrompt.SetAction({0.848f, 0.184f, 0.03f, 0.03f}, 9, 2);
    m_HyperPrompt.SetAction({0.848f, 0.184f, 0.03f, 0.03f}, 10, 2);

    // Sizes are fractions of the window height. At 1080 the rival circle has a radius of 16.2
    // pixels and an outline of 8.64 pixels, which SFML adds outside the radius.
    const float h = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    m_RivalCircle.setRadius(0.015f * h);
    m_RivalCircle.setOutlineThickness(0.008f * h);
    m_RivalCircle.setOutlineColor(sf::Color(0, 0, 0, 255));
    m_RivalCircle.setFillColor(sf::Color(136, 136, 136, 255));
    // The copy takes over radius and outline thickness, so it has to follow the rival circle's
    // set-up; only the colours differ.
    m_PaceCarCircle = m_RivalCircle;
    m_PaceCarCircle.setOutlineColor(sf::Color(136, 0, 0, 255));
    m_PaceCarCircle.setFillColor(sf::Color(255, 136, 136, 255));
    m_PracticeRing.setRadius(0.007f * h);
    m_PracticeRing.setOutlineThickness(0.001f * h);
    m_PracticeRing.setOutlineColor(sf::Color(255, 255, 255, 255));
    // Alpha 0 leaves the inside empty, so only the outline shows.
    m_PracticeRing.setFillColor(sf::Color(136, 136, 136, 0));
    m_RestartDot.setRadius(0.005f * h);
    m_RestartDot.setOutlineThickness(0.0f);
    m_RestartDot.setFillColor(sf::Color(255, 255, 0, 255));
}
