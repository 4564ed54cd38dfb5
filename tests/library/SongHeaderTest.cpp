/*
 * Feeds song headers, written as JSON text, to SongData::ReadSongHeader and compares the fields it
 * fills in. Most checks go through Header, which starts from a new SongData, so a field the text
 * leaves out or gives with a wrong type shows its default. The version checks reuse one SongData
 * instead, to show what a second read leaves alone. The reader also touches the fixture's m_Game:
 * it takes fallback limiter settings from there and raises the highest song rating there.
 */
#include "library/LibraryTestSupport.h"

#include <cstdint>

using nlohmann::json;

namespace {

// json::parse throws on malformed text, so a typing slip in a test string fails the test instead
// of passing as an empty header. The default for scores is a JSON null.
SongData Header(const std::string& text, const json& scores = json()) {
    SongData song;
    SongData::ReadSongHeader(&song, json::parse(text), scores);
    return song;
}

}  // namespace

TEST_F(LibraryTest, HeaderPerDifficultyFields) {
    // A difficulty with an element but no count shows 999; one without an element 0.
    SongData hard = Header(R"({"buttons": [{"name": "hard", "rating": 50}]})");
    EXPECT_EQ(hard.m_ButtonCount[3], 999);
    // Holds have no 999 marker: a missing "holdcount" reads as 0 even when the element exists.
    EXPECT_EQ(hard.m_HoldCount[3], 0);
    for (int d : {0, 1, 2, 4}) EXPECT_EQ(hard.m_ButtonCount[d], 0) << d;

    // One "buttons" element and what it must leave at index difficulty: 1 is easy, 2 medium, 3
    // hard, 4 expert.
    struct Case {
        const char* text;
        int difficulty;
        // Fields are judged one by one: a rating of "40" is a string and gives 0, while the
        // buttoncount of 5 beside it still counts. 1e300 is too large for a float and gives 0 too.
        float rating;
        // Optional, because an explicit override of 0 must stay distinct from no override.
        std::optional<float> ratingOverride;
        int32_t notes;
        // Signed, so -3 is kept, while -3e12 does not fit 32 bits and gives 0. Fractions are cut
        // off: a buttoncount of 12.9 gives 12.
        int32_t holds;
        // Unsigned 64 bits: the integer -1 wraps to UINT64_MAX, but the fraction -1.5 is refused
        // and gives 0.
        uint64_t hash;
    } cases[] = {
        {R"({"name": "Hard", "rating": 40, "buttoncount": 5})", 3, 0.0f, {}, 0, 0, 0},  // names are exact
        {R"({"name": "easy", "rating": "40", "buttoncount": 5})", 1, 0.0f, {}, 5, 0, 0},
        {R"({"name": "easy", "rating": 45, "RatingOverride": 0, "holdcount": 3})", 1, 45.0f, 0.0f, 999, 3, 0},
        {R"({"name": "medium", "buttonPatternHash": 1500.0})", 2, 0.0f, {}, 999, 0, 1500},
        {R"({"name": "medium", "buttonPatternHash": -1})", 2, 0.0f, {}, 999, 0, UINT64_MAX},
        {R"({"name": "medium", "buttonPatternHash": 18446744073709551615})", 2, 0.0f, {}, 999, 0, UINT64_MAX},
        // Numbers a field cannot hold take the default.
        {R"({"name": "medium", "buttonPatternHash": -1.5, "buttoncount": 1e30, "holdcount": -3e12})", 2, 0.0f, {}, 999,
         0, 0},
        {R"({"name": "expert", "buttoncount": 12.9, "holdcount": -3, "rating": 1e300})", 4, 0.0f, {}, 12, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SongData song = Header(std::string(R"({"buttons": [)") + c.text + "]}");
        EXPECT_EQ(song.m_Rating[c.difficulty], c.rating);
        EXPECT_EQ(song.m_RatingOverride[c.difficulty], c.ratingOverride);
        EXPECT_EQ(song.m_ButtonCount[c.difficulty], c.notes);
        EXPECT_EQ(song.m_HoldCount[c.difficulty], c.holds);
        EXPECT_EQ(song.m_ButtonPatternHash[c.difficulty], c.hash);
    }

    // A later element of one difficulty overwrites the earlier one; elements
    // that are not objects, and roots that are not objects, yield nothing.
    SongData twice = Header(R"({"buttons": [{"name": "easy", "buttoncount": 5}, 7, "x", null,
                                          {"name": "easy", "buttoncount": 9}]})");
    // The 7, "x" and null in between must not end the walk, or 5 would remain.
    EXPECT_EQ(twice.m_ButtonCount[1], 9);
    SongData odd = Header(R"({"buttons": {"name": "easy", "buttoncount": 5}})");
    // 0 and not 999: an object in place of the array is not taken as a single element.
    EXPECT_EQ(odd.m_ButtonCount[1], 0);
    SongData root = Header(R"([{"name": "easy"}])");
    EXPECT_EQ(root.m_ButtonCount[1], 0);
    // The limiter defaults are filled in even when the root holds nothing readable.
    EXPECT_EQ(root.m_AudioSettings.m_Bands[0].limitLoudness, m_Game->m_DefaultLimiterSettings.m_Bands[0].limitLoudness);
}

// The headers are discarded; what counts is the running maximum in m_Game. It goes to 45, then 52.
// The 30 is lower, the override of 90 is ignored, "99" is a string and "Expert" is no exact name,
// so 52 stays.
TEST_F(LibraryTest, TheHighestRatingFollowsRatingsOnly) {
    m_Game->m_HighestSongRating = 0.0f;
    Header(R"({"buttons": [{"name": "hard", "rating": 45}]})");
    Header(R"({"buttons": [{"name": "easy", "rating": 52}, {"name": "hard", "rating": 30, "RatingOverride": 90}]})");
    Header(R"({"buttons": [{"name": "expert", "rating": "99"}, {"name": "Expert", "rating": 98}]})");
    EXPECT_EQ(m_Game->m_HighestSongRating.load(), 52.0f);
}

TEST_F(LibraryTest, HeaderSongWideFields) {
    SongData end = Header(R"({"EndOfTrackPosition": 32.5, "gameVersion": 2, "url": "https://example.com/x"})");
    // 32.5 splits into 32 whole beats and the fraction 1/2.
    EXPECT_EQ(end.m_EndOfTrackPosition.wholeBeat, 32);
    EXPECT_EQ(end.m_EndOfTrackPosition.numerator, 1);
    EXPECT_EQ(end.m_EndOfTrackPosition.denominator, 2);
    EXPECT_EQ(end.m_GameVersion, 2);
    EXPECT_EQ(end.m_Url, "https://example.com/x");

    // The library loader reads "gameVersion" as a boolean first; a number here wins.
    SongData version;
    // Starts at 0 so that the 2 must come from the text, here written as the float 2.0.
    version.m_GameVersion = 0;
    SongData::ReadSongHeader(&version, json::parse(R"({"gameVersion": 2.0})"), json());
    EXPECT_EQ(version.m_GameVersion, 2);
    SongData::ReadSongHeader(&version, json::parse(R"({"gameVersion": true, "url": 5})"), json());
    EXPECT_EQ(version.m_GameVersion, 2);  // kept
    SongData::ReadSongHeader(&version, json::parse(R"({"gameVersion": 1e20})"), json());
    EXPECT_EQ(version.m_GameVersion, 2);  // out of range: kept

    // known needs a real boolean, so 1 counts as absent. Without "AdvancedSplineEditor", advanced
    // is the opposite of generated; the last case shows an explicit value winning.
    struct Spline {
        const char* text;
        bool known, generated, advanced;
    } splines[] = {
        {R"({"TrackSplineAutogen": true})", true, true, false},
        {R"({"TrackSplineAutogen": false})", true, false, true},
        {R"({})", false, false, true},
        {R"({"TrackSplineAutogen": 1})", false, false, true},
        {R"({"TrackSplineAutogen": true, "AdvancedSplineEditor": true})", true, true, true},
    };
    for (const Spline& s : splines) {
        SongData song = Header(s.text);
        EXPECT_EQ(song.m_TrackSplineAutogenKnown, s.known) << s.text;
        EXPECT_EQ(song.m_TrackSplineAutogen, s.generated) << s.text;
        EXPECT_EQ(song.m_AdvancedSplineEditor, s.advanced) << s.text;
    }

    SongData flags = Header(R"({"ZigZagAutogen": true, "TrackModelAutogen": 1, "LimitZigZagConnectorLength": false,
                              "EndOfTrackPosition": "9"})");
    EXPECT_TRUE(flags.m_ZigZagAutogen);
    EXPECT_FALSE(flags.m_TrackModelAutogen);
    EXPECT_FALSE(flags.m_LimitZigZagConnectorLength);
    EXPECT_EQ(flags.m_EndOfTrackPosition.value, 0.0f);
    SongData keep = Header(R"({"LimitZigZagConnectorLength": "no"})");
    // This flag defaults to true, unlike the two autogen flags, so a wrong type leaves it on.
    EXPECT_TRUE(keep.m_LimitZigZagConnectorLength);
}

TEST_F(LibraryTest, HeaderAudioSettingsFallBackOnTheGameDefaults) {
    const LimiterSettings& defaults = m_Game->m_DefaultLimiterSettings;
    SongData low = Header(R"({"audioSettings": {"lowLimiter": {"limitLoudness": 0.3}}})");
    // A double literal: 0.3 has no exact binary form, so this would fail if the value passed
    // through a float.
    EXPECT_EQ(low.m_AudioSettings.m_Bands[0].limitLoudness, 0.3);
    // The fallback works per field: a band given in part keeps the default for its other fields.
    EXPECT_EQ(low.m_AudioSettings.m_Bands[0].attackSeconds, defaults.m_Bands[0].attackSeconds);
    EXPECT_EQ(low.m_AudioSettings.m_Bands[1].limitLoudness, defaults.m_Bands[1].limitLoudness);
    EXPECT_EQ(low.m_AudioSettings.m_Bands[2].attackSeconds, defaults.m_Bands[2].attackSeconds);
    EXPECT_EQ(low.m_AudioSettings.m_PostAmpLoudness, defaults.m_PostAmpLoudness);

    // A block of the wrong type: defaults, a log line, no crash.
    SongData wrong = Header(R"({"audioSettings": 5})");
    EXPECT_EQ(wrong.m_AudioSettings.m_Bands[1].limitLoudness, defaults.m_Bands[1].limitLoudness);
    SongData none = Header(R"({})");
    EXPECT_EQ(none.m_AudioSettings.m_Bands[0].limitLoudness, defaults.m_Bands[0].limitLoudness);
}
