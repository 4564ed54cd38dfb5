#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <string>

#include "song/Position.h"
#include "song/TimelineNode.h"

// A named timeline as the editors see it: every editing command (insert,
// adjust, interpolate, copy and paste, undo snapshots) works through these
// operations, whatever the value type. Positions given as float beats are
// snapped to the grid first.
class EditableTimelineBase {
public:
    std::string m_Key;          // JSON key inside the parent object
    std::string m_DisplayName;  // label in the parameter panel

    virtual ~EditableTimelineBase() = default;

    virtual size_t NodeCount() const = 0;
    virtual TimelineNodeBase* GetDefaultNode() = 0;
    virtual int GetDefaultInterpolation() const = 0;
    // Reads parent[key]; false when the key gave no node (one default node is made then).
    virtual bool FromJson(const nlohmann::json& parent) = 0;
    virtual TimelineNodeBase* GetNode(size_t index) = 0;
    // The node at or before the position, or null: index -1 without nodes, 0 before the first.
    virtual TimelineNodeBase* FindNodeAt(float beats, int* index = nullptr) = 0;
    virtual std::unique_ptr<EditableTimelineBase> Clone() const = 0;
    virtual void EraseAt(size_t index) = 0;
    virtual void SetValueFromText(float beats, const std::string& text, int kind) = 0;
    virtual std::string ValueTextAt(const Position& at) const = 0;
    // op: 0 increase, 1 decrease (by amount x step), 2 negate, 3 multiply, 4 add.
    virtual void AdjustValue(int op, float beats, float amount) = 0;
    // which: 0 default, 1 held value, 2 next node's value, 3 alternate default, 4 eyedropped value.
    virtual void InsertValueOfKind(int which, float beats) = 0;
    virtual EditableTimelineBase* CopyFrom(const EditableTimelineBase& other) = 0;
    virtual void AppendNode(const TimelineNodeBase& node) = 0;
    virtual void AppendNodesFrom(const EditableTimelineBase& other) = 0;
    virtual void InsertNode(const TimelineNodeBase& node) = 0;
    virtual void SortByPosition() = 0;
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;
    virtual std::unique_ptr<EditableTimelineBase> NewEmpty() const = 0;
    virtual std::unique_ptr<TimelineNodeBase> NewNode() const = 0;
    // Keeps the value at the position as the eyedropped value of this value type.
    virtual void EyedropValueAt(const Position& at) = 0;
    // Fills [from, to] with nodes every `step`, linear between the two end
    // values; from and to are swapped in place when from lies after to.
    virtual void InterpolateRange(Position& from, Position& to, const Position& step) = 0;
};
