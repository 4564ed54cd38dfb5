/*
 * Inserts clipboard nodes, given as JSON, into the parameter timelines at the cursor. The
 * constructor checks and converts the elements once and copies every timeline whole; Do turns the
 * elements into nodes placed relative to the saved cursor, and Undo copies the whole timelines
 * back. Do always inserts, so a second run must follow an Undo or the nodes are inserted again.
 * Bad elements are logged and skipped without stopping the rest.
 */
#include "editors/PasteParametersCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "song/EditableTimelineBase.h"
#include "song/TimelineNode.h"
#include "ui/Narrator.h"

using TimelineList = ProtectedObjectAccess<std::vector<EditableTimelineBase*>>;

namespace {

// The timeline index of a clipboard element, or -1 when it cannot paste
// anywhere (the list's length is checked when it pastes).
int ParameterIndexOf(const nlohmann::json& element) {
    if (!element.is_object()) {
        Logger::Get() << "paste parameters: skipped an element that is not an object\n";
        return -1;
    }
    auto it = element.find("ParameterIndex");
    if (it == element.end() || !it->is_number()) {
        Logger::Get() << "paste parameters: skipped an element without a numeric \"ParameterIndex\"\n";
        return -1;
    }
    // Read as a double first: a cast of a value beyond the int range is undefined.
    const double index = it->get<double>();
    // The cast cuts towards zero, so -0.5 becomes 0 and 2.9 becomes 2, while -1 is refused. The
    // negated comparison also refuses NaN.
    if (!(index > -1.0) || index >= static_cast<double>(std::numeric_limits<int>::max())) {
        Logger::Get() << "paste parameters: skipped \"ParameterIndex\" " << it->dump() << "\n";
        return -1;
    }
    return static_cast<int>(index);
}

// A number is cut to an int; outside 0..5 or not a number: Linear.
int InterpolationOf(const nlohmann::json& element) {
    auto it = element.find("InterpolationType");
    if (it == element.end()) return Interpolation_Linear;
    if (!it->is_number()) {
        Logger::Get() << "paste parameters: \"InterpolationType\" " << it->dump() << " is no number; Linear\n";
        return Interpolation_Linear;
    }
    const double kind = it->get<double>();
    // Stricter below zero than the index check: 5.9 is cut to 5, but -0.5 gives Linear.
    if (!(kind >= 0.0) || kind >= static_cast<double>(kInterpolationTypeCount)) {
        Logger::Get() << "paste parameters: \"InterpolationType\" " << it->dump() << " is no kind; Linear\n";
        return Interpolation_Linear;
    }
    return static_cast<int>(kind);
}

}  // namespace

PasteParametersCommand::PasteParametersCommand(Editor* editor, const nlohmann::json& data) : m_Editor(editor) {
    TimelineList list(editor->m_TimelinesMutex, editor->m_ParameterTimelines);
    m_Name = "paste parameters";
    // Elements in order: an array's, an object's member values, or one other value.
    auto take = [this](const nlohmann::json& element) {
        // Must come first: it turns away anything that is not an object, so the lookups below work
        // on objects only.
        const int index = ParameterIndexOf(element);
        if (index < 0) return;
        Element e;
        e.index = index;
        e.kind = InterpolationOf(element);
        auto at = element.find("Position");
        // A missing or non-numeric position counts as 0, which places the node on the cursor
        // itself.
        e.offset = at != element.end() && at->is_number() ? at->get<double>() : 0.0;
        auto value = element.find("Value");
        if (value != element.end()) e.value = *value;
        m_Data.push_back(std::move(e));
    };
    // For an object the loop sees its member values, so a single element has to be wrapped in an
    // array or another object. Null leaves nothing to paste.
    if (data.is_array() || data.is_object()) {
        for (const nlohmann::json& element : data) take(element);
    } else if (!data.is_null()) {
        take(data);
    }
    m_Data.shrink_to_fit();
    m_Bits.assign(list->size(), false);
    // Whole copies, not just a span, because an element can name any timeline and lie at any
    // offset.
    for (EditableTimelineBase* timeline : *list) {
        m_FullCopies.push_back(timeline->NewEmpty());
        m_FullCopies.back()->CopyFrom(*timeline);
    }
    if (Game* game = Game::Get()) m_SongPosition = game->m_SongSamplePosition.load();
    m_Cursor = g_EditorCursor;
    m_Anchor = g_EditorAnchor;
}

PasteParametersCommand::~PasteParametersCommand() = default;

void PasteParametersCommand::Do() {
    {
        TimelineList list(m_Editor->m_TimelinesMutex, m_Editor->m_ParameterTimelines);
        // The cursor it was built at (the current one on the first run): a redo lands where the paste did.
        const float c = m_Cursor.value;
        m_Bits.assign(list->size(), false);
        int count = 0;
        float furthest = 0.0f;
        bool any = false;
        for (const Element& e : m_Data) {
            // Checked at each run because the list may have a different length than at
            // construction. The cast is sound since negative indices were dropped there.
            if (static_cast<size_t>(e.index) >= list->size()) {
                Logger::Get() << "paste parameters: skipped \"ParameterIndex\" " << e.index << " (" << list->size()
                              << " timelines)\n";
                continue;
            }
            EditableTimelineBase* timeline = (*list)[static_cast<size_t>(e.index)];
            // The timeline makes the node itself, and that node then reads the JSON value in its
            // own way.
            std::unique_ptr<TimelineNodeBase> node = timeline->NewNode();
            node->m_InterpolationType = e.kind;
            node->ValueFromJson(e.value);
            // With the cursor at 12 an offset of 1.5 lands at 13.5. The sum is made in double and
            // rounded to float once.
            const Position p(static_cast<float>(e.offset + c));
            node->SetPosition(p);
            timeline->InsertNode(*node);
            m_Bits[static_cast<size_t>(e.index)] = true;
            ++count;
            // The flag lets the first node set the maximum even when its position is below the
            // initial 0.
            if (!any || p.value > furthest) furthest = p.value;
            any = true;
        }
        g_EditorCursor = m_Cursor;
        // With the cursor at 12 and offsets 0, 1.5 and 3 the anchor goes to 15, so cursor and
        // anchor enclose what was pasted.
        g_EditorAnchor = Position(any ? furthest : 0.0f);
        Narrator::Get().Narrate("pasted " + std::to_string(count) + " nodes.\n", false, true, false);
    }
    // The bits are a member because Undo reports the same timelines again.
    m_Editor->OnTimelinesEdited(m_Bits);
}

void PasteParametersCommand::Undo() {
    {
        TimelineList list(m_Editor->m_TimelinesMutex, m_Editor->m_ParameterTimelines);
        // If the list has changed length, only the indices present in both are restored.
        const size_t n = std::min(list->size(), m_FullCopies.size());
        for (size_t t = 0; t < n; ++t) (*list)[t]->CopyFrom(*m_FullCopies[t]);
    }
    // Seeks only after the list access has ended, unlike ParameterEditCommand, which stores the
    // sample position directly.
    if (Game* game = Game::Get()) game->SeekSong(m_SongPosition);
    g_EditorCursor = m_Cursor;
    g_EditorAnchor = m_Anchor;
    m_Editor->OnTimelinesEdited(m_Bits);
}

// Counts the nodes in the full copies, so even a small paste weighs as much as all the timelines
// together; the parsed elements are not included.
size_t PasteParametersCommand::HeldNodeCount() const {
    size_t n = 0;
    for (const auto& t : m_FullCopies) n += t->NodeCount();
    return n;
}
