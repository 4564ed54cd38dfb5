// A parameter clipboard text as the editors' paste takes it: its "data" pasted
// into number and on/off timelines, then undone and redone.
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "editors/Editor.h"
#include "editors/PasteParametersCommand.h"
#include "song/EditableTimeline.h"

namespace {

class PasteEditor : public Editor {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json root;
    if (!fuzz::ParseJson(data, size, root)) return 0;
    if (!root.is_object() || root.value("type", nlohmann::json()) != "parameters") return 0;
    static PasteEditor editor;
    EditableFloatTimeline a("a", "A", 0.0f, 1.0f, 1.0f), b("b", "B", 1.0f, 2.0f, 0.5f);
    EditableBoolTimeline c("c", "C", false, true, true);
    editor.m_ParameterTimelines = {&a, &b, &c};
    g_EditorCursor = g_EditorAnchor = Position(2.0f);
    editor.ExecuteCommand(std::make_unique<PasteParametersCommand>(&editor, root["data"]));
    editor.Undo();
    editor.Redo();
    editor.ClearUndoHistory();
    editor.m_ParameterTimelines.clear();
    return 0;
}
