/*
 * Pins what the JSON member readers give for members that are missing, of the wrong type or out of
 * range, and what the writers leave behind. Scalar and binding readers fall back to the caller's
 * default, or to an empty optional, while the vector readers also throw json::type_error for an
 * element that is no number. Most checks are tables that pair a JSON text with its expected
 * result. The float test captures the log too, since a number beyond a float is reported there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/JsonHelpers.h"
#include "support/LogCapture.h"

using nlohmann::json;

TEST(JsonHelpers, ScalarReadersTestTheMemberType) {
    struct Case {
        const char* doc;
        // The first takes any number, cuts it toward zero and clamps it to the int range: -2.9
        // gives -2 and 1e30 gives 2147483647. The second takes only numbers written as integers,
        // so 2.9 and 1e30 both give the default 9.
        int intOr, integerOr;
        // With a default of true, only the row holding false can tell a read from a fallback.
        // Numbers are not taken as booleans.
        bool boolOr;
        // A float has its own range check: 1e300 falls back to -1 here, though the double reader
        // returns it unchanged.
        float floatOr;
        double doubleOr;
    };
    // Defaults: int 9, bool true, float -1, double -2.
    const Case cases[] = {
        {R"({"a": 2.9})", 2, 9, true, 2.9f, 2.9},
        {R"({"a": -2.9})", -2, 9, true, -2.9f, -2.9},
        {R"({"a": 7})", 7, 7, true, 7.0f, 7.0},
        {R"({"a": 1})", 1, 1, true, 1.0f, 1.0},
        {R"({"a": true})", 9, 9, true, -1.0f, -2.0},
        {R"({"a": false})", 9, 9, false, -1.0f, -2.0},
        {R"({"a": "3"})", 9, 9, true, -1.0f, -2.0},
        {R"({"a": null})", 9, 9, true, -1.0f, -2.0},
        {R"({"b": 1})", 9, 9, true, -1.0f, -2.0},
        {R"({"a": 1e30})", 2147483647, 9, true, 1e30f, 1e30},
        {R"({"a": 1e300})", 2147483647, 9, true, -1.0f, 1e300},
        {R"({"a": -1e39})", -2147483647 - 1, 9, true, -1.0f, -1e39},
        {R"([1, 2])", 9, 9, true, -1.0f, -2.0},
        {R"("a")", 9, 9, true, -1.0f, -2.0},
        {R"(null)", 9, 9, true, -1.0f, -2.0},
    };
    for (const auto& c : cases) {
        json j = json::parse(c.doc);
        EXPECT_EQ(JsonGetIntOr(j, "a", 9), c.intOr) << c.doc;
        EXPECT_EQ(JsonGetIntegerOr(j, "a", 9), c.integerOr) << c.doc;
        EXPECT_EQ(JsonGetBoolOr(j, "a", true), c.boolOr) << c.doc;
        EXPECT_FLOAT_EQ(JsonGetFloatOr(j, "a", -1.0f), c.floatOr) << c.doc;
        EXPECT_DOUBLE_EQ(JsonGetDoubleOr(j, "a", -2.0), c.doubleOr) << c.doc;
    }
}

TEST(JsonHelpers, OptionalReaders) {
    EXPECT_FALSE(JsonGetFloat(json::parse(R"({"a": null})"), "a").has_value());
    EXPECT_FALSE(JsonGetFloat(json::parse(R"({"a": true})"), "a").has_value());
    ASSERT_TRUE(JsonGetFloat(json::parse(R"({"a": 3})"), "a").has_value());
    EXPECT_FLOAT_EQ(*JsonGetFloat(json::parse(R"({"a": 3})"), "a"), 3.0f);
    EXPECT_FALSE(JsonGetOptionalString(json::parse(R"({"a": 5})"), "a").has_value());
    // An array that contains "a" has no member "a". The result is an empty optional, not an
    // exception.
    EXPECT_FALSE(JsonGetOptionalString(json::parse(R"(["a"])"), "a").has_value());
    EXPECT_EQ(JsonGetOptionalString(json::parse(R"({"a": "x"})"), "a").value_or(""), "x");
}

// A number too large for a float is read as absent, and the log names it.
TEST(JsonHelpers, FloatReadersFallBackOnNumbersBeyondAFloat) {
    // The largest finite float is about 3.4028e38, so "edge" just fits, while -3.5e38 and 1e40 do
    // not. "small" is small only by its sign.
    const json doc = json::parse(R"({"big": 1e300, "small": -3.5e38, "vec": [1, 1e40, 2], "edge": 3.4e38})");
    struct Case {
        const char* what;
        // Held as a callable so that the read happens inside the loop, after that row's log
        // capture has begun.
        std::function<bool()> fellBack;
        const char* logged;
    };
    // One oversized element costs the whole vector: [1, 1e40, 2] gives the default vec3(7), not a
    // mix of read and default elements.
    const Case cases[] = {
        {"float or", [&] { return JsonGetFloatOr(doc, "big", 4.0f) == 4.0f; }, "\"big\" holds 1e+300"},
        {"negative float or", [&] { return JsonGetFloatOr(doc, "small", 4.0f) == 4.0f; }, "\"small\" holds -3.5e+38"},
        {"optional float", [&] { return !JsonGetFloat(doc, "big").has_value(); }, "\"big\" holds 1e+300"},
        {"vector element", [&] { return JsonGetVec3Or(doc, "vec", glm::vec3(7)) == glm::vec3(7); },
         "\"vec\" holds 1e+40"},
    };
    for (const Case& c : cases) {
        // A new capture for each row. Two rows expect the same text about "big", so a shared one
        // would let the first row's line satisfy the later check.
        testsupport::LogCapture log;
        EXPECT_TRUE(c.fellBack()) << c.what;
        EXPECT_NE(log.Text().find(std::string("JSON member ") + c.logged + ", beyond a float; using the default"),
                  std::string::npos)
            << c.what << "\n" << log.Text();
    }
    // The largest float still reads, without a word.
    testsupport::LogCapture log;
    EXPECT_FLOAT_EQ(JsonGetFloatOr(doc, "edge", 4.0f), 3.4e38f);
    EXPECT_EQ(log.Text().find("beyond a float"), std::string::npos);
}

// The length must match exactly, as a shorter or a longer array gives the default. Only then are
// the elements converted, and there a wrong type raises instead of falling back.
TEST(JsonHelpers, VectorReadersCheckLengthAndRaiseOnBadElements) {
    const glm::vec4 def(9, 9, 9, 9);
    EXPECT_EQ(JsonGetVec4Or(json::parse(R"({"c": [1, 0, 0]})"), "c", def), def);
    // Inside a vector a boolean counts as 0 or 1, whereas JsonGetFloatOr treats a boolean member
    // as absent.
    EXPECT_EQ(JsonGetVec4Or(json::parse(R"({"c": [1, 0, 0, true]})"), "c", def), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(JsonGetVec4Or(json::parse(R"({"c": {"x": 1}})"), "c", def), def);
    // A null in place of the object gives the default. An array or a string in that place raises,
    // as checked at the end of this test.
    EXPECT_EQ(JsonGetVec4Or(json(nullptr), "c", def), def);
    EXPECT_EQ(JsonGetVec3Or(json::parse(R"({"c": [1.5, 2, false]})"), "c", glm::vec3(9)), glm::vec3(1.5f, 2, 0));
    EXPECT_EQ(JsonGetVec2Or(json::parse(R"({"c": [1, 2, 3]})"), "c", glm::vec2(9)), glm::vec2(9));
    EXPECT_EQ(JsonGetVec2Or(json::parse(R"({})"), "c", glm::vec2(9)), glm::vec2(9));

    // Caught by hand because the message is checked as well. FAIL leaves the test if nothing was
    // thrown.
    try {
        JsonGetVec4Or(json::parse(R"({"c": [1, "x", 0, 0]})"), "c", def);
        FAIL() << "no type error";
    } catch (const json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("type must be number, but is string"), std::string::npos) << e.what();
    }
    EXPECT_THROW(JsonGetVec4Or(json::parse(R"({"c": [1, null, 0, 0]})"), "c", def), json::type_error);
    // Given an array or a string for the object, the vector readers raise.
    EXPECT_THROW(JsonGetVec3Or(json::parse(R"([1, 2, 3])"), "c", glm::vec3(0)), json::type_error);
    EXPECT_THROW(JsonGetVec2Or(json("text"), "c", glm::vec2(0)), json::type_error);
}

TEST(JsonHelpers, KeyBindingReadAndWrite) {
    KeyBinding def;
    def.key = 1;
    def.ctrl = true;
    def.shift = true;
    struct Case {
        const char* doc;
        KeyBinding expected;
    };
    // Fields fall back one by one, in the order key, shift, ctrl, alt. In the first row ctrl is a
    // number, so it keeps the default's true, as does the missing shift. In the second, 5.7 is cut
    // to 5, shift and alt come from the document and ctrl stays true.
    const Case cases[] = {
        {R"({"b": {"key": 5, "ctrl": 1}})", {5, true, true, false}},
        {R"({"b": {"key": 5.7, "alt": true, "shift": false}})", {5, false, true, true}},
        {R"({"b": {"key": "5"}})", {1, true, true, false}},
        {R"({"b": 5})", def},
        {R"({"b": null})", def},
        {R"({})", def},
        {R"([{"key": 5}])", def},
        {R"("b")", def},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonReadKeyBinding(json::parse(c.doc), "b", def), c.expected) << c.doc;

    json s = json::object();
    // Flags that are off are left out of the written object, and the reader fills missing flags
    // from its default. An off flag therefore reads back as off only when the caller's default has
    // it off.
    KeyBinding seven;
    seven.key = 7;
    JsonWriteKeyBinding(s, "k", seven);
    EXPECT_EQ(s["k"].dump(), R"({"key":7})");
    seven.shift = true;
    JsonWriteKeyBinding(s, "k", seven);
    EXPECT_EQ(s["k"].dump(), R"({"key":7,"shift":true})");
    seven.alt = seven.ctrl = true;
    JsonWriteKeyBinding(s, "k", seven);
    // nlohmann::json keeps object members sorted by name, so the text does not depend on the order
    // of writing.
    EXPECT_EQ(s["k"].dump(), R"({"alt":true,"ctrl":true,"key":7,"shift":true})");
    EXPECT_EQ(JsonReadKeyBinding(s, "k", KeyBinding{}), seven);
}

TEST(JsonHelpers, MouseBindingAndWritersOnNonObjects) {
    MouseBinding def{4, 1};
    // The fields are direction, then mouseButton. A missing one keeps the default's value, so {4,
    // 1} becomes {2, 1} here and, with 3.9 cut to 3, {4, 3} in the next check.
    EXPECT_EQ(JsonReadMouseBinding(json::parse(R"({"m": {"direction": 2}})"), "m", def), (MouseBinding{2, 1}));
    EXPECT_EQ(JsonReadMouseBinding(json::parse(R"({"m": {"mouseButton": 3.9}})"), "m", def), (MouseBinding{4, 3}));
    EXPECT_EQ(JsonReadMouseBinding(json::parse(R"({"m": [2, 3]})"), "m", def), def);
    EXPECT_EQ(JsonReadMouseBinding(json::parse(R"([])"), "m", def), def);

    json s = json::object();
    JsonWriteMouseBinding(s, "m", MouseBinding{0, 2});
    JsonSetInt(s, "i", 24);
    // A direction of 0 is written out, unlike the key binding's flags that are off.
    EXPECT_EQ(s.dump(), R"({"i":24,"m":{"direction":0,"mouseButton":2}})");
    // Writers leave anything but an object alone.
    for (json other : {json::array(), json("x"), json(nullptr)}) {
        // The null case matters most: indexing a null json by name would turn it into an object,
        // so the writers have to test the type first.
        json before = other;
        JsonSetInt(other, "i", 1);
        JsonWriteKeyBinding(other, "k", KeyBinding{});
        JsonWriteMouseBinding(other, "m", MouseBinding{});
        EXPECT_EQ(other, before);
    }
}
