/*
 * Places, draws and times the box in which a speaker's line is typed. LayoutDialogBox is plain
 * arithmetic on its arguments; Draw feeds it the widget's rectangle, the measured text and a copy
 * of the current line. Draw then paints from back to front, lets the teletype reveal more text
 * and, once the line is complete, closes it with a single blip. The line is shared between
 * threads, so Draw works from a copy and takes m_LineMutex again before changing it. SetUp has to
 * give the texts their font first.
 */
#include "story/DialogDisplay.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/LoopWatchdog.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "story/StorySounds.h"

DialogBoxLayout LayoutDialogBox(const ScreenRect& box, float textHeight, bool hasPortrait, bool isPlayer,
                                int32_t sinceLineStartMs, float nameWidth, float nameHeight) {
    DialogBoxLayout out;
    const float x = box.x, y = box.y, w = box.w, h = box.h;
    const float centreY = y + h / 2.0f;
    out.hasPortrait = hasPortrait;
    if (!hasPortrait) {
        out.textX = x + 0.15f;
        out.wrapWidth = w - 0.3f;
    } else if (isPlayer) {
        // The player's portrait stands on the left: a 0.03 margin, the 0.2 picture and a 0.03 gap
        // put the text at 0.26, and another 0.03 on the right makes the 0.29 taken off the width.
        // A box 1.25 wide wraps at 0.96. Other speakers get the mirror image.
        out.textX = x + 0.26f;
        out.wrapWidth = w - 0.29f;
        out.portrait = {x + 0.03f, y + (h - 0.2f) / 2.0f, 0.2f, 0.2f};
    } else {
        out.textX = x + 0.03f;
        out.wrapWidth = w - 0.29f;
        out.portrait = {x + w - 0.23f, y + (h - 0.2f) / 2.0f, 0.2f, 0.2f};
    }
    out.textY = centreY - textHeight / 2.0f;
    // A damped swell over the first third of a second.
    const float t = std::clamp(static_cast<float>(sinceLineStartMs) / 333.333f, 0.0f, 1.0f);
    const float k = 1.0f - t;
    // For h = 0.26 this starts at 0.026 * sin(10), about -0.014, so the panel appears slightly
    // small, overshoots, and settles at exactly 0 when t reaches 1.
    const float grow = h * 0.1f * k * std::sin(10.0f * k);
    out.panel = {x - grow, y - grow, w + 2.0f * grow, h + 2.0f * grow};
    const ScreenRect& p = out.panel;
    // The name plate hangs on the swelling panel and moves with it, while the text and portrait
    // were placed from the still box.
    out.nameX = isPlayer ? p.x + 0.032f : p.x + p.w - 0.032f - nameWidth;
    out.nameY = p.y - 0.038f;
    out.nameBackground = {out.nameX - 0.0075f, out.nameY - 0.0075f, nameWidth + 0.015f, nameHeight + 0.015f};
    return out;
}

DialogDisplay::DialogDisplay() = default;

DialogDisplay::~DialogDisplay() {
    const LineState line = CopyLine();
    StopStorySound(line.talkSounds[0]);
    StopStorySound(line.talkSounds[1]);
}

void DialogDisplay::SetUp() {
    Game* game = Game::Get();
    FontInfo* font = game ? &game->m_FontRajdhaniBold2 : nullptr;
    m_Name.SetFont(font, 0.025f, 2);
    m_Text.m_OriginX = 0.175f;
    m_Text.m_OriginY = 0.05f;
    m_Text.m_WrapWidth = 1.25f;
    m_Text.m_BoxHeight = 0.26f;
    m_Text.m_Size = 0.032f;
    m_Text.m_LineHeight = 0.058f;
    m_Text.m_ScreenMode = 2;
    m_Text.m_Font = font;
    m_Text.AddSound("ComputerText1");
    m_Text.AddSound("ComputerText2");
    SetRect(ScreenRect{0.175f, 0.05f, 1.25f, 0.26f}, kKeepScaleMode);
}

void DialogDisplay::Draw() {
    Game* game = Game::Get();
    if (!game || m_Text.IsIdle()) return;
    g_RenderThreadWatchdog.SetState("DialogScreen 81 DialogDisplay::Draw()");
    const LineState line = CopyLine();
    const ScreenRect box = GetRect();
    const int32_t now = game->GetClockMilliseconds();
    const DialogBoxLayout layout =
        LayoutDialogBox(box, m_Text.TextHeight(), line.portrait != nullptr, line.isPlayer, now - line.lineStart,
                        m_Name.GetNormalizedWidth(), m_Name.GetNormalizedHeight());
    m_Text.m_OriginX = layout.textX;
    m_Text.m_OriginY = layout.textY;
    m_Text.m_WrapWidth = layout.wrapWidth;
    m_Text.m_BoxHeight = 1.0f;
    const int mode = m_ScaleMode;
    // Without GL (a test's game) only the text's reveal runs.
    if (glUseProgram != nullptr) {
        g_RenderThreadWatchdog.SetState("DialogScreen 96 DialogDisplay::Draw()");
        game->SetPackedColor(0, 0, 0, 221);
        DrawFilledScreenRect(*game, layout.panel, mode);
        if (line.portrait) line.portrait->Draw(layout.portrait, 1.0f, 0, mode);
        game->SetPackedColor(255, 255, 255, 255);
        const ScreenRect edge = MakeScreenRectFromRect(mode, layout.panel);
        DrawLineOnWindow(*game, edge.x, edge.y, edge.x + edge.w, edge.y, 1.0f, false, nullptr);
        g_RenderThreadWatchdog.SetState("DialogScreen 103 DialogDisplay::Draw()");
        if (game->m_SpeakerNameBgBitmap) game->m_SpeakerNameBgBitmap->Draw(layout.nameBackground, 1.0f, 0, mode);
        m_Name.Draw(layout.nameX, layout.nameY, 1.0f);
    }
    g_RenderThreadWatchdog.SetState("DialogScreen 109 DialogDisplay::Draw()");
    m_Text.Update();
    if (m_Text.IsFinished()) m_Done.store(true, std::memory_order_relaxed);
    if (!m_Done.load(std::memory_order_relaxed) || line.closingBlipPlayed) return;
    int32_t stop[2] = {-1, -1};
    {
        // Checked again under the lock, because the copy may be out of date by now. Swapping the
        // sound ids for -1 hands them to this call alone; the sounds are stopped after the lock is
        // released.
        std::lock_guard<std::mutex> lock(m_LineMutex);
        // A new line started since the copy has its own sounds.
        if (m_Line.closingBlipPlayed || m_Line.lineStart != line.lineStart) return;
        m_Line.closingBlipPlayed = true;
        stop[0] = std::exchange(m_Line.talkSounds[0], -1);
        stop[1] = std::exchange(m_Line.talkSounds[1], -1);
    }
    PlayTalkBlip(line.soundBus);
    StopStorySound(stop[0]);
    StopStorySound(stop[1]);
}
