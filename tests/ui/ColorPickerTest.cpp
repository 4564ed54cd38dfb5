/*
 * Checks the palette table and the colour picker's response to a frame of input. A rig records
 * every colour change and close request in vectors, and a fixture supplies the game whose frame
 * events the picker reads. Most tests begin the picker with a colour, drop the change which that
 * reports, feed events, call HandleInput once and compare the texts and the recorded calls. The
 * fixture is created before the rig, so it outlives the picker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/ColorPicker.h"
#include "ui/NamedColors.h"

namespace {

// Expected values go through the same packing function as the picker's input, so the tests do not
// depend on its byte order. Arguments must lie in 0 to 255, as the casts drop higher bits.
uint32_t Bytes(int r, int g, int b, int a) {
    return PackColorBytes(sf::Color(static_cast<sf::Uint8>(r), static_cast<sf::Uint8>(g), static_cast<sf::Uint8>(b),
                                     static_cast<sf::Uint8>(a)));
}

struct PickerRig {
    // The callbacks capture this, so a rig has to stay where it was built; a copy's picker would
    // still report to the first one.
    PickerRig() {
        picker.SetUp();
        picker.m_ChangeListener = [this](uint32_t c) { changes.push_back(c); };
        picker.m_CloseCallback = [this](ColorPicker::CloseBehavior b) { closes.push_back(b); };
    }
    // Joins the three channel texts, hexadecimal without leading zeros: 247, 185, 1 reads "F7 B9
    // 1".
    std::string Channels() const {
        return picker.m_Channels[0].m_ValueText.m_String + " " + picker.m_Channels[1].m_ValueText.m_String + " " +
               picker.m_Channels[2].m_ValueText.m_String;
    }
    ColorPicker picker{0.05f, 1};
    std::vector<uint32_t> changes;
    std::vector<ColorPicker::CloseBehavior> closes;
};

}  // namespace

TEST(ColorPickers, TheNamedColoursInPaletteOrder) {
    const struct {
        const char* name;
        int rgb;
    } table[26] = {
        {"Amber", 0xF7B901},       {"Azure", 0x007FFF},       {"Bondi Blue", 0x0095B6},  {"Burgundy", 0x800020},
        {"Carmine", 0x960018},     {"Celadon", 0x305C79},     {"Cerulean", 0x007BA7},    {"Charcoal", 0x201E1E},
        {"Chartreuse", 0x7FFF00},  {"Cobalt Blue", 0x0047AB}, {"Emerald", 0x009B77},     {"Fuchsia", 0xFF00FF},
        {"Indigo", 0x6F00FF},      {"Ivory", 0xF9F2E6},       {"Ochre", 0xD0750B},       {"Peach", 0xE69E90},
        {"Periwinkle", 0xCCCCFF},  {"Pompadour Pink", 0xED7A9B}, {"Puce", 0x5D2923},     {"Saffron", 0xF4C430},
        {"Shocking Pink", 0xFC0FC0}, {"Silver", 0xBDC0C6},    {"Turquoise", 0x40E0D0},   {"Ultramarine", 0x1E00C0},
        {"Vermilion", 0xE34234},   {"Violet", 0x7F00FF},
    };
    // Stops the test on a wrong size, because the loop below indexes all 26 entries.
    ASSERT_EQ(g_NamedColors.size(), 26u);
    for (size_t i = 0; i < 26; ++i) {
        EXPECT_EQ(g_NamedColors[i].m_Name, table[i].name) << i;
        // The table gives red in the high byte, then green, then blue; the opaque alpha is added
        // by ColorFromRGB, as the last check of this test spells out.
        EXPECT_EQ(g_NamedColors[i].m_Color, ColorFromRGB(table[i].rgb)) << table[i].name;
        const size_t length = g_NamedColors[i].m_Description.size();
        EXPECT_TRUE(length >= 63 && length <= 304) << table[i].name << " " << length;
    }
    EXPECT_EQ(g_NamedColors[5].m_Description,
              "A pale jade green.  Named after a pottery glaze that originated in China.");
    EXPECT_EQ(ColorFromRGB(0x007FFF), sf::Color(0, 127, 255, 255));
}

TEST(ColorPickers, BeginPaletteChannelsAndClosing) {
    using K = sf::Keyboard;
    // One picker session: the starting colour, the selected row, one frame of input, and the state
    // expected afterwards. Palette index 26, one past the last named colour, stands for a custom
    // colour.
    struct Case {
        const char* name;
        uint32_t begin;
        int row;                         // selected row before the keys
        std::vector<sf::Event> events;   // one frame
        std::vector<ControllerEvent> pads;
        int palette;                     // palette index afterwards
        const char* channels;
        std::vector<uint32_t> changes;   // listener calls after Begin
        std::vector<ColorPicker::CloseBehavior> closes;
    };
    using C = ColorPicker::CloseBehavior;
    // Row 0 is the palette, row 1 the red channel, row 5 cancel and row 6 reset. Raising red from
    // 126 to 127 makes exactly Violet, yet the index stays 26: Begin matches a colour to its name,
    // editing a channel does not. Going left from index 0 wraps to 26 and reports no change, as
    // custom has no colour of its own to apply.
    const Case cases[] = {
        {"azure is entry 1", Bytes(0, 127, 255, 255), 0, {}, {}, 1, "0 7F FF", {}, {}},
        {"an unnamed colour is custom", Bytes(1, 2, 3, 255), 0, {}, {}, 26, "1 2 3", {}, {}},
        {"alpha counts", Bytes(0, 127, 255, 254), 0, {}, {}, 26, "0 7F FF", {}, {}},
        {"left from azure to amber", Bytes(0, 127, 255, 255), 0, {UiFixture::Key(K::Left)}, {}, 0, "F7 B9 1",
         {Bytes(247, 185, 1, 255)}, {}},
        {"left from amber wraps to custom, which changes nothing", Bytes(247, 185, 1, 255), 0,
         {UiFixture::Key(K::Left)}, {}, 26, "F7 B9 1", {}, {}},
        {"red up from FF wraps to 0 and goes custom", Bytes(255, 0, 255, 255), 1, {UiFixture::Key(K::Right)}, {},
         26, "0 0 FF", {Bytes(0, 0, 255, 255)}, {}},
        {"a channel forming a named colour stays custom", Bytes(126, 0, 255, 255), 1, {UiFixture::Key(K::Right)},
         {}, 26, "7F 0 FF", {Bytes(127, 0, 255, 255)}, {}},
        {"escape closes with ok", Bytes(1, 2, 3, 255), 0, {UiFixture::Key(K::Escape)}, {}, 26, "1 2 3", {}, {C::Ok}},
        {"pad B closes with ok", Bytes(1, 2, 3, 255), 0, {}, {ControllerEvent{0, 0, 3}}, 26, "1 2 3", {},
         {C::Ok}},
        {"cancel", Bytes(1, 2, 3, 255), 5, {UiFixture::Key(K::Return)}, {}, 26, "1 2 3", {}, {C::Cancel}},
        {"reset to default", Bytes(1, 2, 3, 255), 6, {UiFixture::Key(K::Return)}, {}, 26, "1 2 3", {},
         {C::ResetToDefault}},
    };
    for (const Case& c : cases) {
        UiFixture f;
        PickerRig rig;
        rig.picker.Begin(c.begin);
        EXPECT_EQ(rig.picker.m_StartingColor, c.begin) << c.name;
        EXPECT_EQ(rig.picker.m_SelectedIndex.load(), 0) << c.name;
        ASSERT_EQ(rig.changes.size(), 1u) << c.name;  // Begin tells the owner
        // Drops the report from Begin, so what remains below comes from HandleInput alone.
        rig.changes.clear();
        // Selects the row directly, which spares each case the keys for walking down to it.
        rig.picker.m_SelectedIndex = c.row;
        f.game->m_FrameEvents = c.events;
        f.game->m_FrameControllerEvents = c.pads;
        rig.picker.HandleInput();
        EXPECT_EQ(rig.picker.m_Palette.m_SelectedIndex, c.palette) << c.name;
        // Index 26 has no entry in the table, so it is caught before the lookup.
        EXPECT_EQ(rig.picker.m_Palette.m_ValueText.m_String, c.palette == 26 ? "Custom" : g_NamedColors[c.palette].m_Name)
            << c.name;
        EXPECT_EQ(rig.Channels(), c.channels) << c.name;
        EXPECT_EQ(rig.changes, c.changes) << c.name;
        EXPECT_EQ(rig.closes, c.closes) << c.name;
    }
}

TEST(ColorPickers, MovingThePaletteSpeaksTheColoursDescription) {
    UiFixture f;
    PickerRig rig;
    rig.picker.Begin(PackColorBytes(g_NamedColors[4].m_Color));  // Carmine
    rig.changes.clear();
    f.game->m_FrameEvents = {UiFixture::Key(sf::Keyboard::Right)};
    rig.picker.HandleInput();
    // Calling back() on an empty list is undefined, so the test stops here if nothing was spoken.
    ASSERT_FALSE(f.Spoken().empty());
    EXPECT_EQ(f.Spoken().back(), "Celadon, A pale jade green.  Named after a pottery glaze that originated in China.");
    // Violet from the palette: channels 7F, 0, FF and one listener call.
    rig.picker.Begin(PackColorBytes(g_NamedColors[24].m_Color));
    rig.changes.clear();
    // The Right key from before is still in the frame events and is read again, moving from entry
    // 24 to entry 25.
    rig.picker.HandleInput();
    EXPECT_EQ(rig.Channels(), "7F 0 FF");
    // The comparison with a one-element vector also fails if the three channels were reported one
    // at a time.
    EXPECT_EQ(rig.changes, std::vector<uint32_t>{Bytes(127, 0, 255, 255)});
}
