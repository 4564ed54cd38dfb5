#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>

#include "core/Logger.h"
#include "song/Position.h"
#include "world/VectorValues.h"

// Interpolation kinds of timeline nodes, as ints in memory and in files.
enum InterpolationType : int {
    Interpolation_Default = 0,  // use the timeline's default kind
    Interpolation_Linear = 1,
    Interpolation_Cosine = 2,
    Interpolation_None = 3,  // hold the value up to the next node
    Interpolation_EaseIn = 4,
    Interpolation_EaseOut = 5,
};
constexpr int kInterpolationTypeCount = 6;
extern const char* const g_InterpolationTypeNames[kInterpolationTypeCount];

// Kinds outside 0..5 are stored as 0.
inline int SanitizeInterpolationType(int kind) { return kind < 0 || kind >= kInterpolationTypeCount ? 0 : kind; }

// What every timeline node offers the editors, whatever its value type.
struct TimelineNodeBase {
    int m_InterpolationType = 0;
    bool m_Wrap = false;

    virtual ~TimelineNodeBase() = default;

    virtual std::string ValueToString() const = 0;
    // Float nodes let the parser's error (std::invalid_argument, std::out_of_range) reach the caller.
    virtual void ValueFromString(const std::string& text) = 0;
    virtual nlohmann::json ValueToJson() const = 0;
    virtual void ValueFromJson(const nlohmann::json& value) = 0;
    virtual Position GetPosition() const = 0;
    virtual void SetPosition(const Position& position) = 0;
};

// A node keyed by a beat Position (K = Position) or by seconds (K = double).
template <typename T, typename K = Position>
struct TimelineNode : TimelineNodeBase {
    static_assert(std::is_same_v<K, Position> || std::is_same_v<K, double>);

    K m_Position{};
    T m_Value = ZeroValue();

    TimelineNode() = default;
    TimelineNode(const K& at, const T& value, int kind = 0, bool wrap = false) : m_Position(at), m_Value(value) {
        m_InterpolationType = kind;
        m_Wrap = wrap;
    }

    // Zero in every component; T{} would give the identity quaternion.
    static T ZeroValue() {
        if constexpr (kIsWorldValue<T>) return WorldValueZero<T>();
        else return T{};
    }

    std::string ValueToString() const override {
        if constexpr (std::is_same_v<T, float>) return FloatToString(m_Value, 3);
        else if constexpr (kIsWorldValue<T>) return WorldValueToText(m_Value);
        else return "not implemented for this type";
    }

    void ValueFromString(const std::string& text) override {
        if constexpr (std::is_same_v<T, float>) m_Value = std::stof(text);
        else if constexpr (kIsWorldValue<T>) m_Value = WorldValueFromText<T>(text);
        else m_Value = T{};
    }

    nlohmann::json ValueToJson() const override {
        if constexpr (std::is_same_v<T, float>) return nlohmann::json(static_cast<double>(m_Value));
        else if constexpr (kIsWorldValue<T>) return WorldValueToJson(m_Value);
        else return nlohmann::json();
    }

    void ValueFromJson(const nlohmann::json& value) override {
        if constexpr (std::is_same_v<T, float>) m_Value = value.is_number() ? value.get<float>() : 0.0f;
        else if constexpr (std::is_same_v<T, bool>) m_Value = value.is_boolean() ? value.get<bool>() : false;
        else if constexpr (kIsWorldValue<T>) m_Value = WorldValueFromJson<T>(value).value_or(ZeroValue());
        else m_Value = T{};
    }

    Position GetPosition() const override {
        if constexpr (std::is_same_v<K, Position>) return m_Position;
        else return Position(static_cast<float>(m_Position));
    }

    void SetPosition(const Position& position) override {
        if constexpr (std::is_same_v<K, Position>) m_Position = position;
        else m_Position = position.value;
    }

    // The number the timeline orders by.
    auto Key() const {
        if constexpr (std::is_same_v<K, Position>) return m_Position.value;
        else return m_Position;
    }
};
