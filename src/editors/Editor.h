#pragma once
#include <mutex>
#include <vector>

#include <SFML/Window/Event.hpp>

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
    // While the song is paused or scrub-playing: this iteration's window events,
    // with the modifiers held and the editor's song time. Under the song-commands lock.
    virtual void HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                              int64_t songTime) {
        (void)events;
        (void)shift;
        (void)ctrl;
        (void)alt;
        (void)songTime;
    }
    // Once an iteration while paused or scrub-playing, after HandleEvents.
    virtual void Update(int64_t songTime) { (void)songTime; }
    // Says where the cursor stands.
    virtual void AnnounceCursor() {}
};

// Held by the render thread while it sets up a view in an editor, and by the
// editors while they change what that view reads.
extern std::mutex g_EditorMutex;
// While on, the editors show the race camera instead of their own.
extern bool g_UseGameCamera;

// The editors' cursor and selection anchor.
extern Position g_EditorCursor;
extern Position g_EditorAnchor;
// The grid step (half a beat at start): its denominator and value are used.
extern Position g_EditorGrid;
// Where the cursor stood when playback last started in an editor; pausing with
// "returnCursorOnPause" goes back there while it is valid.
extern Position g_PlayStartCursor;
extern bool g_PlayStartCursorValid;

// Editor mouse state of the main loop: buttons held (left, right, middle), where
// each was last pressed, and the pointer, all in window pixels.
extern bool g_EditorMouseHeld[3];
extern float g_EditorMousePressX[3];
extern float g_EditorMousePressY[3];
extern float g_EditorMouseX;
extern float g_EditorMouseY;

// p on the grid: round(d x p) / d with d the grid's denominator, halves away from 0.
Position SnapToGrid(const Position& p);
// The cursor onto the grid, the anchor with it unless keepAnchor; nothing with
// onlyWithoutSelection while cursor and anchor differ.
void SnapCursorToGrid(bool keepAnchor, bool onlyWithoutSelection);
// Asks the main loop for a short snippet from the cursor, when scrubbing is on.
void RequestAudioScrub();
