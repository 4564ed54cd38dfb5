#pragma once
#include "editors/worldcommands/WorldEditorCommand.h"

class WorldObject;

// A change of the selected object's track properties, before and after.
class EditSetPieceCommand : public WorldEditorCommand {
public:
    struct Properties {
        bool onTrack = false;
        bool useTransformWhileOnTrack = false;
        float trackPosition = 0.0f;
        int repeat = 1;
        float repeatBeatInterval = 1.0f;
        bool flipped = false;
        bool flippedVertically = false;
        bool centered = true;
        bool mirrored = false;
        bool mirroredVertically = false;

        static Properties Of(const WorldObject& object);
        void WriteTo(WorldObject& object) const;
    };

    // The before record from the selected object (defaults without one).
    EditSetPieceCommand(WorldEditor* editor, const std::string& name);

    // After the caller changed the object: the after record from it.
    void RecordAfter();
    void Do() override;
    void Undo() override;

    Properties m_Before;
    Properties m_After;

private:
    // Nothing without a selected object once the selection is back.
    void Write(const Properties& record);
};
