// The editable timelines of a song (tempo, game speed, pauses, stretch), read
// from a song file's object as the song loader does, a plain float and bool
// timeline from the value itself, and the world's vector, colour, rotation and
// wrap-free float timelines with what the editors and drawing do with them.
#include <exception>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "library/SongData.h"
#include "song/EditableTimeline.h"
#include "song/Timeline.h"

namespace {

template <typename T>
void ReadWorldTimeline(const nlohmann::json& root, const char* key) {
    T timeline;
    timeline.m_Key = key;
    timeline.FromJson(root);
    for (float beat : {-1.0f, 0.0f, 0.5f, 3.0f, 1e6f}) {
        (void)timeline.m_Timeline.ValueAt(Position(beat));
        (void)timeline.ValueTextAt(Position(beat));
        timeline.InsertValueOfKind(2, beat);
    }
    Position from(0.0f);
    Position to(4.0f);
    timeline.InterpolateRange(from, to, Position(1.0f));
    (void)timeline.m_Timeline.ToJson();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json root;
    if (!fuzz::ParseJson(data, size, root)) return 0;
    try {
        SongData entry;
        entry.m_BPMChanges.FromJson(root);
        entry.m_GameSpeedChanges.FromJson(root);
        entry.m_Pauses.FromJson(root);
        entry.m_Stretch.FromJson(root);
        Timeline<float, Position> floats;
        floats.FromJson(root, 1.0f);
        Timeline<bool, Position> flags;
        flags.FromJson(root);
        ReadWorldTimeline<EditableVec3Timeline>(root, "position");
        ReadWorldTimeline<EditableVec4Timeline>(root, "Color");
        ReadWorldTimeline<EditableQuatTimeline>(root, "orientation");
        ReadWorldTimeline<EditableUnwrappedFloatTimeline>(root, "onTrackOffset");
    } catch (const std::exception&) {
    }
    return 0;
}
