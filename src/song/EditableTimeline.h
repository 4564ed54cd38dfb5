/*
 * Puts a typed Timeline behind the type-free calls of EditableTimelineBase, so that editors can
 * work on it without knowing the value type. Most edits read a value with HeldValue or ValueAt and
 * write the result back with SetValue, while inserting, appending and erasing nodes work on the
 * node list directly. Nodes and timelines passed in as base references are checked with
 * dynamic_cast, and a mismatch changes nothing. Appending does not keep the nodes in order, so a
 * caller sorts afterwards. The eyedropped value is the one piece of state shared between
 * timelines.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "core/Logger.h"
#include "song/EditableTimelineBase.h"
#include "song/Timeline.h"

// A timeline with a name, a preset alternate value and a step for the editors'
// increase and decrease commands. Built for float and bool values and for the
// world's vec3, colour and rotation values; the world's instances (those and
// the wrap-free float) are not adjusted by steps.
template <typename T, typename K = Position, bool Wrap = true>
class EditableTimeline : public EditableTimelineBase {
    static_assert(std::is_same_v<K, Position>, "editable timelines are keyed by beats");
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool> || kIsWorldValue<T>);
    // The world's four instances.
    static constexpr bool kWorldInstance = kIsWorldValue<T> || (std::is_same_v<T, float> && !Wrap);

public:
    using TimelineType = Timeline<T, Position, Wrap>;
    using Node = typename TimelineType::Node;

    TimelineType m_Timeline;
    T m_AlternateDefault = Node::ZeroValue();
    T m_Step = Node::ZeroValue();

    // The last eyedropped value, shared by every timeline of this type.
    static inline T s_EyedroppedValue = Node::ZeroValue();

    EditableTimeline() = default;
    EditableTimeline(std::string key, std::string displayName, T defaultValue, T alternate, T step,
                     int defaultInterpolation = Interpolation_Linear) {
        m_Key = std::move(key);
        m_DisplayName = std::move(displayName);
        m_Timeline.m_DefaultNode.m_Value = defaultValue;
        m_Timeline.m_DefaultInterpolation = defaultInterpolation;
        m_AlternateDefault = alternate;
        m_Step = step;
    }

    const T& DefaultValue() const { return m_Timeline.m_DefaultNode.m_Value; }

    // The interpolated value at a position (wrap off).
    float ValueAtPosition(const Position& at) const
        requires std::is_same_v<T, float>
    {
        return m_Timeline.ValueAt(at);
    }

    size_t NodeCount() const override { return m_Timeline.m_Nodes.size(); }
    // Points at the timeline's own default node, so a change made through it changes what
    // DefaultValue returns.
    TimelineNodeBase* GetDefaultNode() override { return &m_Timeline.m_DefaultNode; }
    int GetDefaultInterpolation() const override { return m_Timeline.m_DefaultInterpolation; }

    // Replaces all nodes with what the parent holds under m_Key. A plain value becomes one node at
    // beat 0, and an array becomes one node per usable element. If neither gives a node, the
    // default value is put at beat 0, so that the timeline is not left empty after loading.
    bool FromJson(const nlohmann::json& parent) override {
        // Stands in for a missing key or a parent that is not an object, so the parsing below
        // needs no separate case. It is static so that j can point at it.
        static const nlohmann::json kNull;
        const nlohmann::json* j = &kNull;
        if (parent.is_object()) {
            auto it = parent.find(m_Key);
            if (it != parent.end()) j = &*it;
        }
        m_Timeline.m_Nodes.clear();
        // Tried before the array form, so a value type that can parse the whole entry takes it as
        // a single value.
        if (std::optional<T> single = ParseValue(*j)) {
            m_Timeline.SetValue(Position(0.0f), *single, 0);
            return true;
        }
        if (j->is_array()) {
            std::vector<Node> pending;
            pending.reserve(j->size());
            for (const auto& element : *j) {
                if (!element.is_object()) continue;
                auto it = element.find("value");
                if (it == element.end()) it = element.find("v");
                std::optional<T> value = it == element.end() ? std::nullopt : ParseValue(*it);
                // An element without a readable value is dropped; the rest of the array still
                // loads.
                if (!value) continue;
                // The long key is read first and the short one when that gives 0. {"p": 4, "v": 1}
                // therefore lands at beat 4, and an element with neither position key lands at
                // beat 0.
                double p = timelinejson::NumberOr(element, "position", 0.0);
                if (p == 0.0) p = timelinejson::NumberOr(element, "p", 0.0);
                int kind = timelinejson::IntOr(element, "interpolationType", 0);
                if (kind == 0) kind = timelinejson::IntOr(element, "i", 0);
                pending.emplace_back(timelinejson::ReadPosition(p, m_Key.c_str()), *value, kind);
            }
            m_Timeline.SetValues(pending);
        }
        if (m_Timeline.m_Nodes.empty()) {
            m_Timeline.SetValue(Position(0.0f), DefaultValue(), 0);
            return false;
        }
        return true;
    }

    // The index must be below NodeCount(); it is not checked. The pointer leads into the node
    // list, so fetch it again after inserting or erasing nodes.
    TimelineNodeBase* GetNode(size_t index) override { return &m_Timeline.m_Nodes[index]; }

    TimelineNodeBase* FindNodeAt(float beats, int* index = nullptr) override {
        // The lookup answers -1 without nodes and kBeforeFirst, another negative number, when the
        // position lies before the first node. Both end in null, and just the reported index tells
        // them apart.
        int i = m_Timeline.IndexAtOrBefore(Position(beats).value);
        if (i < 0) {
            if (index) *index = i == -1 ? -1 : 0;
            return nullptr;
        }
        if (index) *index = i;
        return &m_Timeline.m_Nodes[static_cast<size_t>(i)];
    }

    std::unique_ptr<EditableTimelineBase> Clone() const override { return std::make_unique<EditableTimeline>(*this); }

    // The index must be valid. Later nodes move down by one, so a loop that erases several has to
    // run from the back.
    void EraseAt(size_t index) override {
        m_Timeline.m_Nodes.erase(m_Timeline.m_Nodes.begin() + static_cast<std::ptrdiff_t>(index));
    }

    void SetValueFromText(float beats, const std::string& text, int kind) override {
        // std::stof throws when the text does not start with a number or is out of range, so the
        // caller must be ready for that. The timeline is still unchanged then, because the text is
        // converted before SetValue runs. Trailing text is ignored: "1.5x" gives 1.5.
        if constexpr (std::is_same_v<T, float>) m_Timeline.SetValue(Position(beats), std::stof(text), kind);
        else if constexpr (kIsWorldValue<T>) m_Timeline.SetValue(Position(beats), WorldValueFromText<T>(text), kind);
        else m_Timeline.SetValue(Position(beats), false, kind);
    }

    std::string ValueTextAt(const Position& at) const override {
        if constexpr (std::is_same_v<T, float>) return FloatToString(m_Timeline.ValueAt(at), 3);
        else if constexpr (kIsWorldValue<T>) return WorldValueToText(m_Timeline.ValueAt(at));
        else return "not implemented for this type";
    }

    void AdjustValue(int op, float beats, float amount) override {
        if constexpr (kWorldInstance) {
            (void)op;
            (void)beats;
            (void)amount;
        } else {
            AdjustHeldValue(op, beats, amount);
        }
    }

    // Picks the value first and writes it afterwards, so the held and next values are those from
    // before the insertion. An unknown choice inserts the type's zero value.
    void InsertValueOfKind(int which, float beats) override {
        Position at(beats);
        T value = Node::ZeroValue();
        switch (which) {
            case 0: value = DefaultValue(); break;
            case 1: value = ExistingValue(at); break;
            case 2: value = NextValue(at); break;
            case 3: value = m_AlternateDefault; break;
            case 4: value = s_EyedroppedValue; break;
            default: break;
        }
        m_Timeline.SetValue(at, value, 0);
    }

private:
    // The value held at the position; the world's instances take the default
    // before the first node.
    T ExistingValue(const Position& at) const {
        if constexpr (kWorldInstance)
            if (m_Timeline.IndexAtOrBefore(at.value) < 0) return DefaultValue();
        return m_Timeline.HeldValue(at.value);
    }

    // The value after the node holding the position. The world's instances
    // regard the first node as holding a position before it, so they take the
    // second node's value there (the default with a single node); the float
    // and bool timelines take the nearest node after the position.
    T NextValue(const Position& at) const {
        // Take nodes at beats 4 and 8 with values A and B. At beat 5 both branches give B. At beat
        // 2 the world's branch gives B and the other gives A. At beat 9 nothing follows: the
        // world's branch gives B, the last node's own value, and the other falls back to the held
        // value.
        const auto& nodes = m_Timeline.m_Nodes;
        int i = m_Timeline.IndexAtOrBefore(at.value);
        if constexpr (kWorldInstance) {
            if (i == -1) return DefaultValue();
            const bool before = i == TimelineType::kBeforeFirst;
            const size_t next = before ? 1 : static_cast<size_t>(i) + 1;
            if (next < nodes.size()) return nodes[next].m_Value;
            return before ? DefaultValue() : nodes[static_cast<size_t>(i)].m_Value;
        } else {
            size_t next = i == TimelineType::kBeforeFirst ? 0 : static_cast<size_t>(i + 1);
            return i != -1 && next < nodes.size() ? nodes[next].m_Value : m_Timeline.HeldValue(at.value);
        }
    }

    // Steps, negates, multiplies or adds to the held value (float and bool).
    void AdjustHeldValue(int op, float beats, float amount) {
        if constexpr (!kIsWorldValue<T>) {
            Position at(beats);
            T v = m_Timeline.HeldValue(at.value);
            T r{};
            if constexpr (std::is_same_v<T, float>) {
                // With a held value of 2, a step of 0.5 and an amount of 3, the operations 0 to 4
                // give 3.5, 0.5, -2, 6 and 5.
                switch (op) {
                    case 0: r = v + amount * m_Step; break;
                    case 1: r = v - amount * m_Step; break;
                    case 2: r = -v; break;
                    case 3: r = v * amount; break;
                    case 4: r = v + amount; break;
                    default: r = 0.0f; break;
                }
            } else {
                float fv = v ? 1.0f : 0.0f;
                // For bool, step times amount counts just as zero or not zero. When it is not
                // zero, increase turns the value on and decrease flips it.
                bool s = (m_Step ? 1.0f : 0.0f) * amount != 0.0f;
                switch (op) {
                    case 0: r = v || s; break;
                    case 1: r = v != s; break;
                    // Negating 0 or 1 does not change whether it is zero, so the value stays as it
                    // is.
                    case 2: r = v; break;
                    case 3: r = fv * amount != 0.0f; break;
                    // Adding -1 to true gives 0 and so false; adding -1 to false gives -1 and so
                    // true.
                    case 4: r = fv + amount != 0.0f; break;
                    default: r = false; break;
                }
            }
            // Written at the snapped position itself, even when the held value came from an
            // earlier node.
            m_Timeline.SetValue(at, r, 0);
        }
    }

public:
    EditableTimelineBase* CopyFrom(const EditableTimelineBase& other) override {
        // The wrap flag is part of the type, so a wrapping float timeline does not match a
        // wrap-free one. On a mismatch nothing is copied, and this is returned either way.
        if (auto* same = dynamic_cast<const EditableTimeline*>(&other)) {
            m_Key = same->m_Key;
            m_DisplayName = same->m_DisplayName;
            m_Timeline = same->m_Timeline;
            m_AlternateDefault = same->m_AlternateDefault;
            m_Step = same->m_Step;
        }
        return this;
    }

    // Puts the node at the end whatever its position. Call SortByPosition after the last append,
    // because lookups by position expect ordered nodes. A node of another value type is ignored.
    void AppendNode(const TimelineNodeBase& node) override {
        if (auto* same = dynamic_cast<const Node*>(&node)) m_Timeline.m_Nodes.push_back(*same);
    }

    void AppendNodesFrom(const EditableTimelineBase& other) override {
        if (auto* same = dynamic_cast<const EditableTimeline*>(&other))
            m_Timeline.m_Nodes.insert(m_Timeline.m_Nodes.end(), same->m_Timeline.m_Nodes.begin(),
                                      same->m_Timeline.m_Nodes.end());
    }

    // An exact copy (kind and wrap flag as they are), so undo gives back what it took.
    void InsertNode(const TimelineNodeBase& node) override {
        auto* same = dynamic_cast<const Node*>(&node);
        if (!same) return;
        Node copy = *same;
        // The interpolation type is the one field that may differ from the node passed in.
        copy.m_InterpolationType = SanitizeInterpolationType(copy.m_InterpolationType);
        const int i = m_Timeline.IndexAtOrBefore(copy.m_Position.value);
        // Positions are compared exactly. A node already there is replaced, so this call does not
        // create two nodes at one position.
        if (i >= 0 && m_Timeline.m_Nodes[static_cast<size_t>(i)].m_Position.value == copy.m_Position.value) {
            m_Timeline.m_Nodes[static_cast<size_t>(i)] = copy;
            return;
        }
        // Going in right after the node at or before it keeps the list sorted. An empty list and a
        // position before the first node both give index 0.
        const size_t at = i >= 0 ? static_cast<size_t>(i) + 1 : 0;
        m_Timeline.m_Nodes.insert(m_Timeline.m_Nodes.begin() + static_cast<std::ptrdiff_t>(at), copy);
    }

    void SortByPosition() override { m_Timeline.SortByPosition(); }
    void Clear() override { m_Timeline.m_Nodes.clear(); }
    bool IsEmpty() const override { return m_Timeline.m_Nodes.empty(); }

    // Shares just the type with this timeline: key, names, step and default value are not carried
    // over.
    std::unique_ptr<EditableTimelineBase> NewEmpty() const override { return std::make_unique<EditableTimeline>(); }
    std::unique_ptr<TimelineNodeBase> NewNode() const override { return std::make_unique<Node>(); }

    void EyedropValueAt(const Position& at) override { Eyedrop(at); }

    // The value at the position, kept as this type's eyedropped value.
    T Eyedrop(const Position& at) {
        // Takes the interpolated value, not the held one, so between two nodes the result can be a
        // value that no node has.
        T v = m_Timeline.ValueAt(at);
        s_EyedroppedValue = v;
        return v;
    }

    void InterpolateRange(Position& from, Position& to, const Position& step) override {
        // Written as a negation so that a step that is not a number is refused too. A step of 0
        // would not move FillRange forward.
        if (!(step.value > 0.0f)) {
            Logger::Get() << "InterpolateRange ignored: step " << step.value << " is not above 0\n";
            return;
        }
        // A range of one point becomes a single node with the value already there. FillRange would
        // divide by a length of 0.
        if (from.value == to.value) {
            m_Timeline.SetValue(from, m_Timeline.ValueAt(from), 0);
            return;
        }
        if (from.value > to.value) std::swap(from, to);
        // Both end values must be read before the nodes in the range are erased, because erasing
        // them changes what ValueAt gives.
        T a = m_Timeline.ValueAt(from);
        T b = m_Timeline.ValueAt(to);
        // Runs from the back so that EraseAt does not shift nodes still to be visited. Nodes
        // exactly on either end are removed as well.
        for (size_t i = m_Timeline.m_Nodes.size(); i-- > 0;) {
            float v = m_Timeline.m_Nodes[i].m_Position.value;
            if (v >= from.value && v <= to.value) EraseAt(i);
        }
        FillRange(from, to, step, a, b);
    }

private:
    // Expects from below to and a step above 0, which InterpolateRange has checked. From beat 0 to
    // 4 with values 2 and 10, a step of 1 writes 2, 4, 6, 8 and 10. A step of 3 writes 2 at beat 0
    // and 8 at beat 3, and no node at beat 4, since a node lands on the end just when the step
    // divides the length.
    void FillRange(const Position& from, const Position& to, const Position& step, const T& a, const T& b) {
        float av = 0.0f;
        float diff = 0.0f;
        if constexpr (!kIsWorldValue<T>) av = ToFloat(a);
        if constexpr (std::is_same_v<T, float>) diff = b - a;
        else if constexpr (std::is_same_v<T, bool>) diff = a != b ? 1.0f : 0.0f;
        float length = to.value - from.value;
        Position p = from;
        while (p.value <= to.value) {
            // The share is worked out from the position each time instead of being added up, so
            // rounding errors do not build up in the values.
            const float fraction = (p.value - from.value) / length;
            if constexpr (kIsWorldValue<T>) {
                m_Timeline.SetValue(p, WorldValueBlend(a, b, fraction), 0);
            } else {
                float x = fraction * diff + av;
                if constexpr (std::is_same_v<T, float>) m_Timeline.SetValue(p, x, 0);
                else m_Timeline.SetValue(p, x != 0.0f, 0);
            }
            Position nextP = p + step;
            // Far out on the beat axis a small step no longer moves a float.
            if (!(nextP.value > p.value)) {
                Logger::Get() << "InterpolateRange stopped: step " << step.value << " does not advance at "
                              << p.value << "\n";
                break;
            }
            p = nextP;
        }
    }

    static std::optional<T> ParseValue(const nlohmann::json& j) {
        // No conversion between kinds: true is not read as a float, nor 1 as a bool. Whole numbers
        // do count as floats.
        if constexpr (std::is_same_v<T, float>) return j.is_number() ? std::optional<T>(j.get<float>()) : std::nullopt;
        else if constexpr (std::is_same_v<T, bool>) return j.is_boolean() ? std::optional<T>(j.get<bool>()) : std::nullopt;
        else return WorldValueFromJson<T>(j);
    }
    static float ToFloat(const T& v) {
        if constexpr (std::is_same_v<T, float>) return v;
        else if constexpr (std::is_same_v<T, bool>) return v ? 1.0f : 0.0f;
        else return 0.0f;
    }
};

using EditableFloatTimeline = EditableTimeline<float, Position, true>;
using EditableBoolTimeline = EditableTimeline<bool, Position, true>;
// The world's instances: positions, Euler angles and scales; colours;
// rotations; and the wrap-free float.
using EditableVec3Timeline = EditableTimeline<glm::vec3, Position, false>;
using EditableVec4Timeline = EditableTimeline<glm::vec4, Position, false>;
using EditableQuatTimeline = EditableTimeline<math::Quat, Position, false>;
using EditableUnwrappedFloatTimeline = EditableTimeline<float, Position, false>;
