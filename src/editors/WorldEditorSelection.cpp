// The world editor's selection and the operations on the selected objects.
#include <algorithm>
#include <mutex>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "editors/worldcommands/EditSetPieceCommand.h"
#include "editors/worldcommands/InsertNewObjectCommand.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/MenuBar.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

namespace {

using Selection = std::vector<std::weak_ptr<WorldObject>>;

// The type at an index of the loaded set pieces, or null.
WorldObjectType* SetPieceTypeAt(int index) {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    // Both ends are checked: in a list of 12, index -1 and index 12 are logged and give null. The
    // pointer returned otherwise is borrowed; g_SetPieceTypes keeps ownership.
    if (index < 0 || static_cast<size_t>(index) >= g_SetPieceTypes.size()) {
        Logger::Get() << "world editor: no set piece at index " << index << " of " << g_SetPieceTypes.size()
                      << ": nothing inserted\n";
        return nullptr;
    }
    return g_SetPieceTypes[static_cast<size_t>(index)].get();
}

// False also when there is no game or no current song, so callers then behave as if autogeneration
// were off.
bool TrackModelAutogenOn() {
    const Game* game = Game::Get();
    const SongData* data = game ? game->CurrentSongData() : nullptr;
    return data && data->m_TrackModelAutogen;
}

// No key, or a single key at beat 0: the timeline holds one static value.
template <typename Editable>
bool IsAnimated(const Editable& timeline) {
    const auto& nodes = timeline.m_Timeline.m_Nodes;
    // A single key at beat 4 counts as animated, while a single key at beat 0 does not.
    // ApplyColorToSelection uses this to choose where it writes.
    return nodes.size() >= 2 || (nodes.size() == 1 && nodes[0].m_Position.value != 0.0f);
}

}  // namespace

// The commands below call this before their own checks, so the menus close even when the command
// then does nothing.
void WorldEditor::CloseBarMenus() {
    Game* game = Game::Get();
    if (game && game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
}

// Null when nothing is selected or the object no longer exists. The returned reference keeps the
// object alive after the lock is released.
std::shared_ptr<WorldObject> WorldEditor::GetSelectedObject() {
    std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
    return m_SelectedObject.lock();
}

bool WorldEditor::IsObjectSelected(const WorldObject* object) {
    // Needed for correctness: an expired entry locks to null and would otherwise match a null
    // argument.
    if (!object) return false;
    ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
    return std::any_of(selection->begin(), selection->end(),
                       [object](const auto& entry) { return entry.lock().get() == object; });
}

void WorldEditor::SelectOnly(const std::shared_ptr<WorldObject>& object) {
    {
        // The main object and the list change under one lock, so no reader holding it sees one
        // without the other. A null object empties both.
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        m_SelectedObject = object;
        selection->clear();
        if (object) selection->push_back(object);
    }
    // Called after the selection lock is released. OnSelectionChanged takes the timelines lock and
    // then the selection lock; calling it with the selection lock held would reverse that order
    // and could deadlock with another thread.
    OnSelectionChanged();
}

// Must run after every change of the selection, because m_ParameterTimelines holds raw pointers
// into the selected object. An object gives four columns plus one per material, so seven with
// three materials; with no object the six world timelines are used.
void WorldEditor::OnSelectionChanged() {
    RebuildMaterialMenus();
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    std::lock_guard<std::recursive_mutex> timelines(m_TimelinesMutex);
    m_ParameterTimelines.clear();
    if (selected) {
        m_ParameterTimelines = {&selected->m_PositionTimeline, &selected->m_EulerOrientationTimeline,
                                &selected->m_ScaleTimeline, &selected->m_OnTrackOffsetTimeline};
        for (const auto& material : selected->m_Materials) m_ParameterTimelines.push_back(&material->m_ColorTimeline);
        m_Manipulator->SetDrawPosition(selected->m_Transform.position);
    } else {
        m_ParameterTimelines = {&m_WorldBrightness,   &m_WorldSaturation,   &m_WorldContrast,
                                &m_WorldReplaceColor, &m_WaterReplaceColor, &m_WaterLevel};
    }
    RebuildParameterLabels();
    // Where the next gizmo move starts from.
    if (selected) selected->m_CommittedTransform = selected->m_Transform;
    // The whole selection gets a fresh starting pose, not just the main object. That one is
    // handled separately above because it need not be in the list.
    ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
    for (const auto& entry : *selection)
        if (const auto object = entry.lock()) object->m_CommittedTransform = object->m_Transform;
}

// Returns null, with nothing listed or selected, if the index is bad or creation fails. Without a
// track or a current song the object keeps the default pose.
std::shared_ptr<WorldObject> WorldEditor::InsertObject(const Position& at, int index) {
    WorldObjectType* type = SetPieceTypeAt(index);
    if (!type) return nullptr;
    Game* game = Game::Get();
    Transform pose;
    // The track point alone: the track's own turn is not taken.
    if (const Track* track = game ? game->m_Track.get() : nullptr; track && t_CurrentSong) {
        math::Quat unused;
        track->FrameAt(track->SongPositionToParam(at.value, *t_CurrentSong), pose.position, unused);
    }
    const std::shared_ptr<WorldObject> object = CreateWorldObject(type, pose, false);
    if (!object) return nullptr;
    // Materials and set-piece models correspond by index; the loop stops at the shorter of the
    // two.
    for (size_t i = 0; i < object->m_Materials.size() && i < type->m_SetPieceModels.size(); ++i)
        object->m_Materials[i]->NameColorTimeline(type->m_SetPieceModels[i]);
    object->SetUpTimelines();
    // Listed once whole: the render thread draws the list.
    if (game) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        game->m_WorldObjects.push_back(object);
    }
    SelectOnly(object);
    // Types that stretch over or attach to the track are put on it only while autogeneration is
    // off.
    if (type->StretchOverTrack || type->AttachToTrack) object->SetOnTrack(!TrackModelAutogenOn());
    // SelectOnly placed the gizmo before SetOnTrack ran, so it is placed again from the object's
    // present position.
    m_Manipulator->SetDrawPosition(object->m_Transform.position);
    m_RefreshMaterialMenu = true;
    return object;
}

void WorldEditor::InsertNewObject() {
    CloseBarMenus();
    if (m_EditorMode.load() != 0) return;
    // A song load may have shrunk the list under a stale index.
    if (!SetPieceTypeAt(m_SetPieceIndex)) return;
    ExecuteCommand(std::make_unique<InsertNewObjectCommand>(this));
}

void WorldEditor::SelectAll() {
    CloseBarMenus();
    const int mode = m_EditorMode.load();
    if (mode == 1) Editor::SelectAll();
    if (mode != 0) return;
    const auto objects = WorldObjectsCopy();
    {
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        selection->assign(objects.begin(), objects.end());
        // A main object that is still alive stays the main one; otherwise the first object in the
        // world takes its place.
        if (!m_SelectedObject.lock() && !objects.empty()) m_SelectedObject = objects.front();
    }
    OnSelectionChanged();
}

void WorldEditor::SelectAllOfSameType() {
    CloseBarMenus();
    if (m_EditorMode.load() != 0) return;
    // With nothing selected the list is left as it was. Types are compared by pointer, so two
    // types with equal text still count as different.
    if (const auto selected = GetSelectedObject()) {
        const auto objects = WorldObjectsCopy();
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        selection->clear();
        for (const auto& object : objects)
            if (object->m_Type == selected->m_Type) selection->push_back(object);
    }
    OnSelectionChanged();
}

// Repeated calls step through the on-track objects that cover the cursor. With A, B and C there,
// successive calls select A, B, C, nothing, then A again.
void WorldEditor::SelectOnTrackObjectUnderCursor() {
    CloseBarMenus();
    if (m_EditorMode.load() != 0) return;
    const float c = g_EditorCursor.value;
    std::vector<std::shared_ptr<WorldObject>> candidates;
    for (const auto& object : WorldObjectsCopy()) {
        if (!object->onTrack) continue;
        // The span is the number of gaps between repeats times the interval. Four repeats 2 beats
        // apart, starting at beat 8, cover 8 to 14, both ends included. A stretched type spans at
        // least one interval; any other single object is hit only with the cursor exactly on its
        // position.
        const int least = object->m_Type && object->m_Type->StretchOverTrack ? 1 : 0;
        const int n = std::max(object->repeat - 1, least);
        const float span = Position(static_cast<float>(n) * object->repeatBeatInterval).value;
        if (object->trackPosition <= c && object->trackPosition + span >= c) candidates.push_back(object);
    }
    std::shared_ptr<WorldObject> chosen;
    if (!candidates.empty()) {
        chosen = candidates.front();
        const auto it = std::find(candidates.begin(), candidates.end(), GetSelectedObject());
        // After the last candidate comes none.
        if (it != candidates.end()) chosen = it + 1 == candidates.end() ? nullptr : *(it + 1);
    }
    // With nothing chosen the parameter columns go back to the world's.
    SelectOnly(chosen);
}

void WorldEditor::ToggleUseTransform() {
    CloseBarMenus();
    if (TrackModelAutogenOn()) {
        GetNarratedChannel() << "Track model autogeneration is enabled.";
        return;
    }
    const std::shared_ptr<WorldObject> object = GetSelectedObject();
    if (!object) return;
    // Flips and mirrors block only switching the transform on; switching it off is allowed.
    if (!object->useTransformWhileOnTrack &&
        (object->flipped || object->flippedVertically || object->mirrored || object->mirroredVertically)) {
        GetNarratedChannel() << "currently doesn't work with flipped or mirrored objects";
        return;
    }
    // Built before the flag changes, with RecordAfter called once it has, so the command brackets
    // the edit. The name is chosen from the old value and so describes the new state.
    auto command = std::make_unique<EditSetPieceCommand>(
        this, object->useTransformWhileOnTrack ? "don't use transform" : "use transform");
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        object->useTransformWhileOnTrack = !object->useTransformWhileOnTrack;
    }
    GetNarratedChannel() << (object->useTransformWhileOnTrack ? "use transform\n" : "don't use transform\n");
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void WorldEditor::ApplyColorToSelection(const glm::vec4& colour) {
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    if (!selected || !selected->m_Type) return;
    const int k = selected->m_MaterialIndex;
    const auto& entries = selected->m_Type->m_SetPieceModels;
    // The slot index must be valid in both lists, since the name comes from the type and the
    // colour goes to the material.
    if (k < 0 || static_cast<size_t>(k) >= selected->m_Materials.size() || static_cast<size_t>(k) >= entries.size())
        return;
    const std::string name = entries[static_cast<size_t>(k)].name;
    std::vector<std::shared_ptr<WorldObject>> objects;
    {
        // Strong references are gathered first so that the selection lock is released before the
        // world objects are locked.
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        for (const auto& entry : *selection)
            if (auto object = entry.lock()) objects.push_back(std::move(object));
    }
    bool changed = false;
    {
        // The render thread reads the colours as it draws.
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (const auto& object : objects) {
            if (!object->m_Type) continue;
            const auto& models = object->m_Type->m_SetPieceModels;
            for (size_t i = 0; i < models.size() && i < object->m_Materials.size(); ++i) {
                // Slots are matched by name, not by index, so objects of other types are coloured
                // too wherever they have a slot of that name, and one object may have several.
                if (models[i].name != name) continue;
                auto& timeline = object->m_Materials[i]->m_ColorTimeline;
                // An animated colour gets a key at the cursor. A static one is written at beat 0,
                // so it keeps a single value instead of becoming animated.
                timeline.m_Timeline.SetValue(IsAnimated(timeline) ? g_EditorCursor : Position(0.0f), colour, 0);
                changed = true;
            }
        }
    }
    // Not undoable, but the song has changed: quitting asks first.
    if (Game* game = Game::Get(); changed && game) RelaxedStore(game->m_UnsavedEditorChanges, true);
}
