// Cursor, column, grid, zoom and camera input shared by every editor.
#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "song/EditableTimelineBase.h"
#include "song/Song.h"
#include "ui/Narrator.h"

namespace {

using K = sf::Keyboard;

// Grid steps of the number keys 0 to 9, in beats.
constexpr float kNavGridKeyBeats[10] = {1.0f, 0.5f, 0.25f, 0.333f, 0.125f, 0.0625f, 1.0f / 6.0f, 1.0f / 12.0f,
                                     1.0f / 32.0f, 1.0f / 24.0f};

// Without a song a beat counts as one second. NavBeatsOfSamples falls back the same way, so 88200
// samples then read as 2 beats and the two conversions agree.
double NavSecondsOf(float beats) { return t_CurrentSong ? t_CurrentSong->PositionToSeconds(beats) : beats; }

double NavBeatsOfSamples(int64_t samples) {
    return t_CurrentSong ? t_CurrentSong->SamplesToPosition(samples) : static_cast<double>(samples) / 44100.0;
}

// Like the two seeks below, this does nothing while there is no Game, so callers need no check of
// their own.
void NavSeekBeats(float beats) {
    if (Game* game = Game::Get()) game->SeekByBeats(beats);
}

void NavSeekSeconds(float seconds) {
    if (Game* game = Game::Get()) game->SeekBySeconds(seconds);
}

void NavSeekSample(int64_t sample) {
    if (Game* game = Game::Get()) game->SeekSong(sample);
}

int64_t NavSongSample() {
    Game* game = Game::Get();
    return game ? game->m_SongSamplePosition.load() : 0;
}

}  // namespace

// The playing beat plus a margin of 0.125. The Up and PageUp keys move the song along once the
// cursor reaches this beat; the Minus variant serves Down and PageDown.
float Editor::PlaybackBeatPlusEighth() const { return static_cast<float>(NavBeatsOfSamples(NavSongSample())) + 0.125f; }

float Editor::PlaybackBeatMinusEighth() const { return static_cast<float>(NavBeatsOfSamples(NavSongSample())) - 0.125f; }

// Inverts the panel's time axis. The song time sits at 85% of the window height and earlier times
// lie below it. With h = 1000, y = 425 and a TimeScale of 1, the pointer is (1 - 0.5) / 1 = 0.5 s
// ahead, which adds 22050 samples. The result is converted to beats and snapped to the grid.
void Editor::SetCursorFromScreenY(float y, bool keepAnchor, int64_t songTime) {
    Game* game = Game::Get();
    const float h = static_cast<float>(game ? game->m_windowHeight.load() : 0);
    // A missing game or a window without height would make the division below one by zero, so
    // cursor and anchor stay put.
    if (!(h > 0.0f)) return;
    const double sample = static_cast<double>(songTime) + 44100.0 * ((1.0 - y / (h * 0.85)) / TimeScale());
    g_EditorCursor = SnapToGrid(Position(static_cast<float>(NavBeatsOfSamples(static_cast<int64_t>(sample)))));
    if (!keepAnchor) g_EditorAnchor = g_EditorCursor;
}

// The result tells whether the jump was handled, not whether the cursor moved: it is true even if
// the column has no timeline or no nodes.
bool Editor::JumpToNode(bool forward, const Modifiers& modifiers) {
    (void)modifiers;
    if (m_EditorMode.load() != 1) return false;
    FindNodeForJump(forward);
    return true;
}

// The scan takes the first match, so it depends on nodes in ascending position. With nodes at 0, 4
// and 8 and the cursor at 4, forward finds 8; backward stops at the node on 4 and takes the one
// before it, 0.
void Editor::FindNodeForJump(bool forward) {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    const int column = m_SelectedColumn[1].load();
    if (column < 0 || column >= static_cast<int>(list->size())) return;
    EditableTimelineBase* timeline = (*list)[static_cast<size_t>(column)];
    const size_t n = timeline->NodeCount();
    if (n == 0) return;
    // A lone node is the target in both directions, wherever the cursor stands.
    if (n == 1) {
        g_EditorCursor = timeline->GetNode(0)->GetPosition();
        return;
    }
    const float c = g_EditorCursor.value;
    for (size_t i = 0; i < n; ++i) {
        const Position p = timeline->GetNode(i)->GetPosition();
        if (forward && p.value > c) {
            g_EditorCursor = p;
            return;
        }
        if (!forward && p.value >= c) {
            // The first node has no predecessor, so it stands in for itself.
            g_EditorCursor = timeline->GetNode(i == 0 ? 0 : i - 1)->GetPosition();
            return;
        }
    }
    // Reached when the loop found no match. Going backward, every node lies before the cursor and
    // the last is nearest; going forward, nothing follows and the cursor stays.
    if (!forward) g_EditorCursor = timeline->GetNode(n - 1)->GetPosition();
}

void Editor::HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt, int64_t songTime) {
    const int mode = m_EditorMode.load();
    // The width is 0 until Update first sets it, and clicks below divide by it.
    const int colW = std::max(1, m_ColumnWidth.load());
    for (const sf::Event& event : events) {
        if (event.type == sf::Event::MouseWheelMoved || event.type == sf::Event::MouseWheelScrolled) {
            const int d = event.type == sf::Event::MouseWheelMoved
                              ? event.mouseWheel.delta
                              : static_cast<int>(std::lround(event.mouseWheelScroll.delta));
            if (event.type == sf::Event::MouseWheelScrolled && event.mouseWheelScroll.wheel != sf::Mouse::VerticalWheel)
                continue;
            if (ctrl) {
                float& z = g_EditorZoom[Is3D() ? 1 : 0];
                // The step grows with the zoom: 4 a notch at 10 or less, 52 at 1005, and 100 from
                // 2000 up. The next line keeps the zoom from falling below 2.
                z -= static_cast<float>(d) * (4.0f + 96.0f * std::clamp((z - 10.0f) / 1990.0f, 0.0f, 1.0f));
                z = std::max(z, 2.0f);
                g_UseGameCamera = false;
                continue;
            }
            float a = static_cast<float>(d) * 0.5f;
            if (shift) a *= 0.1f;
            // Shift gives a tenth of the step, 0.05 beats a notch, and skips this rounding, which
            // would undo such a fine move. Otherwise the half beat goes onto the grid: with a
            // denominator of 3 it becomes round(1.5) / 3 = 0.667.
            if (!shift && CursorFollowsPlayback()) {
                const double D = g_EditorGrid.denominator > 0 ? g_EditorGrid.denominator : 1;
                a = Position(static_cast<float>(std::round(D * a) / D)).value;
                if (a == 0.0f) a = -g_EditorGrid.value;
            }
            if (WheelScrollsTime()) {
                NavSeekBeats(a);
                if (CursorFollowsPlayback()) {
                    g_EditorCursor = SnapToGrid(Position(static_cast<float>(
                        t_CurrentSong ? t_CurrentSong->SecondsToPosition(static_cast<double>(NavSongSample()) / 44100.0)
                                      : static_cast<double>(NavSongSample()) / 44100.0)));
                }
                // Done with Shift too, so scrolling time with the wheel drops a time selection.
                g_EditorAnchor = g_EditorCursor;
                AnnounceCursor();
            }
            continue;
        }
        if (event.type == sf::Event::MouseButtonPressed) {
            if (event.mouseButton.button == sf::Mouse::Middle) {
                // Update adds the whole drag distance to these saved angles, so nothing
                // accumulates from one iteration to the next.
                g_EditorCameraAnglesAtPress[0] = g_EditorCameraAngles[0];
                g_EditorCameraAnglesAtPress[1] = g_EditorCameraAngles[1];
                g_UseGameCamera = false;
            } else if (event.mouseButton.button == sf::Mouse::Left && mode == 1 && event.mouseButton.x < 16 * colW) {
                // Shift keeps the time anchor and so extends the time range, while both column
                // indices below go to the clicked column. With colW = 40, x = 100 gives column 2.
                SetCursorFromScreenY(static_cast<float>(event.mouseButton.y), shift, songTime);
                m_SelectedColumn[mode] = event.mouseButton.x / colW;
                m_AnchorColumn[mode] = event.mouseButton.x / colW;
            }
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        const int key = event.key.code;
        const Position before = g_EditorCursor;
        bool announce = false;
        switch (key) {
            case K::PageUp:
            case K::PageDown: {
                const float bpm = t_CurrentSong ? t_CurrentSong->GetBPMAt(g_EditorCursor.value) : 128.0f;
                const float u = 4.0f * static_cast<float>(ScrollMultiplier(bpm, 2)) * (key == K::PageUp ? 1.0f : -1.0f);
                g_EditorCursor = Position(g_EditorCursor.value + u);
                // The song follows once the cursor passes the playing beat by an eighth. With
                // playback at 8 and u = 4, a cursor going from 2 to 6 leaves the song alone; one
                // going from 8 to 12 seeks by 4.
                if (key == K::PageUp ? g_EditorCursor.value >= PlaybackBeatPlusEighth()
                                     : g_EditorCursor.value <= PlaybackBeatMinusEighth())
                    NavSeekBeats(u);
                announce = true;
                break;
            }
            case K::End: {
                Game* game = Game::Get();
                const int64_t end = game ? static_cast<int64_t>(game->m_SongEndSample) : 0;
                NavSeekSample(end);
                g_EditorCursor = SnapToGrid(Position(static_cast<float>(NavBeatsOfSamples(end))));
                announce = true;
                break;
            }
            case K::Home:
                NavSeekSample(0);
                g_EditorCursor = Position(0.0f);
                announce = true;
                break;
            case K::Left:
            case K::Right:
                // Column moves leave announce false, so the time anchor is untouched and no audio
                // scrub is requested.
                if (alt || ctrl) break;
                {
                    int column = m_SelectedColumn[mode].load() + (key == K::Left ? -1 : 1);
                    if (column < 0) column = 15;
                    if (column > 15) column = 0;
                    m_SelectedColumn[mode] = column;
                    if (!shift) m_AnchorColumn[mode] = column;
                    // The song model's "commands need regenerating" flag.
                    if (t_CurrentSong) t_CurrentSong->m_CommandsDirty = true;
                    AnnounceColumns();
                }
                break;
            case K::Up:
            case K::Down: {
                const bool up = key == K::Up;
                if (alt) {
                    // A refused jump leaves before announce is set, so the anchor stays as well.
                    if (!JumpToNode(up, Modifiers{ctrl, alt, shift})) break;
                } else {
                    const float k = ctrl ? 0.5f : 1.0f;
                    g_EditorCursor = Position(g_EditorCursor.value + (up ? k : -k) * g_EditorGrid.value);
                }
                // The seek uses the difference of two converted positions because the tempo may
                // vary along the song. At a constant 120 BPM, half a beat gives 0.25 s.
                if (up ? g_EditorCursor.value >= PlaybackBeatPlusEighth()
                       : g_EditorCursor.value <= PlaybackBeatMinusEighth())
                    NavSeekSeconds(static_cast<float>(NavSecondsOf(g_EditorCursor.value) - NavSecondsOf(before.value)));
                announce = true;
                break;
            }
            default:
                break;
        }
        if (announce) {
            // With Shift held the anchor stays behind, so the move stretches the selection.
            if (!shift) g_EditorAnchor = g_EditorCursor;
            AnnounceCursor();
            RequestAudioScrub();
        }
        if (!alt && !ctrl && key >= K::Num0 && key <= K::Num9) {
            float step = kNavGridKeyBeats[key - K::Num0];
            if (shift) step *= 0.5f;
            g_EditorGrid = Position(step);
            // A selection keeps its ends when the grid changes. A bare cursor moves onto the new
            // grid: with a denominator of 4, 1.3 becomes round(5.2) / 4 = 1.25.
            if (g_EditorCursor == g_EditorAnchor) {
                const double D = g_EditorGrid.denominator > 0 ? g_EditorGrid.denominator : 1;
                g_EditorCursor = Position(static_cast<float>(std::round(D * g_EditorCursor.value) / D));
                g_EditorAnchor = g_EditorCursor;
            }
            Narrator::Get().Narrate(g_EditorGrid.ToText(), false, true, false);
        }
    }
}

void Editor::Update(int64_t songTime) {
    Game* game = Game::Get();
    if (g_EditorMouseHeld[2]) {
        g_EditorCameraAngles[0] = g_EditorCameraAnglesAtPress[0] + (g_EditorMouseX - g_EditorMousePressX[2]) * 0.01f;
        g_EditorCameraAngles[1] = g_EditorCameraAnglesAtPress[1] + (g_EditorMouseY - g_EditorMousePressY[2]) * 0.01f;
    }
    const int width = game ? game->m_windowWidth.load() : 0;
    // Sixteen columns fill a third of the window: 1920 pixels give 40 each, 640 in all. Below 48
    // pixels the width is 0, which the drag test below rules out before dividing.
    m_ColumnWidth = width / 48;
    const int colW = m_ColumnWidth.load();
    // The press position is tested, not the pointer's, so a drag begun in the panel goes on after
    // leaving it. The anchor is kept, so the drag spans a range.
    if (g_EditorMouseHeld[0] && colW > 0 && g_EditorMousePressX[0] < static_cast<float>(16 * colW) &&
        m_EditorMode.load() == 1) {
        SetCursorFromScreenY(g_EditorMouseY, true, songTime);
        const float h = static_cast<float>(game ? game->m_windowHeight.load() : 0);
        // Within 10 pixels of the top or bottom edge the song scrolls by a tenth of a beat, later
        // at the top, with more than 10 ms between steps whatever the frame rate.
        if (game && (g_EditorMouseY <= 10.0f || g_EditorMouseY >= h - 10.0f)) {
            const int32_t now = game->GetClockMilliseconds();
            if (now - g_LastAutoScrollMs > 10) {
                g_LastAutoScrollMs = now;
                NavSeekBeats(g_EditorMouseY <= 10.0f ? 0.1f : -0.1f);
            }
        }
        // The anchor column stays where the press put it, so dragging sideways selects a range of
        // columns. Beyond the panel the last column is kept.
        if (g_EditorMouseX < static_cast<float>(16 * colW)) m_SelectedColumn[1] = static_cast<int>(g_EditorMouseX / static_cast<float>(colW));
    }
}
