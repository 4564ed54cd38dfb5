#pragma once
#include <mutex>

#include "platform/MathKit.h"
#include "song/Position.h"

// The base of the song, track and world editors.
class Editor {
public:
    virtual ~Editor() = default;

    // Becomes the current editor.
    virtual void Activate() {}
    // Stops being the current editor (called on every editor when one is chosen).
    virtual void Deactivate() {}
    // A song is about to start.
    virtual void OnSongStart() {}
    // The song started or paused (the world editor's scenery follows it).
    virtual void OnPlaybackStart() {}
    // Drops every command of the undo history and puts the cursor at 0 (the
    // editors keep no history yet).
    virtual void ClearUndoHistory() {}
    // Whether the editor puts its own camera (eye, target, up) in place of the
    // race camera.
    virtual bool GetCamera(const math::Vec3& trackPoint, float param, math::Vec3& up, math::Vec3& target,
                           math::Vec3& tangent, math::Vec3& eye) {
        (void)trackPoint;
        (void)param;
        (void)up;
        (void)target;
        (void)tangent;
        (void)eye;
        return false;
    }
    // The editor cursor moved by a jump (it narrates where it is).
    virtual void OnCursorMoved() {}
    // The parameter timelines' value curves (the song editor's, in place of the target bar).
    virtual void DrawTimelineGraph() {}
};

// Held by the render thread while it sets up a view in an editor, and by the
// editors while they change what that view reads.
extern std::mutex g_EditorMutex;
// While on, the editors show the race camera instead of their own.
extern bool g_UseGameCamera;

// The editors' cursor and selection anchor.
extern Position g_EditorCursor;
extern Position g_EditorAnchor;
