#pragma once
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

#include "song/TimelineNode.h"

// A circular value range for a lookup (an angle, for instance): a node with its
// wrap flag set interpolates to its successor the other way round the circle.
struct TimelineWrapRange {
    float min = 0.0f;
    float max = 0.0f;
    bool enabled = false;
};

namespace timelinejson {
// Small readers for a timeline node object: a missing or mistyped key gives the fallback.
double NumberOr(const nlohmann::json& object, const char* key, double fallback);
int IntOr(const nlohmann::json& object, const char* key, int fallback);
// Beats read from a file as a Position; a number a Position cannot hold (not
// finite, beyond the int32 range) is logged and clamped.
Position ReadPosition(double beats, const char* where);
}  // namespace timelinejson

// Values along the song: nodes in ascending key order, never two at one key,
// plus a default node standing for the value of an empty timeline. K is a beat
// Position or, for the song's speed and pause maps, seconds as a double. Wrap
// switches on the wrap flags of float lookups and the editors' value adjustment.
template <typename T, typename K = Position, bool Wrap = true>
class Timeline {
public:
    using Node = TimelineNode<T, K>;
    using KeyType = std::conditional_t<std::is_same_v<K, Position>, float, double>;

    // The search result when the query lies before the first node.
    static constexpr int kBeforeFirst = -2;

    std::vector<Node> m_Nodes;
    Node m_DefaultNode;
    int m_DefaultInterpolation = Interpolation_Linear;

    static KeyType KeyOf(const K& at) {
        if constexpr (std::is_same_v<K, Position>) return at.value;
        else return at;
    }

    // Index of the last node whose key is at or below q; -1 without nodes,
    // kBeforeFirst when q lies before the first node.
    int IndexAtOrBefore(KeyType q) const {
        int n = static_cast<int>(m_Nodes.size());
        if (n == 0) return -1;
        if (q < m_Nodes[0].Key()) return kBeforeFirst;
        if (q >= m_Nodes[n - 1].Key()) return n - 1;
        // Bisect keeping key(lo) <= q < key(hi). Keys are unique, so a node equal
        // to q ends up as lo without testing for equality on the way; the steps
        // are written without branches on the data, which random lookups would
        // otherwise mispredict.
        int lo = 0;
        int hi = n - 1;
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            bool atOrAfter = q >= m_Nodes[mid].Key();
            lo = atOrAfter ? mid : lo;
            hi = atOrAfter ? hi : mid;
        }
        return lo;
    }

    // The node at or before `at`, an exact key winning: null with index -1
    // without nodes, null with index 0 before the first node.
    const Node* FindNodeAtOrBefore(const K& at, int& index) const {
        const int found = IndexAtOrBefore(KeyOf(at));
        if (found < 0) {
            index = found == -1 ? -1 : 0;
            return nullptr;
        }
        index = found;
        return &m_Nodes[static_cast<size_t>(found)];
    }

    // The value held at q, without interpolation: that of the node at or before
    // q, the first node's before the first node, the default without nodes.
    const T& HeldValue(KeyType q) const {
        int i = IndexAtOrBefore(q);
        if (i == -1) return m_DefaultNode.m_Value;
        if (i == kBeforeFirst) return m_Nodes.front().m_Value;
        return m_Nodes[i].m_Value;
    }

    T ValueAt(const K& at, const TimelineWrapRange& range = {}) const {
        KeyType q = KeyOf(at);
        int i = IndexAtOrBefore(q);
        if (i == -1) return m_DefaultNode.m_Value;
        if (i == kBeforeFirst) return m_Nodes.front().m_Value;
        const Node& s = m_Nodes[i];
        if (i + 1 >= static_cast<int>(m_Nodes.size())) return s.m_Value;
        if constexpr (!std::is_same_v<T, float> && !std::is_same_v<T, bool> && !kIsWorldValue<T>) {
            return s.m_Value;
        } else {
            int kind = s.m_InterpolationType != 0 ? s.m_InterpolationType : m_DefaultInterpolation;
            if (kind == Interpolation_None) return s.m_Value;
            const Node& next = m_Nodes[i + 1];
            float span;
            if constexpr (std::is_same_v<K, Position>) span = Position(next.Key() - s.Key()).value;
            else span = static_cast<float>(next.Key() - s.Key());
            // Only hand-made positions off the grid can snap a span to nothing.
            if (!(span > 0.0f)) return s.m_Value;
            float t = static_cast<float>(q - s.Key()) / span;
            float e = EasedFraction(kind, t);
            if constexpr (kIsWorldValue<T>) {
                (void)range;
                return WorldValueBlend(s.m_Value, next.m_Value, e);
            } else if constexpr (std::is_same_v<T, float>) {
                float d = next.m_Value - s.m_Value;
                if (!(Wrap && range.enabled && s.m_Wrap)) return s.m_Value + d * e;
                float w = range.max - range.min;
                float dw = d < 0.0f ? d + w : d - w;
                float v = s.m_Value + dw * e;
                if (v > range.max) return v - w;
                if (v < range.min) return v + w;
                return v;
            } else {
                float v = (s.m_Value ? 1.0f : 0.0f) + (next.m_Value != s.m_Value ? 1.0f : 0.0f) * e;
                return v != 0.0f;
            }
        }
    }

    // Inserts or overwrites the node at `at`. An existing node keeps its kind
    // when given kind 0 and its wrap flag when none is given; a new node given
    // kind 0 takes the kind of the node at or before it (the first node's when
    // it comes first).
    void SetValue(const K& at, const T& value, int kind, std::optional<bool> wrap = std::nullopt) {
        kind = SanitizeInterpolationType(kind);
        KeyType q = KeyOf(at);
        int i = IndexAtOrBefore(q);
        if (i >= 0 && m_Nodes[i].Key() == q) {
            Node& node = m_Nodes[i];
            node.m_Value = value;
            if (kind != 0) node.m_InterpolationType = kind;
            if (wrap) node.m_Wrap = *wrap;
            return;
        }
        if (kind == 0 && !m_Nodes.empty()) kind = m_Nodes[i >= 0 ? i : 0].m_InterpolationType;
        // Keys are unique, so inserting after the node at or before q gives the
        // order that appending and sorting would.
        size_t insertAt = i >= 0 ? static_cast<size_t>(i) + 1 : 0;
        m_Nodes.insert(m_Nodes.begin() + static_cast<std::ptrdiff_t>(insertAt), Node(at, value, kind, wrap.value_or(false)));
    }

    // SetValue of each node in turn (kind as given, no wrap flag), for readers.
    // Files list their nodes in order, which appends; any other order goes
    // through an ordered map so a long shuffled list does not cost a vector
    // insertion per node.
    void SetValues(const std::vector<Node>& pending) {
        bool ascending = true;
        bool haveLast = !m_Nodes.empty();
        KeyType last = haveLast ? m_Nodes.back().Key() : KeyType{};
        for (const Node& p : pending) {
            if (haveLast && !(p.Key() > last)) {
                ascending = false;
                break;
            }
            last = p.Key();
            haveLast = true;
        }
        if (ascending) {
            for (const Node& p : pending) SetValue(p.m_Position, p.m_Value, p.m_InterpolationType);
            return;
        }
        std::map<KeyType, Node> sorted;
        for (const Node& node : m_Nodes) sorted.emplace(node.Key(), node);
        for (const Node& p : pending) {
            int kind = SanitizeInterpolationType(p.m_InterpolationType);
            auto found = sorted.find(p.Key());
            if (found != sorted.end()) {
                found->second.m_Value = p.m_Value;
                if (kind != 0) found->second.m_InterpolationType = kind;
                continue;
            }
            if (kind == 0 && !sorted.empty()) {
                auto after = sorted.upper_bound(p.Key());
                kind = (after == sorted.begin() ? after : std::prev(after))->second.m_InterpolationType;
            }
            sorted.emplace(p.Key(), Node(p.m_Position, p.m_Value, kind, false));
        }
        m_Nodes.clear();
        m_Nodes.reserve(sorted.size());
        for (auto& entry : sorted) m_Nodes.push_back(std::move(entry.second));
    }

    void SortByPosition() {
        std::stable_sort(m_Nodes.begin(), m_Nodes.end(), [](const Node& a, const Node& b) { return a.Key() < b.Key(); });
    }

    // Replaces all nodes with those of a JSON node array (float and bool
    // timelines). A single number (or boolean) is one node at 0; an object adds
    // nothing; the fallback fills a timeline that stays empty.
    void FromJson(const nlohmann::json& j, std::optional<T> fallback = std::nullopt) {
        static_assert(std::is_same_v<K, Position> && (std::is_same_v<T, float> || std::is_same_v<T, bool>));
        m_Nodes.clear();
        if (j.is_array()) {
            std::vector<Node> pending;
            pending.reserve(j.size());
            for (const auto& element : j) {
                double p = timelinejson::NumberOr(element, "position", 0.0);
                if (p == 0.0) p = timelinejson::NumberOr(element, "p", 0.0);
                const char* valueKey = element.is_object() && element.contains("value") ? "value" : "v";
                T value{};
                if (element.is_object()) {
                    auto it = element.find(valueKey);
                    if (it != element.end()) {
                        if constexpr (std::is_same_v<T, float>) value = it->is_number() ? it->template get<float>() : 0.0f;
                        else value = it->is_boolean() ? it->template get<bool>() : false;
                    }
                }
                int kind = timelinejson::IntOr(element, "interpolationType", 0);
                if (kind == 0) kind = timelinejson::IntOr(element, "i", 0);
                pending.emplace_back(timelinejson::ReadPosition(p, "timeline node"), value, kind);
            }
            SetValues(pending);
        } else if (!j.is_object()) {
            if constexpr (std::is_same_v<T, float>) {
                if (j.is_number()) SetValue(Position(0.0f), j.get<float>(), 0);
                else if (j.is_boolean()) SetValue(Position(0.0f), j.get<bool>() ? 1.0f : 0.0f, 0);
            } else {
                if (j.is_boolean()) SetValue(Position(0.0f), j.get<bool>(), 0);
            }
        }
        if (m_Nodes.empty() && fallback) SetValue(Position(0.0f), *fallback, 0);
    }

    // The node array with short keys; wrap flags are not stored.
    nlohmann::json ToJson() const {
        static_assert(std::is_same_v<K, Position> &&
                      (std::is_same_v<T, float> || std::is_same_v<T, bool> || kIsWorldValue<T>));
        nlohmann::json out = nlohmann::json::array();
        for (const auto& node : m_Nodes) {
            nlohmann::json element = nlohmann::json::object();
            element["p"] = static_cast<double>(node.m_Position.value);
            if constexpr (std::is_same_v<T, float>) element["v"] = static_cast<double>(node.m_Value);
            else if constexpr (kIsWorldValue<T>) element["v"] = WorldValueToJson(node.m_Value);
            else element["v"] = node.m_Value;
            element["i"] = node.m_InterpolationType;
            out.push_back(std::move(element));
        }
        return out;
    }

    static float EasedFraction(int kind, float t) {
        constexpr double kPi = 3.14159265358979323846;
        double td = t;
        switch (kind) {
            case Interpolation_Cosine: return static_cast<float>((1.0 - std::cos(kPi * td)) * 0.5);
            case Interpolation_EaseIn: return static_cast<float>(1.0 - std::cos(kPi * td / 2.0));
            case Interpolation_EaseOut: return static_cast<float>(std::sin(kPi * td / 2.0));
            default: return t;
        }
    }
};
