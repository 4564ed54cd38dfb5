/*
 * Checks how limiter settings pass between JSON and LimiterSettings, and what the limiters of a
 * new Game start with. Reading fills a settings object from a block and a set of defaults, and
 * writing puts out what differs from those defaults. Tests build the expected settings by changing
 * a copy of the defaults and compare field by field, with bands 0, 1 and 2 standing for low, mid
 * and high.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "audio/LimiterSettings.h"
#include "core/Game.h"

using nlohmann::json;

namespace {

// Takes the block by value, so anything FromJson does to it stays in this copy.
LimiterSettings Read(json block) {
    LimiterSettings s;
    LimiterSettings::FromJson(s, block, LimiterSettings::GameDefaults());
    return s;
}

// Compares exactly, five values in each band and two overall. A new setting has to be added here,
// or tests would pass while it differs.
bool Same(const LimiterSettings& a, const LimiterSettings& b) {
    for (int i = 0; i < 3; ++i) {
        const auto &x = a.m_Bands[i], &y = b.m_Bands[i];
        if (x.limitLoudness != y.limitLoudness || x.attackSeconds != y.attackSeconds ||
            x.releaseSeconds != y.releaseSeconds || x.preAmpLoudness != y.preAmpLoudness ||
            x.postAmpLoudness != y.postAmpLoudness)
            return false;
    }
    return a.m_PreAmpLoudness == b.m_PreAmpLoudness && a.m_PostAmpLoudness == b.m_PostAmpLoudness;
}

}  // namespace

TEST(LimiterSettingsTest, ReadingTakesNumbersAndDefaultsTheRest) {
    const LimiterSettings d = LimiterSettings::GameDefaults();
    struct Case {
        const char* name;
        json block;
        std::function<void(LimiterSettings&)> expect;  // changes from the defaults
    };
    // The integer 1 counts as a number and is read as 1.0. The string "0.5" is not converted, and
    // true is not taken as 1; both leave the default.
    const Case cases[] = {
        {"absent", json(), [](LimiterSettings&) {}},
        {"one value", json{{"midLimiter", {{"attackSeconds", 0.01}}}},
         [](LimiterSettings& s) { s.m_Bands[1].attackSeconds = 0.01; }},
        {"integer", json{{"lowLimiter", {{"limitLoudness", 1}}}},
         [](LimiterSettings& s) { s.m_Bands[0].limitLoudness = 1.0; }},
        {"not a number", json{{"highLimiter", {{"releaseSeconds", "0.5"}, {"preAmpLoudness", true}}}},
         [](LimiterSettings&) {}},
        {"overall", json{{"postAmpLoudness", 0.7}, {"preAmpLoudness", "x"}},
         [](LimiterSettings& s) { s.m_PostAmpLoudness = 0.7; }},
    };
    for (const Case& c : cases) {
        LimiterSettings expected = d;
        c.expect(expected);
        EXPECT_TRUE(Same(Read(c.block), expected)) << c.name;
    }
}

TEST(LimiterSettingsTest, ABlockOrBandOfTheWrongTypeRaisesTheTypeErrorAndKeepsWhatWasRead) {
    // The second value is the type name that the JSON library puts in its message. In the last two
    // cases the low band is good and the fault lies in a later band.
    const std::pair<json, std::string> cases[] = {
        {json(5), "number"},
        {json("x"), "string"},
        {json{{"lowLimiter", {{"limitLoudness", 0.9}}}, {"midLimiter", true}}, "boolean"},
        {json{{"lowLimiter", {{"limitLoudness", 0.9}}}, {"highLimiter", json::array({1})}}, "array"},
    };
    for (const auto& [block, type] : cases) {
        LimiterSettings s;
        // FromJson works on a copy, so the failure messages show the block as it was given.
        json copy = block;
        try {
            LimiterSettings::FromJson(s, copy, LimiterSettings::GameDefaults());
            ADD_FAILURE() << "no error for " << block.dump();
        } catch (const json::type_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot use operator[] with a string argument with " + type),
                      std::string::npos)
                << e.what();
        }
        // The first two blocks fail before a band is reached. In the others the low band has been
        // read by then, and its 0.9 must survive the exception.
        if (block.is_object()) EXPECT_DOUBLE_EQ(s.m_Bands[0].limitLoudness, 0.9) << block.dump();
    }
}

TEST(LimiterSettingsTest, WritingWritesWhatDiffers) {
    const LimiterSettings d = LimiterSettings::GameDefaults();
    json out = json::object();
    // With nothing changed the result is false and the output stays an empty object.
    EXPECT_FALSE(LimiterSettings::ToJson(d, out, d));
    EXPECT_EQ(out, json::object());

    LimiterSettings s = d;
    s.m_Bands[2].releaseSeconds = 0.2;
    out = json::object();
    EXPECT_TRUE(LimiterSettings::ToJson(s, out, d));
    // One changed band value brings out all three bands with their five values each, while the
    // unchanged overall values stay away, hence 3 keys.
    ASSERT_EQ(out.size(), 3u);
    for (const char* band : {"lowLimiter", "midLimiter", "highLimiter"}) EXPECT_EQ(out[band].size(), 5u) << band;
    EXPECT_DOUBLE_EQ(out["highLimiter"]["releaseSeconds"].get<double>(), 0.2);

    // An overall value written is read back.
    s = d;
    s.m_PostAmpLoudness = 1.25;
    out = json::object();
    EXPECT_TRUE(LimiterSettings::ToJson(s, out, d));
    // The reverse holds too: a changed overall value is written alone, without any band.
    EXPECT_EQ(out, (json{{"postAmpLoudness", 1.25}}));
    // Goes through text, where the JSON library writes doubles so that they read back exactly;
    // Same can therefore compare without a tolerance.
    EXPECT_TRUE(Same(Read(json::parse(out.dump())), s));
}

TEST(LimiterSettingsTest, TheGameStartsOnItsDefaults) {
    auto owned = std::make_unique<Game>();
    const Game& game = *owned;
    const auto& b = game.m_DefaultLimiterSettings.m_Bands;
    EXPECT_DOUBLE_EQ(b[0].limitLoudness, 0.63);
    EXPECT_DOUBLE_EQ(b[0].attackSeconds, 0.006);
    EXPECT_DOUBLE_EQ(b[1].limitLoudness, 0.5);
    EXPECT_DOUBLE_EQ(b[1].attackSeconds, 0.002);
    EXPECT_DOUBLE_EQ(b[2].limitLoudness, 0.55);
    EXPECT_DOUBLE_EQ(b[2].attackSeconds, 0.0);
    EXPECT_DOUBLE_EQ(b[2].releaseSeconds, 0.09);
    // The limiter keeps the square of the loudness setting, so the mid band's 0.5 appears as 0.25.
    EXPECT_DOUBLE_EQ(game.m_LowLimiter.m_Loudness.load(), 0.63 * 0.63);
    EXPECT_DOUBLE_EQ(game.m_MidLimiter.m_Loudness.load(), 0.25);
    EXPECT_DOUBLE_EQ(game.m_HighLimiter.m_Loudness.load(), 0.55 * 0.55);
    EXPECT_DOUBLE_EQ(game.m_MasterLimiter.m_Loudness.load(), 0.775 * 0.775);
    EXPECT_EQ(game.m_MasterLimiter.m_AttackSamples, 352);
    EXPECT_EQ(game.m_LowLimiter.m_AttackSamples, 176);
}
