// The world clipboard: the selected objects as world-block JSON on the system
// clipboard or in a named snippet, pasted back at the cursor with their
// arrangement and groups; a hex colour or a parameter clipboard pastes too.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/Manipulator.h"
#include "editors/PasteParametersCommand.h"
#include "editors/WorldEditor.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/AskYesNo.h"
#include "world/VectorValues.h"
#include "world/WorldBlock.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"

using nlohmann::json;

namespace {

using Selection = std::vector<std::weak_ptr<WorldObject>>;

std::string WorldSnippetFilePath() { return GameFolderPath() + "\\saves\\WorldSnippets.json"; }

// Without a game the message is dropped; the log line SaveSnippets writes beforehand remains.
void PostSnippetSaveFailure(const std::string& text) {
    if (Game* game = Game::Get()) game->PostScreenMessage(text, false);
}

// RRGGBB or RRGGBBAA.
bool IsPastedHexColor(const std::string& text) {
    // Paste tries this before JSON, so a bare 123456 is a colour and not a number. A leading #
    // makes seven characters and fails.
    if (text.size() != 6 && text.size() != 8) return false;
    // The parameter is unsigned char because isxdigit is undefined for negative values, which a
    // plain char above 127 may have.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Outside text: no JSON, or nesting deeper than any game file, is no value.
json ParseWorldClipText(const std::string& text) {
    // Depth is checked before parsing. The discarded value is also what the parser returns for bad
    // text with exceptions off, so callers need a single test, is_discarded().
    if (FileSystem::JsonNestingTooDeep(text)) return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

// The world objects a pasted value stands for.
std::vector<const json*> PastedWorldElements(const json& value) {
    // An array gives its elements and an object its member values, so {"a": X, "b": Y} stands for
    // X and Y. Null gives nothing, and another single value stands for itself. The pointers lead
    // into the given value, which must outlive them.
    std::vector<const json*> elements;
    if (value.is_array() || value.is_object())
        for (const json& element : value) elements.push_back(&element);
    else if (!value.is_null())
        elements.push_back(&value);
    return elements;
}

// A copied group index; a non-number gives nothing.
bool CopiedGroupIndex(const json& entry, int& index) {
    if (entry.is_boolean()) {
        index = entry.get<bool>() ? 1 : 0;
        return true;
    }
    // Clamping comes before the narrowing to int: 5000000000 becomes 2147483647.
    if (entry.is_number_integer()) {
        // Out of int's range no copy ever wrote: it stays one group all the same.
        index = static_cast<int>(std::clamp<int64_t>(entry.get<int64_t>(), INT32_MIN, INT32_MAX));
        return true;
    }
    if (entry.is_number_unsigned()) {
        index = static_cast<int>(std::min<uint64_t>(entry.get<uint64_t>(), INT32_MAX));
        return true;
    }
    if (entry.is_number_float()) {
        // Clamped first, because converting an out-of-range double to int is undefined. The cast
        // then cuts the fraction, so 1.9 joins group 1.
        index = static_cast<int>(std::clamp<double>(entry.get<double>(), INT32_MIN, INT32_MAX));
        return true;
    }
    return false;
}

}  // namespace

// Adds to the given map and leaves it untouched when the text is unreadable or not an array. Of
// two entries with the same name the later one wins, and an entry without a name is skipped.
void WorldEditor::ReadSnippetFile(const std::string& text, std::map<std::string, std::string>& snippets) {
    const json root = ParseWorldClipText(text);
    if (root.is_discarded()) {
        Logger::Get() << "saves\\WorldSnippets.json is no JSON: no world snippets read\n";
        return;
    }
    if (!root.is_array()) return;
    for (const json& element : root) {
        if (!element.is_object()) continue;
        // A member of another type is treated like an absent one, so a wrong entry cannot throw.
        auto member = [&](const char* key) {
            auto it = element.find(key);
            return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string name = member("Name");
        if (!name.empty()) snippets[name] = member("Contents");
    }
}

// Writes the selection as an array of world objects, each with its group numbers under "Groups".
// The numbers are positions in m_Groups at this moment and serve only to tell groups apart: two
// objects of the group at position 4 both carry [4], and Paste makes one new group for them.
void WorldEditor::CopySelection(const std::string& name, bool asSnippet) {
    std::vector<std::shared_ptr<WorldObjectGroup>> groups;
    {
        // The groups are copied and their lock released before the selection is locked, so the two
        // locks are not held together.
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        groups = m_Groups;
    }
    std::vector<std::shared_ptr<WorldObject>> objects;
    bool empty = false;
    {
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        empty = selection->empty();
        // The strong pointers keep the objects alive after the selection lock is released. Entries
        // whose object is gone are left out.
        for (const auto& entry : *selection)
            if (auto object = entry.lock()) objects.push_back(std::move(object));
    }
    if (empty) {
        GetNarratedChannel() << "nothing selected to copy";
        return;
    }
    json list = json::array();
    {
        // Writing resizes the material lists, which the render thread draws from.
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (const auto& object : objects) {
            json element = WriteWorldObject(*object);
            json indices = json::array();
            for (const auto& group : object->m_Groups)
                if (auto it = std::find(groups.begin(), groups.end(), group); it != groups.end())
                    indices.push_back(it - groups.begin());
            // An empty array must not be written: the mere presence of "Groups" tells Paste that
            // the copy has its own grouping, and it would then not group the pasted objects.
            if (!indices.empty()) element["Groups"] = std::move(indices);
            list.push_back(std::move(element));
        }
    }
    const std::string text = list.dump();
    if (asSnippet) {
        // A snippet of the same name is replaced, and the whole file is written again.
        m_Snippets[name] = text;
        SaveSnippets();
    } else {
        platform::SetClipboardText(text);
    }
    GetNarratedChannel() << "Copied";
}

// Tries the text as a colour, then as copied parameters, then as world objects, and the first that
// fits ends the method. Each world object is read, selected, moved and regrouped in turn. The
// first one sets the offset and the track position that the later ones are placed by.
void WorldEditor::Paste(const std::string& text, bool fromSnippet) {
    const std::string pasted = fromSnippet ? text : platform::GetClipboardText();
    if (IsPastedHexColor(pasted)) {
        const glm::vec4 colour = HexToColor(pasted, 1.0f);
        SetChannelItems(colour);
        ApplyColorToSelection(colour);
        return;
    }
    const json value = ParseWorldClipText(pasted);
    if (value.is_discarded()) {
        GetNarratedChannel() << "paste failed - couldn't parse json";
        return;
    }
    if (value.is_object()) {
        const auto type = value.find("type");
        // Text marked as parameters never falls through to the object reader, not even when its
        // "data" is missing or no array. An object without this mark goes on to be read as world
        // objects.
        if (type != value.end() && type->is_string() && type->get<std::string>() == "parameters") {
            const auto data = value.find("data");
            if (data == value.end() || !data->is_array()) return;
            try {
                // JSON errors thrown while the command is built or run are caught here and
                // narrated, so bad clipboard data does not escape the method.
                ExecuteCommand(std::make_unique<PasteParametersCommand>(this, *data));
            } catch (const json::exception& e) {
                GetNarratedChannel() << std::string("paste failed - ") + e.what();
            }
            return;
        }
    }

    {
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        // The old selection goes first, since the loop adds the pasted objects one at a time and
        // they alone must end up selected.
        selection->clear();
    }
    std::map<int, std::shared_ptr<WorldObjectGroup>> copiedGroups;
    std::vector<std::shared_ptr<WorldObjectGroup>> newGroups;
    std::vector<std::shared_ptr<WorldObject>> pastedObjects;
    bool grouped = false;
    bool first = true;
    glm::vec3 offset(0.0f);
    Position firstOld, firstNew;
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    const Track* track = game ? game->m_Track.get() : nullptr;
    for (const json* element : PastedWorldElements(value)) {
        std::shared_ptr<WorldObject> object;
        // The catch sits inside the loop, so one bad element is reported and the others are still
        // pasted.
        try {
            object = ReadWorldObject(*element, song);
        } catch (const std::exception& error) {
            // The reader checks the timelines before it lists the object.
            Logger::Get() << "world paste: " << error.what() << "\n";
        }
        if (!object) {
            GetNarratedChannel() << "Paste failed";
            continue;
        }
        pastedObjects.push_back(object);
        {
            ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
            if (first) m_SelectedObject = object;
            selection->push_back(object);
        }
        // Kept in a variable because onTrack is switched off below and the answer is needed again
        // after that.
        const bool firstOnTrack = first && object->onTrack;
        bool rebuildPlacements = false;
        {
            // The reader has listed the object: the render thread draws it from here on.
            std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
            auto& position = object->m_PositionTimeline;
            const Position zero(0.0f);
            // Keyframed positions are not shifted; such an object keeps the path it was copied
            // with.
            const bool still = !IsKeyframed(position);
            if (first) {
                // Without a track or a song the target stays at the origin, and the first object
                // is placed there.
                math::Vec3 at(0.0f);
                if (track && song) {
                    math::Quat unused;
                    track->FrameAt(track->SongPositionToParam(g_EditorCursor.value, *song), at, unused);
                }
                // The offset is old position minus target and is subtracted from the later
                // objects. If the first stood at x 10 and the cursor's point is x 100, the offset
                // is -90, and an object from x 13 lands at x 103, still 3 away. It is computed for
                // a keyframed first object too.
                offset = position.m_Timeline.ValueAt(zero) - glm::vec3(at);
                if (still) position.m_Timeline.SetValue(zero, glm::vec3(at), 0);
            } else if (still) {
                position.m_Timeline.SetValue(zero, position.m_Timeline.ValueAt(zero) - offset, 0);
            }
            // The transform is set from the timelines at the cursor, after the shift, so that it
            // already matches the moved object.
            object->m_Transform.position = position.m_Timeline.ValueAt(g_EditorCursor);
            object->m_Transform.rotation = object->m_OrientationTimeline.ValueAt(g_EditorCursor);
            object->m_Transform.scale = object->m_ScaleTimeline.m_Timeline.ValueAt(g_EditorCursor);
            if (object->onTrack && !first) {
                const Position old(object->trackPosition);
                // Keeps the distance along the track: with the first object copied from 8 and now
                // at 32, one from 10 goes to 10 - 8 + 32 = 34.
                object->trackPosition = Position(old.value - firstOld.value).value + firstNew.value;
                rebuildPlacements = true;
            }
            if (firstOnTrack) {
                firstOld = Position(object->trackPosition);
                // Off, so that going on again takes the cursor's beat.
                object->onTrack = false;
            }
        }
        if (firstOnTrack) {
            object->SetOnTrack(true);
            // Must follow SetOnTrack, which gives the first object its new position, and must come
            // before the next element, whose own position is computed from it.
            firstNew = Position(object->trackPosition);
        } else if (rebuildPlacements) {
            object->RefreshTrackPlacements();
        }
        m_Manipulator->SetDrawPosition(object->m_Transform.position);
        m_RefreshMaterialMenu = true;

        // An array here, even an empty one, counts as the copy's own grouping and turns off the
        // single group made at the end.
        if (const auto entries = element->is_object() ? element->find("Groups") : element->end();
            element->is_object() && entries != element->end() && entries->is_array()) {
            for (const json& entry : *entries) {
                int index = 0;
                if (!CopiedGroupIndex(entry, index)) {
                    Logger::Get() << "world paste: group entry " << entry.dump() << " is no number: skipped\n";
                    continue;
                }
                // The first use of a number creates an empty slot, which is then filled. Objects
                // carrying [4] and [4, 7] give two new groups: both objects in one, the second
                // alone in the other. Existing groups at those positions are not touched.
                std::shared_ptr<WorldObjectGroup>& group = copiedGroups[index];
                if (!group) {
                    group = std::make_shared<WorldObjectGroup>();
                    newGroups.push_back(group);
                }
                group->AddObject(object);
            }
            grouped = true;
        }
        first = false;
    }
    // When no pasted object brought group numbers, the paste becomes one group, so that it can be
    // moved as a unit.
    if (!grouped) {
        auto group = std::make_shared<WorldObjectGroup>();
        for (const auto& object : pastedObjects) group->AddObject(object);
        newGroups.push_back(std::move(group));
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        // The new groups are listed only now, when their members are complete.
        m_Groups.insert(m_Groups.end(), newGroups.begin(), newGroups.end());
    }
    GetNarratedChannel() << (grouped ? "Pasted" : "Pasted and grouped");
    // Not undoable, but the world has changed: quitting asks first.
    if (game) RelaxedStore(game->m_UnsavedEditorChanges, true);
    OnSelectionChanged();
}

// Rewrites the whole file from m_Snippets, as the array of "Name" and "Contents" entries that
// ReadSnippetFile takes.
void WorldEditor::SaveSnippets() {
    json out = json::array();
    for (const auto& [name, contents] : m_Snippets) out.push_back({{"Name", name}, {"Contents", contents}});
    // The old file stays whole until the new one is complete.
    platform::CreateDirectoryWin(GameFolderPath() + "\\saves");
    std::string failedStep;
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character.
    // The default handler would throw, and one bad name would stop the other snippets from being
    // saved.
    const std::string text = out.dump(2, ' ', false, json::error_handler_t::replace);
    if (FileSystem::WriteFileAtomically(platform::NativePath(WorldSnippetFilePath()), text, &failedStep)) return;
    Logger::Get() << "saves\\WorldSnippets.json: " << failedStep << "\n";
    // A file that cannot be opened is not written either.
    if (std::string(FileSystem::SaveFailureText(failedStep)) == "NOT SAVED FAILED TO OPEN")
        PostSnippetSaveFailure("data NOT SAVED FAILED TO OPEN");
    PostSnippetSaveFailure("data NOT SAVED FAILED TO WRITE");
}

// The answer may come after this method has returned, so the name is captured by value. The editor
// is captured as a plain pointer and must still exist when the answer arrives.
void WorldEditor::AskDeleteSnippet(const std::string& name) {
    if (!m_AskYesNo) return;
    m_AskYesNo->Ask(
        "really delete " + name,
        [this, name](bool yes) {
            if (!yes) return;
            m_Snippets.erase(name);
            RebuildSnippetsMenu();
            SaveSnippets();
        },
        false);
}
