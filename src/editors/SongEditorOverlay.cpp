// The song editor's overlay on the render thread, and the difficulty graph the
// main thread computes for it.
#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/VertexArray.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

#include "audio/Instrument.h"
#include "audio/MixerVoice.h"
#include "audio/StereoLimiter.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/LogChange.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/PanelDrawBackend.h"
#include "editors/SongEditor.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "graphics/RenderText.h"
#include "graphics/SFMLModel.h"
#include "graphics/ScreenRect.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/GetTextFromUser.h"

namespace {

// What the waveform was last built for, and its pixels (render thread only).
struct WaveformCache {
    // These four values are the key DrawWaveform compares with the current frame; while all four
    // match and nothing is marked dirty, the last image is drawn again.
    int64_t time = -1;
    float zoom = 0.0f;
    int column = -1;
    float cursor = 0.0f;
    int width = 0, height = 0;
    // Row-major, one 32-bit RGBA pixel per entry, so the pixel at (x, y) sits at y * width + x.
    // Zero is unlit.
    std::vector<uint32_t> pixels;
    // The pixels last lit and the rows they span (first > last: none), so a
    // rebuild clears and uploads only what can have changed.
    std::vector<uint32_t> lit;
    int firstRow = 1, lastRow = 0;
    // False only until the first build, so the initial key values are never taken for a real
    // match.
    bool valid = false;
};
// One instance shared by every editor and guarded by no lock of its own, so it must stay on one
// thread.
WaveformCache s_Waveform;

// The level is clamped so that the result can always serve as a difficulty index; without a game
// it is 0.
int OverlayDifficulty(const Game* game) {
    return game ? std::clamp<int>(RelaxedLoad(game->m_PlayerCars[0].m_RigLevel), 0, Track::kDifficultyCount - 1) : 0;
}

// Falls back to 1.6 times the window height while no positive layout width has been published, so
// a height of 1080 gives 1728.
float OverlayLayoutWidth(const Game& game) {
    const int v = game.m_LayoutWidth.load(std::memory_order_relaxed);
    return static_cast<float>(v > 0 ? v : static_cast<int>(1.6f * static_cast<float>(game.m_windowHeight.load())));
}

// Collects annotations that share a position into one line. The map is keyed by the exact float,
// so even slightly different positions get lines of their own, and the text grows in the order of
// the calls.
template <typename Value>
void AppendOverlayAnnotation(std::map<float, std::pair<Position, std::ostringstream>>& lines, const Position& at,
                      const char* label, Value value) {
    // The first annotation at a position creates its empty stream in place here; later ones append
    // to it.
    auto& line = lines[at.value];
    line.first = at;
    line.second << label << value;
}

}  // namespace

// Both bars grow from the px.y edge: the level over the full width, then the reduction over the
// left half on top of it. The drawing order matters, since the level bar would otherwise hide the
// reduction.
void DrawLimiterMeter(const ScreenRect& rect, const StereoLimiter& limiter) {
    Game* game = Game::Get();
    if (!game) return;
    const ScreenRect px = MakeScreenRectFromRect(2, rect);
    // The relaxed reads are independent, so the values may come from slightly different moments,
    // which is good enough for a meter. Clamping keeps the bars inside the black frame.
    const float level = std::clamp(static_cast<float>(limiter.m_MeterLevel.load(std::memory_order_relaxed)), 0.0f, 1.0f);
    const float reduction = std::clamp(static_cast<float>(limiter.m_Blend.load(std::memory_order_relaxed)), 0.0f, 1.0f);
    // The reference is scaled by the current loudness, so the grey line moves as the loudness
    // changes.
    const float threshold = std::clamp(static_cast<float>(limiter.m_MeterReference.load(std::memory_order_relaxed) *
                                                          limiter.m_Loudness.load(std::memory_order_relaxed)),
                                       0.0f, 1.0f);
    game->SetPackedColor(0, 0, 0, 255);
    DrawFilledRect(*game, nullptr, px);
    game->SetPackedColor(255, 255, 255, 255);
    if (level > 0.0f) DrawFilledRect(*game, nullptr, {px.x, px.y, px.w, px.h * level});
    game->SetPackedColor(255, 0, 0, 255);
    if (reduction > 0.0f) DrawFilledRect(*game, nullptr, {px.x, px.y, 0.5f * px.w, px.h * reduction});
    // Where the limiter starts to pull the level down.
    game->SetPackedColor(136, 136, 136, 255);
    DrawFilledRect(*game, nullptr, {px.x, px.y + px.h * threshold, px.w, 1.0f});
}

// Returns screen Y and text for each annotated position near the view. The map orders the lines by
// song position, whatever timeline each part came from.
std::vector<std::pair<float, std::string>> SongEditor::AnnotationLines(int64_t time) {
    std::vector<std::pair<float, std::string>> out;
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    SongData* data = song ? song->m_SongData : nullptr;
    if (!game || !data) return out;
    std::map<float, std::pair<Position, std::ostringstream>> lines;
    {
        // Held only while the nodes are walked. The streams own their text by the time the lock is
        // released, so the formatting below needs no lock.
        std::lock_guard<std::recursive_mutex> timelines(m_TimelinesMutex);
        // The later labels begin with a space because they may follow this one: a BPM of 120 and a
        // pause of 2 at one position read "BPM:120 Pause:2" after the position text.
        for (const auto& n : data->m_BPMChanges.m_Timeline.m_Nodes)
            if (IsPositionOnScreen(n.m_Position.value, time)) AppendOverlayAnnotation(lines, n.m_Position, "BPM:", n.m_Value);
        for (const auto& n : data->m_GameSpeedChanges.m_Timeline.m_Nodes)
            if (IsPositionOnScreen(n.m_Position.value, time))
                AppendOverlayAnnotation(lines, n.m_Position, " ScrollRate:", n.m_Value);
        for (const auto& n : data->m_Pauses.m_Timeline.m_Nodes)
            if (IsPositionOnScreen(n.m_Position.value, time)) AppendOverlayAnnotation(lines, n.m_Position, " Pause:", n.m_Value);
        if (game->m_Track)
            for (const auto& n : game->m_Track->m_CameraXPositionFollowsTrackCenter.m_Timeline.m_Nodes)
                if (IsPositionOnScreen(n.m_Position.value, time))
                    AppendOverlayAnnotation(lines, n.m_Position, " Cam Follows Center:", n.m_Value ? 1 : 0);
        // A position of exactly 0 counts as no end set, and no end marker is listed for it.
        const Position end = data->m_EndOfTrackPosition;
        if (end.value != 0.0f && IsPositionOnScreen(end.value, time)) AppendOverlayAnnotation(lines, end, " -- END --", "");
    }
    for (auto& [value, line] : lines)
        out.emplace_back(PositionToScreenY(value, time), line.first.ToText() + ": " + line.second.str());
    return out;
}

// Rebuilds the image only when its key changes, and otherwise just draws the texture again. The
// hit must hold a sample, as it is dereferenced at once; DrawInfo calls this only for a found hit
// and with the song lock held.
void SongEditor::DrawWaveform(int64_t time, const SampleHit& hit) {
    Game& game = *Game::Get();
    Song* song = t_CurrentSong;
    // A placed note may have no instrument, and an instrument no sample; either case ends in the
    // early return below.
    const Sample* sample = hit.sample->m_Instrument ? hit.sample->m_Instrument->m_Sample.get() : nullptr;
    if (!song || !sample || !sample->m_Data || sample->m_FrameCount == 0) return;
    const EditorGlobals globals = EditorGlobalsSnapshot();
    const int column = m_SelectedColumn[0].load();
    WaveformCache& cache = s_Waveform;
    // Reading and clearing in one atomic step means a request raised during the rebuild stays set
    // for the next frame. The early return comes first, so a request also stays pending while
    // there is nothing to draw.
    const bool dirty = g_SampleDisplayDirty.exchange(false);
    // The cache lives for the run; the texture is this editor's own.
    if (dirty || !cache.valid || !m_WaveformTexture || cache.time != time || cache.zoom != globals.zoom[0] || cache.column != column ||
        cache.cursor != globals.cursor.value) {
        cache.valid = true;
        cache.time = time;
        cache.zoom = globals.zoom[0];
        cache.column = column;
        cache.cursor = globals.cursor.value;
        // The strip is a tenth of the window wide: 192 pixels for a window of 1920.
        const int w = static_cast<int>(0.1f * static_cast<float>(game.m_windowWidth.load()));
        const int h = game.m_windowHeight.load();
        if (w <= 0 || h <= 0) return;
        bool fresh = false;
        if (cache.width != w || cache.height != h) {
            cache.width = w;
            cache.height = h;
            cache.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
            // The stored indices were computed with the old width and mean nothing in the resized
            // buffer, which is already all zero.
            cache.lit.clear();
            fresh = true;
        } else {
            // Clearing only the lit pixels costs as much as the points drawn last time, not the
            // whole width times height.
            for (uint32_t i : cache.lit) cache.pixels[i] = 0u;
            cache.lit.clear();
        }
        // The rows to upload: those cleared above and those lit below.
        int firstRow = cache.firstRow, lastRow = cache.lastRow;
        // The old span has to be copied before this reset, or the rows just cleared would not be
        // uploaded and the old curve would stay in the texture.
        cache.firstRow = 1;
        cache.lastRow = 0;
        const int64_t s0 =
            static_cast<int64_t>(static_cast<float>(song->PositionToSeconds(hit.sample->m_Position.value)) * 44100.0f);
        // A paused view takes every second frame for detail; during playback every eighth is
        // enough and costs a quarter of the work.
        const int64_t step = game.m_Paused.load() ? 2 : 8;
        const int64_t count = sample->m_FrameCount;
        const int64_t offset = sample->m_OffsetFrames;
        // While playing this runs every frame, over a point per 8 frames on screen.
        const TimeAxis axis = AxisAt(time);
        int64_t j = 0;
        // Later samples lie higher on the screen. If the sample starts below the bottom edge, j
        // jumps straight to the frame at that edge instead of stepping through everything beneath
        // it.
        if (axis.SampleToScreenY(s0) > static_cast<float>(h))
            j = std::max<int64_t>(0, ScreenYToSample(static_cast<float>(h), time) - s0);
        // Tells points before the visible part, which are skipped, from points past it, which end
        // the loop.
        bool drawn = false;
        for (; j < count; j += step) {
            const int y = static_cast<int>(axis.SampleToScreenY(s0 + j));
            if (y < 0 || y >= h) {
                if (drawn) break;
                continue;
            }
            // Read as the mixer plays it: through the millisecond offset.
            const int64_t k = j + offset;
            // Where the offset leads outside the sample data the value is 0, so those points draw
            // as a straight line down the middle.
            const int left = k >= 0 && k < count ? FrameLeft(sample->m_Data[k]) : 0;
            // Maps the left channel across the strip: with w at 192, 0 lands on 96, and 32767
            // gives 192, which the clamp brings back to the last column, 191.
            const int x = std::clamp(static_cast<int>(static_cast<float>(w) * (static_cast<float>(left) / 32767.0f + 1.0f) * 0.5f),
                                     0, w - 1);
            const uint32_t i = static_cast<uint32_t>(y) * static_cast<uint32_t>(w) + static_cast<uint32_t>(x);
            // Several frames can fall on the same pixel. Checking first keeps each index in the
            // list once, so the list cannot outgrow the image.
            if (cache.pixels[i] == 0u) cache.lit.push_back(i);
            // With all bits set this is opaque white whatever the byte order.
            cache.pixels[i] = 0xFFFFFFFFu;
            // The first lit pixel replaces the empty span, whose placeholder values would
            // otherwise distort the min and max.
            if (cache.firstRow > cache.lastRow) cache.firstRow = cache.lastRow = y;
            cache.firstRow = std::min(cache.firstRow, y);
            cache.lastRow = std::max(cache.lastRow, y);
            drawn = true;
        }
        // The upload covers the union of both spans: old rows 100 to 200 and new rows 150 to 260
        // give 100 to 260. If nothing was lit this time, the old rows alone are sent, which erases
        // them.
        if (cache.firstRow <= cache.lastRow) {
            // An empty old span must be replaced before merging, or its 1 and 0 would stretch the
            // range almost to the top of the image.
            if (firstRow > lastRow) firstRow = cache.firstRow, lastRow = cache.lastRow;
            firstRow = std::min(firstRow, cache.firstRow);
            lastRow = std::max(lastRow, cache.lastRow);
        }
        if (!m_WaveformTexture) m_WaveformTexture = std::make_unique<sf::Texture>();
        const unsigned handle = m_WaveformTexture->getNativeHandle();
        // A full upload is needed when the buffer was resized, when no GL texture exists yet, or
        // when this editor's texture has another size than the shared cache.
        if (fresh || handle == 0 || m_WaveformTexture->getSize() != sf::Vector2u(static_cast<unsigned>(w), static_cast<unsigned>(h))) {
            if (!m_WaveformImage) m_WaveformImage = std::make_unique<sf::Image>();
            m_WaveformImage->create(static_cast<unsigned>(w), static_cast<unsigned>(h),
                                    reinterpret_cast<const sf::Uint8*>(cache.pixels.data()));
            m_WaveformTexture->loadFromImage(*m_WaveformImage);
        } else if (firstRow <= lastRow) {
            // Refilled in place, and only the rows that changed: while playing this
            // runs every frame, and SFML's update would also flush the whole GL
            // queue each time. Rows outside held nothing lit before or now.
            GL_CHECK(glBindTexture(GL_TEXTURE_2D, handle));
            // Whole rows are sent, so the source is contiguous and the pointer only has to skip
            // the rows above firstRow.
            GL_CHECK(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, w, lastRow - firstRow + 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                     cache.pixels.data() + static_cast<size_t>(firstRow) * static_cast<size_t>(w)));
            GL_CHECK(glBindTexture(GL_TEXTURE_2D, 0));
        }
    }
    if (!m_WaveformTexture || m_WaveformTexture->getSize().x == 0) return;
    sf::RectangleShape quad(sf::Vector2f(static_cast<float>(m_WaveformTexture->getSize().x),
                                         static_cast<float>(m_WaveformTexture->getSize().y)));
    quad.setTexture(m_WaveformTexture.get());
    // Placed just right of the selected column: column 3 with a width of 40 puts it at x 160.
    quad.setPosition(static_cast<float>((column + 1) * m_ColumnWidth.load()), 0.0f);
    game.DrawShape(quad, 1.0f, false, nullptr);
}

// Draws back to front, so the order of the blocks is the order of overlap. Song data is drawn
// under the song lock; the meters and the value prompt come after it is released.
void SongEditor::DrawInfo(int64_t time, PanelDrawBackend* backend) {
    Game* game = Game::Get();
    if (!game) return;
    Song* song = t_CurrentSong;
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const float V = OverlayLayoutWidth(*game);
    const float c = static_cast<float>(m_ColumnWidth.load());
    // Left edge of the centred layout area, cut to a whole pixel: a window of 1920 with a layout
    // of 1728 gives 96.
    const float areaLeft = static_cast<float>(static_cast<int>(0.5f * W - 0.5f * V));
    const int mode = m_EditorMode.load();
    const EditorGlobals globals = EditorGlobalsSnapshot();
    {
        // Keeps the notes and instruments in place while raw pointers to them, such as the one in
        // underCursor, are in use. The timelines and graph mutexes are taken inside this one, and
        // that order must be kept.
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const int column = m_SelectedColumn[0].load();
        const SampleHit underCursor = song ? FindSampleAt(globals.cursor, column) : SampleHit{};
        DrawParameterPanel(time, backend);

        const int annotationX = static_cast<int>(0.03f * H + 16.0f * c);
        for (const auto& [y, text] : AnnotationLines(time)) DrawUiText(annotationX, static_cast<int>(y), text);

        if (mode == 1) {
            DrawParameterTimelines(time, backend);
            // Between the groups of song values.
            game->SetPackedColor(255, 255, 255, 51);
            for (float x : {4.0f * c, 8.0f * c, 14.0f * c})
                DrawLines(*game, nullptr, x, 0.082f * H, x, H, 1.0f, false, nullptr);
        } else if (song) {
            // Every bar, mark and name goes to one batching backend: a few draw
            // calls for the whole channel view, in the same order of overlap.
            PanelDrawBackend& out = PanelBackend(backend);
            // As DrawFilledRect after the flip of an upward bar; nothing off the window.
            auto fill = [&](float x, float y, float w, float h, PanelColor colour) {
                // Bars that grow upward arrive with a negative height: y 500 and height -120
                // become y 380 and height 120.
                if (h < 0.0f) {
                    y += h;
                    h = -h;
                }
                if (y + h < -1.0f || y > H + 1.0f) return;
                out.FilledRect({x, y, w, h}, colour);
            };
            // One read of the axis for the whole list, with the published zoom the
            // positions use (the editor's own is the main thread's).
            const TimeAxis axis = AxisAt(time);
            const float s = axis.scale;
            // A tenth of the column stays free as a gap between channels.
            const float barWidth = static_cast<float>(static_cast<int>(0.9f * c));
            const Instrument* stop = game->m_StopInstrument.get();
            for (const auto& placed : song->m_InstrumentNotes) {
                const InstrumentNote& note = *placed;
                const Instrument* instrument = note.m_Instrument;
                const float x = c * static_cast<float>(note.m_Channel);
                const float y = axis.PositionToScreenY(note.m_Position.value);
                // Negative because time runs upward. At scale 1 and a window height of 1000, a
                // two-second instrument gives -1698; a note without an instrument is a mark 2
                // pixels high.
                float height = s * (0.85f * H * -(instrument ? instrument->LengthSeconds() : 0.0f)) + 2.0f;
                if (!IsSpanOnScreen(y, y + height, 50.0f)) continue;
                const bool isStop = instrument && instrument == stop;
                // The channel is checked against the voice count before it is used as an index; a
                // note outside that range counts as not muted.
                const bool muted = note.m_Channel >= 0 && note.m_Channel < kMixerVoiceCount &&
                                   game->m_Voices[note.m_Channel].m_EditorMuted.load(std::memory_order_relaxed);
                PanelColor colour;
                if (isStop) {
                    colour = {255, 0, 0, 255};
                    height += 3.0f;
                } else if (muted) {
                    colour = {51, 51, 51, 221};
                } else {
                    const sf::Color base = game->m_AccentColors[std::clamp(instrument ? instrument->m_ColorIndex : 0, 0, 6)];
                    // Compares addresses, so only the very note under the cursor is brighter, not
                    // others with the same instrument: a component of 200 becomes 120 instead of
                    // 60.
                    const float k = &note == underCursor.sample ? 0.6f : 0.3f;
                    colour = {static_cast<uint8_t>(base.r * k), static_cast<uint8_t>(base.g * k),
                              static_cast<uint8_t>(base.b * k), 221};
                }
                fill(x, y, barWidth, height, colour);
                if (!isStop && instrument) {
                    const int64_t start = song->PositionToSamples(note.m_Position.value);
                    if (const Sample* sample = instrument->m_Sample.get()) {
                        // Transients are offsets in samples from the start of the note. Leaving
                        // the loop at the first one above the window relies on their ascending
                        // order.
                        for (const int32_t hit : sample->m_Transients) {
                            const float yh = axis.SampleToScreenY(start + hit) - 1.0f;
                            if (yh < 0.0f) break;
                            if (yh > H) continue;
                            fill(x, yh, barWidth, 7.0f, {136, 136, 136, 187});
                        }
                    }
                    // Slice positions are relative to the note, so its own position is added. The
                    // slice at 0 is pink to tell it from the white ones.
                    if (instrument->m_KeySound)
                        for (const Position& slice : instrument->m_Slices)
                            fill(x, axis.PositionToScreenY(slice.value + note.m_Position.value), barWidth, 5.0f,
                                 slice.value == 0.0f ? PanelColor{255, 136, 136, 255} : PanelColor{255, 255, 255, 255});
                }
                // A thin volume stroke rising from the start of the note: volume 0.5 with a bar 36
                // wide is 18 pixels tall.
                fill(x, y, 2.0f, -barWidth * note.m_Volume, {255, 255, 255, 255});
                // The note is reached through a pointer to const, while the cached text object is
                // passed as mutable.
                if (instrument) out.Text(const_cast<Instrument*>(instrument)->m_SideNameText, x, y);
            }
            // The backend holds its shapes until flushed, and the waveform is drawn directly;
            // flushing first keeps the waveform on top of the notes.
            out.Flush();
            if (underCursor.found) DrawWaveform(time, underCursor);
        }

        // The selection, the status text and the instrument list appear only while the game is
        // paused.
        if (game->m_Paused.load()) {
            DrawSelectionRange(time, backend);
            DrawCursorStatus(backend);
            if (mode == 1) {
                DrawParameterStatus(backend);
            } else {
                // Created on first use, so the text object is made on the thread that draws it.
                if (!m_OverlayText) {
                    m_OverlayText = std::make_unique<RenderText>(&game->m_FontVT323, 0.02f, 1);
                }
                const Instrument* instrument = underCursor.found ? underCursor.sample->m_Instrument : nullptr;
                m_OverlayText->SetString("Instrument under cursor: " + (instrument ? instrument->m_Name : std::string()));
                m_OverlayText->Draw(0.0f, 0.06f, 1.0f);
                if (song && !song->m_InstrumentList.empty()) {
                    const int selected = m_SelectedInstrument.load();
                    for (size_t i = 0; i < song->m_InstrumentList.size(); ++i) {
                        Instrument& instrument2 = *song->m_InstrumentList[i];
                        // Rows are 0.02 of the height apart, so row 5 starts at 0.125. The
                        // rectangle is one pixel shorter than that, which leaves a line between
                        // rows.
                        const float yi = 0.025f + 0.02f * static_cast<float>(i);
                        const sf::Color base = game->m_AccentColors[std::clamp(instrument2.m_ColorIndex, 0, 6)];
                        // The same dimming as for notes that are not under the cursor, so a row
                        // matches the colour of its notes.
                        game->SetPackedColor(static_cast<uint8_t>(base.r * 0.3f), static_cast<uint8_t>(base.g * 0.3f),
                                             static_cast<uint8_t>(base.b * 0.3f), 255);
                        const ScreenRect row{0.85f * V + areaLeft, yi * H, 0.25f * V, 0.02f * H - 1.0f};
                        DrawFilledRect(*game, nullptr, row);
                        const bool isSelected = static_cast<int>(i) == selected;
                        if (isSelected) {
                            game->SetPackedColor(255, 255, 255, 255);
                            DrawOutlinedRect(*game, nullptr, row, 1.0f);
                        }
                        instrument2.m_NameText.SetColors(isSelected ? sf::Color(255, 255, 170) : sf::Color(170, 170, 170),
                                                         sf::Color::Transparent);
                        instrument2.m_NameText.Draw(0.85f, yi, 1.0f);
                    }
                } else if (m_FirstRunHint) {
                    m_FirstRunHint->Draw(0.0f, 0.5f, 1.0f);
                }
            }
        }

        {
            // RefreshDifficultyGraph rewrites the vertices in place, so they are handed over and
            // drawn under this lock.
            std::lock_guard<std::mutex> graph(m_DifficultyGraphMutex);
            // There is no graph before the first refresh, and the check for vertices also makes
            // taking the address of element 0 valid.
            if (m_DifficultyGraph && m_DifficultyGraph->getVertexCount() > 0) {
                if (!m_DifficultyGraphModel) m_DifficultyGraphModel = std::make_unique<SFMLModel>();
                static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                m_DifficultyGraphModel->SetVertices(&(*m_DifficultyGraph)[0],
                                                    static_cast<int>(m_DifficultyGraph->getVertexCount()));
                m_DifficultyGraphModel->Draw(-1, kIdentity, GL_TRIANGLE_STRIP, true, 0.0f, 0.0f, 1.0f, false, nullptr);
            }
        }
        const int64_t length = game->m_SongEndSample.Load();
        // Divided as doubles because a float holds whole sample counts exactly only up to
        // 16777216, about 380 seconds at 44100 per second. A length of 0 leaves the marker at the
        // left end.
        const float fraction = length > 0 ? static_cast<float>(static_cast<double>(time) / static_cast<double>(length)) : 0.0f;
        // Uses the same span as the graph, from 0.3 V over a width of 0.7 V, so the marker stands
        // over the column for the current time.
        const float xm = 0.3f * V + areaLeft + 0.7f * V * fraction;
        game->SetPackedColor(255, 255, 0, 255);
        DrawLines(*game, nullptr, xm, 0.9f * H, xm, H, 1.0f, false, nullptr);
    }
    if (mode == 0) {
        DrawLimiterMeter({1.05f, 0.012f, 0.07f, 0.23f}, game->m_MasterLimiter);
        DrawLimiterMeter({1.125f, 0.012f, 0.07f, 0.23f}, game->m_LowLimiter);
        DrawLimiterMeter({1.2f, 0.012f, 0.07f, 0.23f}, game->m_MidLimiter);
        DrawLimiterMeter({1.275f, 0.012f, 0.07f, 0.23f}, game->m_HighLimiter);
    }
    game->SetPackedColor(255, 255, 255, 255);
    if (m_ValuePrompt) m_ValuePrompt->Draw();
}

// Regenerates the song's commands, reports a rating, then rates a window around each of the
// graph's columns. The whole graph is rebuilt on every call, under both locks, so the overlay
// waits until it is done.
void SongEditor::RefreshDifficultyGraph() {
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    if (!game || !song) return;
    GetDebugChannel() << "NOTES DISAPPEARING: refresh difficulty graph\n";
    // Comes first so that the models, the note placement and the ratings below follow from the
    // regenerated commands.
    song->GenerateCommands(true, true);
    RebuildNoteModels();
    if (game->m_Track) game->m_Track->PlaceNoteTransforms(0, *song);
    std::ostringstream rating;
    // A cursor away from the anchor means a selection; the min and max let it be dragged either
    // way. With no selection the whole song is rated.
    if (g_EditorCursor.value != g_EditorAnchor.value) {
        const Position lo = std::min(g_EditorCursor, g_EditorAnchor), hi = std::max(g_EditorCursor, g_EditorAnchor);
        rating << "Selected Region Difficulty: " << song->ComputeRating(0, lo, hi, true);
    } else {
        rating << "Difficulty: " << song->ComputeRating(0);
    }
    GetNarratedChannel() << rating.str() + "\n";

    // The rating writes note weights the overlay reads: the song lock first, as the overlay takes it.
    std::lock_guard<std::recursive_mutex> songLock(g_SongCommandsMutex);
    std::lock_guard<std::mutex> graphLock(m_DifficultyGraphMutex);
    // 200 vertices make 100 columns, each with a bottom and a top vertex, in the order a triangle
    // strip needs.
    if (!m_DifficultyGraph) m_DifficultyGraph = std::make_unique<sf::VertexArray>(sf::TriangleStrip, 200);
    const size_t n = m_DifficultyGraph->getVertexCount() / 2;
    if (n == 0) return;
    const int64_t length = game->m_SongEndSample.Load();
    // Two passes are needed, because no column's height can be set before the peak of all of them
    // is known.
    std::vector<float> local(n);
    // The small floor keeps the division by the peak valid when every rating is 0.
    float peak = 0.01f;
    for (size_t i = 0; i < n; ++i) {
        const auto ci = static_cast<int64_t>(static_cast<double>(length) * static_cast<double>(i) / static_cast<double>(n));
        // Each column rates 132300 samples either way, three seconds at 44100 per second, so
        // neighbouring windows can overlap and the curve is smoothed. The window of column 0
        // begins before the song does.
        local[i] = song->ComputeRating(0, Position(game->SamplesToBeats(ci - 132300)),
                                       Position(game->SamplesToBeats(ci + 132300)), true);
        peak = std::max(peak, local[i]);
    }
    SongData* data = song->m_SongData;
    // The colours compare with the song's own rating at the player's difficulty, or with 0 when
    // there is no song data.
    const float reference = data ? data->GetRating(OverlayDifficulty(game)) : 0.0f;
    const float W = static_cast<float>(game->m_windowWidth.load());
    const float H = static_cast<float>(game->m_windowHeight.load());
    const float V = OverlayLayoutWidth(*game);
    // Must match the left end of the progress marker in DrawInfo, or the marker would point at the
    // wrong column.
    const float x0 = static_cast<float>(static_cast<int>(0.5f * W - 0.5f * V)) + 0.3f * V;
    for (size_t i = 0; i < n; ++i) {
        const float above = local[i] - reference;
        sf::Color color = sf::Color::White;
        // The larger threshold has to be tested first. With a reference of 60, a rating of 78 is
        // red, 66 pink, 62 white and 52 pale green.
        if (above > 15.0f) color = sf::Color(255, 0, 0, 255);
        else if (above > 5.0f) color = sf::Color(255, 136, 136, 255);
        else if (above < -5.0f) color = sf::Color(204, 255, 204, 255);
        // The bottom vertex sits on the window's lower edge and the top one rises up to a tenth of
        // its height: with H at 1000 and a peak of 80, a rating of 20 puts the top at y 975. Since
        // i stops at n - 1, the last column falls one step short of the right end.
        const float x = x0 + 0.7f * V * static_cast<float>(i) / static_cast<float>(n);
        (*m_DifficultyGraph)[2 * i] = sf::Vertex(sf::Vector2f(x, 0.1f * H + 0.9f * H), color);
        (*m_DifficultyGraph)[2 * i + 1] = sf::Vertex(sf::Vector2f(x, 0.1f * H * (1.0f - local[i] / peak) + 0.9f * H), color);
    }
    std::ostringstream text;
    text << "peak difficulty: " << peak;
    GetScreenChannel() << text.str();
    // For whoever reads the log: the next frame shown holds the new graph.
    LogChange("difficulty graph refreshed\n");
}
