#pragma once
#include "editors/worldcommands/DeleteObjectCommand.h"

// "remove doubles": of objects of one type standing in one pose (the later
// one off the track), all but the last in the list go; undo as a deletion.
class RemoveDoublesCommand : public DeleteObjectCommand {
public:
    explicit RemoveDoublesCommand(WorldEditor* editor);

    void Do() override;
};
