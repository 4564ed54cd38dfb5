#pragma once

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
};
