// The mission grid's frame on the render thread: the environment, the links
// and nodes through the mission graph program, the bottom panel, the unlock
// announcements, the button states and the layers over the grid.
#include <GL/glew.h>

#include <SFML/Graphics/CircleShape.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "campaign/MissionScreenTexts.h"
#include "campaign/RampValue.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "graphics/SFMLModelShader.h"
#include "library/DrawOutlinedBox.h"
#include "library/LibraryCanvas.h"
#include "library/PlayableCard.h"
#include "library/SongData.h"
#include "library/SongSelectionAssets.h"
#include "story/DrawItemModel.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"

// Pixels to clip space as the 2-D program does; the clip position goes on for
// the reveal.
const char* const kMissionGraphVertexShader = R"(#version 330 core
layout (location = 0) in vec3 position;
layout (location = 1) in vec4 color;
layout (location = 2) in vec2 texCoord;

uniform vec2 windowSize;
uniform mat4 transform;

out vec2 TexCoord;
out vec4 Color;
out vec4 Position;

void main()
{
    vec4 p = transform * vec4(position, 1.0);
    vec2 halfSize = windowSize * 0.5;
    gl_Position = vec4((p.x - halfSize.x) / halfSize.x, -(p.y - halfSize.y) / halfSize.y, 0.0, 1.0);
    TexCoord = texCoord;
    Color = color;
    Position = gl_Position;
}
)";

// A vignette around a point 0.2 above the centre; inside unlockDistance only.
const char* const kMissionGraphFragmentShader = R"(#version 330 core
in vec2 TexCoord;
in vec4 Color;
in vec4 Position;

uniform sampler2D diffuseTexture;
uniform bool useVertexColor;
uniform vec2 textureSize;
uniform float alpha;
uniform bool doBloom;
uniform float unlockDistance = 999.0;

layout (location = 0) out vec4 FragColor;
layout (location = 1) out vec4 BrightColor;

void main()
{
    vec4 t = texture(diffuseTexture, TexCoord / textureSize);
    if (useVertexColor)
        FragColor = vec4(Color.rgb, t.a * Color.a * alpha);
    else
        FragColor = vec4(t.rgb, t.a * alpha);
    float dist = length(vec2(Position.x, Position.y - 0.2));
    float a = ((1.0 - dist) + 1.0) / 2.0;
    if (dist > unlockDistance)
        a = 0.0;
    FragColor.a *= a;
    float brightness = ((FragColor.r + FragColor.r + FragColor.b + FragColor.g + FragColor.g + FragColor.g) / 6.0) *
                       FragColor.a;
    if (doBloom && brightness > 0.3)
        BrightColor = FragColor;
    else
        BrightColor = vec4(0.0, 0.0, 0.0, FragColor.a);
}
)";

namespace {

// Swings between 0.3 and 0.8, so a pulsing item never vanishes. The period is milliseconds per
// radian: 300 gives a full cycle in about 1885 ms.
float Pulse(int64_t now, float period) { return 0.3f + 0.25f * (std::sin(static_cast<float>(now) / period) + 1.0f); }

// A mission with only the standard difficulty keeps its state at index 1, whatever tier is chosen;
// the others are read at the tier itself, which must be a valid index into m_States.
int DrawStateAt(const MissionNode& m, int tier) { return m.m_StandardDifficultyOnly ? m.m_States[1] : m.m_States[tier]; }

// Looks at every tier, not just the chosen one: a medal won at any difficulty counts.
bool AnyMedal(const MissionNode& m) { return std::any_of(std::begin(m.m_States), std::end(m.m_States), IsMedalState); }

// Clamps first, so an out-of-range alpha cannot wrap in the cast, then rounds to the nearest step:
// 0.5 gives 128, and anything below about 0.002 gives 0.
uint8_t Byte(float unit) { return static_cast<uint8_t>(std::clamp(unit, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A 30-point circle with its top-left corner at (x - r, y - r).
sf::CircleShape Circle(float x, float y, float r, sf::Color fill, sf::Color outline, float thickness) {
    sf::CircleShape circle(r, 30);
    circle.setFillColor(fill);
    circle.setOutlineColor(outline);
    // SFML grows a positive outline outwards, so the visible circle reaches r + thickness from its
    // centre.
    circle.setOutlineThickness(thickness);
    circle.setPosition(x - r, y - r);
    return circle;
}

// Pixels of a layout rectangle.
ScreenRect Pixels(int mode, float x, float y, float w, float h) { return MakeScreenRect(mode, x, y, w, h); }

// The announcement texts' index of a plain key, -1 for none.
int PlainKeyIndex(const std::string& key) {
    // The order is a contract: the returned index picks the title and body in DrawAnnouncement,
    // which also singles out 0, 1, 2 and 4 by number. Indices 10 to 12 there belong to the
    // prefixed keys, so a new plain key cannot simply be appended.
    static const char* const kKeys[10] = {"boost",       "steering", "hyper", "freeplay",     "challenge",
                                          "casual",      "boostcharge", "shop", "passiveItems", "activeItems"};
    for (int i = 0; i < 10; ++i)
        if (key == kKeys[i]) return i;
    return -1;
}

}  // namespace

// Maps grid coordinates to window pixels relative to the scroll position. A mission whose
// coordinates equal the scroll lands on the focus point, half the width across and 0.4 of the
// height down; GetNodeRadius and NodeFade measure their distances from that same point.
std::pair<float, float> MissionScreen::GetNodeScreenPosition(const MissionNode& mission) const {
    const WindowMetrics w = CurrentWindowMetrics();
    const int W = static_cast<int>(w.W), H = static_cast<int>(w.H);
    // Integer division keeps the row step a whole number of pixels: a height of 1080 gives 135,
    // and 900 gives 112. Columns are 1.5 times as wide, so at 1920 x 1080 a mission one column
    // right of the scroll sits at x = 960 + 202.5.
    const float q = static_cast<float>(H / 8);
    const float x = (mission.m_Coordinates[0] - m_ScrollX.load(std::memory_order_relaxed)) * q * 1.5f +
                    static_cast<float>(W / 2);
    const float y = (mission.m_Coordinates[1] - m_ScrollY.load(std::memory_order_relaxed)) * q + 0.4f * w.H;
    return {x, y};
}

// Nodes shrink with their distance from the focus point: 0.065 of the height up to 0.05 heights
// away, then linearly down to 0.05 of the height at 0.3 heights and beyond. With a height of 1000
// and a distance of 175, t is 125 / 250 = 0.5 and the radius 57.5.
float MissionScreen::GetNodeRadius(const MissionNode& mission) const {
    const WindowMetrics w = CurrentWindowMetrics();
    const auto [x, y] = GetNodeScreenPosition(mission);
    const float d = std::hypot(x - 0.5f * w.W, y - 0.4f * w.H);
    const float t = std::clamp((d - 0.05f * w.H) / (0.3f * w.H - 0.05f * w.H), 0.0f, 1.0f);
    return 0.065f * w.H + t * (0.05f * w.H - 0.065f * w.H);
}

// Opacity for what is drawn without the graph program's vignette: 1 at the focus point, falling
// linearly to 0.6 at half a window width. On a 1920-wide window a node 480 pixels away gets 0.8.
float MissionScreen::NodeFade(float x, float y) const {
    const WindowMetrics w = CurrentWindowMetrics();
    // A window without width would make the division below meaningless.
    if (w.W <= 0.0f) return 1.0f;
    return 1.0f - 0.39999998f * std::clamp(std::hypot(x - 0.5f * w.W, y - 0.4f * w.H) / (0.5f * w.W), 0.0f, 1.0f);
}

// Sets how far from the vignette's centre the graph program still shows pixels. Missions that have
// the newly completed one as a direct prerequisite get the growing radius; the rest get 999, which
// lies beyond the whole window. Call it before drawing each mission's shapes, or they take the
// previous mission's radius.
void MissionScreen::SetUnlockDistance(const MissionNode& mission, const MissionNode* revealMission, float reveal) {
    if (!m_GraphShader) return;
    float distance = 999.0f;
    if (revealMission)
        for (const MissionNode* p : mission.m_Prerequisites)
            if (p == revealMission) distance = reveal;
    Canvas().ShaderFloat(*m_GraphShader, m_UnlockDistanceLocation, distance);
}

// Draws one frame from back to front, each step painting over the last. With an empty grid or a
// null selected entry it stops after the background, leaving scroll, button states and completion
// text as the previous frame set them.
void MissionScreen::Draw() {
    Game& game = *Game::Get();
    LibraryCanvas& canvas = Canvas();
    // Held all frame: the grid and its missions stay as they are while drawn.
    std::lock_guard<std::recursive_mutex> missions(GlobalMissionMutex());
    // 1. The Simdeck environment, looked for once per screen; without one the
    // current environment stays.
    if (!m_EnvironmentSet) {
        // Set before the lookup, so a missing environment is neither searched for nor logged again
        // on later frames.
        m_EnvironmentSet = true;
        std::shared_ptr<WorldEditor::Environment> simdeck = WorldEditor::GetSimdeckEnvironment();
        if (!simdeck) {
            Logger::Get() << "MissionScreen: no Simdeck environment, the current one stays\n";
        } else if (game.m_WorldEditor && game.m_WorldEditor->m_Environment.load() != simdeck) {
            // Stored before the apply step, which works on the editor's current environment. The
            // comparison above skips both when Simdeck is already in place.
            game.m_WorldEditor->m_Environment.store(simdeck);
            canvas.Step("apply environment", [&game] { game.m_WorldEditor->ApplyEnvironment(); });
        }
    }
    // 2. The program, compiled on the first frame.
    if (!m_GraphShader) m_GraphShader = std::make_unique<SFMLModelShader>();
    // The step is issued each frame but returns at once when a program exists. The uniform's
    // location belongs to that program, so it has to be looked up again whenever the program is
    // rebuilt.
    canvas.Step("mission graph shader", [this] {
        if (m_GraphShader->m_ShaderProgram != 0) return;
        m_GraphShader->Init("mission graph shader", kMissionGraphVertexShader, kMissionGraphFragmentShader);
        m_UnlockDistanceLocation = glGetUniformLocation(m_GraphShader->m_ShaderProgram, "unlockDistance");
    });
    // 3. The start is read with the queue it follows: the last dismissal sets
    // both under the shop mutex.
    const int64_t now = game.GetClockMilliseconds();
    int64_t revealStart = 0;
    bool pending = false;
    {
        // The block ends before any drawing because m_ShopMutex is a plain std::mutex that
        // DrawNodes and DrawAnnouncement lock again on this thread; holding it on would deadlock.
        // It is taken inside the mission mutex, and code that needs both must keep that order.
        std::lock_guard<std::mutex> shop(game.m_ShopMutex);
        pending = !game.m_PendingUnlocks.empty();
        revealStart = m_RevealStart.load(std::memory_order_relaxed);
    }
    // A radius in clip-space units that grows by 1 every 1500 ms. The window corners farthest from
    // the vignette's centre are the lower ones, sqrt(1 + 1.44) = 1.56 away, so the reveal covers
    // the whole window after about 2.3 s.
    const float reveal = static_cast<float>(now - revealStart) / 1500.0f;
    // 4. Without bloom the composite would only copy the scene: the grid is drawn
    // on the window instead, as the title does, and that whole-window copy is skipped.
    canvas.Step("waveform background", [&game] {
        if (!RelaxedLoad(game.m_Bloom)) game.m_ScreenStuff.DrawSceneOnWindow();
        game.DrawWaveformBackground();
    });
    // 5.
    if (g_MissionGrid.empty()) return;
    // 6. A stale index counts as the first mission until the update repairs it.
    const int tier = std::clamp(CurrentMissionTier(), 0, 3);
    int32_t index = RelaxedLoad(SelectedIndex());
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (index < 0 || static_cast<size_t>(index) >= g_MissionGrid.size()) index = 0;
    const MissionNode* selected = g_MissionGrid[static_cast<size_t>(index)];
    if (!selected) return;
    // 7.
    const int64_t elapsed = now - m_PreviousFrameTime.load(std::memory_order_relaxed);
    // The scroll chases the selected mission's grid coordinates, which brings that node to the
    // focus point. Both axes use the same elapsed time, so the motion follows the clock and not
    // the frame count.
    m_ScrollX.store(RampValue(elapsed, 16, m_ScrollX.load(), selected->m_Coordinates[0], 0.1f, 10.0f),
                    std::memory_order_relaxed);
    m_ScrollY.store(RampValue(elapsed, 16, m_ScrollY.load(), selected->m_Coordinates[1], 0.1f, 10.0f),
                    std::memory_order_relaxed);
    // Written only on frames that get this far; after a stretch with an empty grid the next
    // elapsed time spans the whole gap.
    m_PreviousFrameTime.store(now, std::memory_order_relaxed);
    // 8-9.
    const MissionNode* revealMission = m_NewlyCompletedMission;
    // Links go first so that the nodes are painted over them.
    DrawLinks(tier, revealMission, reveal);
    // The reveal that counts starts once the announcements are gone.
    DrawNodes(tier, index, revealMission, reveal, pending ? -1 : now);
    // 10.
    canvas.Step("depth test off", [] { glDisable(GL_DEPTH_TEST); });
    DrawBottomPanel(*selected, tier, now);
    // 11.
    bool shopPrompt = false;
    // Has to run before the button states: its result blocks the ordinary buttons and shopPrompt
    // can release the upgrades button.
    const bool announcing = DrawAnnouncement(now, shopPrompt);
    // 12. Button states for the main thread's input.
    const bool interactive =
        !m_LoadoutPanel.IsOpen() && !announcing && !m_GameSettingsMenu.IsOpen() && !m_YesNoDialog.IsOpen();
    // An open panel, menu or dialog, or a waiting announcement, switches these off together, so a
    // click cannot reach a button under the layer on top.
    m_BackButton.m_Active = interactive;
    m_StartButton.m_Active = interactive;
    m_GameSettingsButton.m_Active = interactive;
    m_SearchBox.m_Active = interactive;
    // The one exception to the block: once the shop announcement shows its prompt, this button
    // works although the announcement still covers the grid. Otherwise the shop must be available
    // as well.
    m_UpgradesButton.m_Active = shopPrompt || (interactive && game.IsShopAvailable());
    // While highlighted the button fades fully out and back, from 0 to 1, in about 1.9 s; it stays
    // active at zero alpha.
    m_UpgradesButton.m_Alpha =
        game.m_HighlightUpgrades.load() ? 0.5f * (std::sin(static_cast<float>(now) / 300.0f) + 1.0f) : 1.0f;
    // Medals count from any tier but attempts only from the chosen one: a mission tried without a
    // medal at tier 2 qualifies there and not at tier 3, unless it is an entrance.
    const bool story = selected->m_IsEntrance || AnyMedal(*selected) || selected->m_Attempts[tier] != 0;
    m_StartWithStoryButton.m_Active = interactive && story;
    // The hint waits until no announcement is up, as the arrows would otherwise be drawn over its
    // overlay.
    if (game.m_ShowNextMissionHint.load() && !announcing) {
        const float a = 0.5f * (std::sin(static_cast<float>(now) / 200.0f) + 1.0f);
        canvas.RotatedImage(g_RightArrowYellowImage, ScreenRect{0.768f, 0.239f, 0.063f, 0.063f}, a, 4, -90.0f);
        canvas.Image(g_RightArrowYellowImage, ScreenRect{0.961f, 0.369f, 0.063f, 0.063f}, a, 0, 4);
    }
    // 13.
    DrawLastLayers(tier, announcing, now);
}

// Draws a line from each available mission to each of its prerequisites, so a link belongs to the
// later mission and shares its colour and reveal. A mission not yet available shows no links to
// its prerequisites.
void MissionScreen::DrawLinks(int tier, const MissionNode* revealMission, float reveal) {
    LibraryCanvas& canvas = Canvas();
    const MissionList& missions = GetCampaignMissions();
    for (const auto& entry : missions) {
        const MissionNode* m = entry.get();
        if (!m) continue;
        SetUnlockDistance(*m, revealMission, reveal);
        if (!m->IsAvailable(tier)) continue;
        const auto [px, py] = GetNodeScreenPosition(*m);
        const float r = GetNodeRadius(*m);
        const sf::Color colour = m->m_Optional ? sf::Color(255, 187, 136, 187) : sf::Color(255, 255, 255, 255);
        for (const MissionNode* q : m->m_Prerequisites) {
            if (!q) continue;
            const auto [qx, qy] = GetNodeScreenPosition(*q);
            const float rq = GetNodeRadius(*q);
            const float dx = px - qx, dy = py - qy;
            const float length = std::hypot(dx, dy);
            // Two nodes on the same spot have no direction; skipping them avoids a division by
            // zero.
            if (length <= 0.0f) continue;
            const float ux = dx / length, uy = dy / length;
            // Both ends are pulled in by the node radii, so the line runs from rim to rim and does
            // not show through the hollow circles. With p at x = 300 and radius 50, and q at x = 0
            // and radius 60, it spans 250 to 60.
            canvas.ShaderLine(px - ux * r, py - uy * r, qx + ux * rq, qy + uy * rq, colour, m_GraphShader.get());
        }
    }
}

// Draws each mission's ring with its pips, medal and labels. What goes through the graph program
// gets the vignette and the reveal there; medals and labels use NodeFade or the pulse instead.
void MissionScreen::DrawNodes(int tier, int selectedIndex, const MissionNode* revealMission, float reveal,
                              int64_t now) {
    // A negative time: an announcement covers the grid, whose reveal has not begun.
    const bool revealing = now >= 0;
    // Replaced only after revealing has been taken from its sign: the pulse below needs a real
    // time even while an announcement is up.
    if (!revealing) now = Game::Get()->GetClockMilliseconds();
    Game& game = *Game::Get();
    LibraryCanvas& canvas = Canvas();
    const WindowMetrics w = CurrentWindowMetrics();
    const float W = w.W, H = w.H;
    const MissionList& missions = GetCampaignMissions();
    const int hovered = MissionUnderMouse();
    // Only the hover ring uses this, so the shop mutex is taken only when the mouse is over a
    // node. The lock is released before the loop.
    bool queueEmpty = true;
    if (hovered >= 0) {
        std::lock_guard<std::mutex> shop(game.m_ShopMutex);
        queueEmpty = game.m_PendingUnlocks.empty();
    }
    const float pulse = Pulse(now, 300.0f);
    for (size_t i = 0; i < missions.size(); ++i) {
        const MissionNode* m = missions[i].get();
        if (!m) continue;
        // 1.
        const float r = GetNodeRadius(*m);
        const bool available = m->IsAvailable(tier);
        // Selection and importance add up: at a height of 1000 an optional node gets 1 pixel, or 3
        // when selected, and a required one 3 or 5.
        float thickness = (static_cast<int>(i) == selectedIndex ? 0.003f : 0.001f) * H;
        if (!m->m_Optional) thickness += 0.002f * H;
        sf::Color outline(255, 255, 255, 255);
        if (!available)
            outline = sf::Color(255, 255, 255, 136);
        else if (m->m_Optional)
            outline = sf::Color(255, 187, 136, 187);
        // 2.
        const auto [x, y] = GetNodeScreenPosition(*m);
        // Leaves a margin of one whole window on every side, far more than a node and its labels
        // need, so nothing disappears while still partly visible.
        if (x < -W || x > 2.0f * W || y < -H || y > 2.0f * H) continue;
        // 3.
        const sf::CircleShape node = Circle(x, y, r, sf::Color(0, 0, 0, 0), outline, thickness);
        SetUnlockDistance(*m, revealMission, reveal);
        if (revealing && revealMission && !m_RevealLogged.count(m) &&
            std::find(m->m_Prerequisites.begin(), m->m_Prerequisites.end(), revealMission) !=
                m->m_Prerequisites.end()) {
            // Says when the growing circle has reached a newly reachable node's centre.
            const float cx = x / (W / 2.0f) - 1.0f, cy = 1.0f - y / (H / 2.0f);
            if (reveal > std::hypot(cx, cy - 0.2f)) {
                // Remembers the mission, so the line is logged once and not on every later frame
                // of the reveal.
                m_RevealLogged.insert(m);
                Logger::Get() << "MissionScreen: revealed " << m->m_Name << "\n";
            }
        }
        // 4.
        if (available) {
            // One pip for each optional requirement of the chosen tier; null entries and other
            // tiers are left out, and without a match nothing is drawn.
            std::vector<const MissionRequirement*> pips;
            for (const auto& objective : m->m_OptionalRequirements)
                if (objective && objective->m_Tier == tier) pips.push_back(objective.get());
            const float s = 0.15f * r;
            const float n = static_cast<float>(pips.size());
            for (size_t k = 0; k < pips.size(); ++k) {
                // Centres the row under the node with 2.5 pip radii between centres: three pips of
                // radius 10 sit at -25, 0 and +25 from x.
                const float cx = x - (n - 1.0f) * 0.5f * 2.5f * s + static_cast<float>(k) * 2.5f * s;
                const float cy = y + r + 2.0f * s;
                canvas.ShaderShape(
                    Circle(cx, cy, s, sf::Color(0, 0, 0, 255), sf::Color(255, 255, 255, 255), 0.001f * H), 1.0f,
                    m_GraphShader.get());
                // A completed requirement gets a smaller white disc over the black one, leaving a
                // dark rim.
                if (pips[k]->m_Completed)
                    canvas.ShaderShape(Circle(cx, cy, 0.7f * s, sf::Color(255, 255, 255, 255),
                                              sf::Color(255, 255, 255, 255), 0.0f),
                                       1.0f, m_GraphShader.get());
            }
        }
        // 5.
        canvas.ShaderShape(node, 1.0f, m_GraphShader.get());
        // 6.
        if (hovered == static_cast<int>(i) && queueEmpty && available) {
            // Drawn without the graph program, so the ring keeps full brightness far from the
            // centre, where the vignette dims the node itself.
            const float R = r + 0.01f * H;
            canvas.Shape(Circle(x, y, R, sf::Color(0, 0, 0, 0), sf::Color(255, 255, 255, 255), 1.0f), 1.0f);
        }
        // 7. The medal turns once per 10 s (the medal drawer's own clock).
        const int state = DrawStateAt(*m, tier);
        if (IsMedalState(state) && !m->m_RankedRivals) {
            // Three quarters of the node's radius keeps the medal inside the ring, set slightly
            // below its centre. The fade is taken at the medal's own centre.
            const float rm = 0.75f * r, yc = y + 0.005f * H;
            canvas.Medal(state, ScreenRect{x - rm, yc - rm, 2.0f * rm, 2.0f * rm}, NodeFade(x, yc), 0);
        }
        // 8.
        if (m->m_UnlocksItem && !m->m_IsEntrance && !AnyMedal(*m)) {
            // Measured in pixels so the label can be centred on the node. It disappears for good
            // with the first medal at any tier.
            const float pw = static_cast<float>(canvas.PixelWidth(m_UnknownLabel));
            const float ph = static_cast<float>(m_UnknownLabel.GetPixelHeight());
            canvas.Text(m_UnknownLabel, x - pw / 2.0f, y - ph / 2.0f, pulse, 1.0f);
        }
        // 9.
        if (available) {
            // The labels start 0.077 heights below the node's centre, clear of the largest ring:
            // 0.065 for the radius plus at most 0.005 of outline.
            const float fade = NodeFade(x, y);
            if (m->IsTutorial())
                canvas.Text(m_TutorialLabel, x - static_cast<float>(canvas.PixelWidth(m_TutorialLabel)) / 2.0f,
                            y + 0.077f * H, fade, 1.0f);
            if (m->m_DrawOptionalMarker)
                canvas.Text(m_OptionalLabel, x - static_cast<float>(canvas.PixelWidth(m_OptionalLabel)) / 2.0f,
                            y + 0.077f * H, fade, 1.0f);
        }
    }
}

// Draws the panel under the grid: the difficulty list, the credits still to earn and the selected
// mission's details. A campaign with a fixed mission difficulty leaves out the whole list, key
// hints included.
void MissionScreen::DrawBottomPanel(const MissionNode& selected, int tier, int64_t now) {
    Game& game = *Game::Get();
    LibraryCanvas& canvas = Canvas();
    const WindowMetrics w = CurrentWindowMetrics();
    MissionScreenTexts& texts = g_MissionScreenTexts;
    const float pulse = Pulse(now, 300.0f);
    // 1.
    canvas.FilledRect(ScreenRect{0.0f, 0.6944444f * w.H, w.W, w.H}, sf::Color(0, 0, 0, 136));
    // 2.
    const Campaign* campaign = game.m_CurrentCampaign;
    if (!campaign || !campaign->m_FixedMissionDifficulty) {
        const bool standardOnly = selected.m_StandardDifficultyOnly;
        // Dims the header, its underline and the key hints when the mission offers no choice of
        // difficulty.
        const float L = standardOnly ? 0.4f : 1.0f;
        canvas.Text(texts.m_MissionDifficultyHeader, 0.09765625f, 0.70694447f, L, 1.0f);
        switch (game.m_LastInputDevice.load(std::memory_order_relaxed)) {
            case 0: {
                // The image call returns the rectangle it filled, so the outline fits the key as
                // drawn.
                const ScreenRect key = canvas.Image(g_TabKeyImage, ScreenRect{0.1927083f, 0.7006944f, 0.0252f, 0.0252f},
                                                    L * pulse, 2, 4);
                canvas.OutlinedBox(key, L * pulse, 0xFFFFFFFFu);
                break;
            }
            case 1:
                // A glyph that is not loaded is skipped without moving the other one.
                for (int k = 0; k < 2; ++k)
                    if (Bitmap* glyph = game.m_SmallGamepadGlyphs[12 + k])
                        canvas.Image(*glyph, ScreenRect{k == 0 ? 0.295f : 0.323f, 0.697f, 0.026f, 0.026f}, L * pulse,
                                     0, 2);
                break;
            default: break;
        }
        canvas.Line(w.PixelX(0.09765625f), 0.7256944f * w.H, w.PixelX(0.09765625f + 0.12109375f), 0.7256944f * w.H,
                    sf::Color(255, 255, 255, Byte(L)));
        // A standard-only mission highlights the first row whatever the chosen tier is. Tier 0 has
        // no row of its own, so on other missions it leaves all three dimmed.
        const int active = standardOnly ? 1 : tier;
        static constexpr float kRowY[3] = {0.743f, 0.774f, 0.805f};
        // Ratings shown per row when the mission has no song to ask.
        static constexpr int kNoSongRating[3] = {10, 20, 50};
        for (int row = 0; row < 3; ++row) {
            const int rowTier = row + 1;
            RenderText& name = texts.m_TierNames[row];
            // The name texts are shared and reused, so the colour is set on every frame; the
            // outline colour is passed back unchanged.
            name.SetColors(sf::Color(255, 255, 255, rowTier == active ? 255 : 85), name.m_OutlineColor);
            const float alpha = row == 0 ? 1.0f : standardOnly ? 0.5f : 1.0f;
            canvas.Text(name, 0.118f, kRowY[row], alpha, 1.0f);
            // The other rows of a standard-only mission keep their faded name but get no meter,
            // since those difficulties cannot be played.
            if (row > 0 && standardOnly) continue;
            const int difficulty = selected.m_SongDifficulty[rowTier];
            const int rating = selected.m_Song ? static_cast<int>(selected.m_Song->GetRating(difficulty))
                                               : kNoSongRating[row];
            DrawDifficultyMeter(0.0976f, kRowY[row], 0.0215f, alpha, difficulty, rating, nullptr);
        }
    }
    // 3.
    canvas.Text(texts.m_MissionSelectHeader, 0.2986111f, 0.70694447f, 1.0f, 1.0f);
    // 4. Credits still to earn at the tier.
    const int state = selected.m_States[tier];
    // A random track pays at every run, so its factor depends on the tier alone: 3, 6 or 9. With a
    // bounty per medal the factor drops as the state rises, and otherwise it is 1 until the tier
    // has a medal.
    int base = 0;
    if (selected.m_RandomTrack)
        base = tier == 2 ? 6 : tier == 3 ? 9 : 3;
    else if (selected.m_BountyForEachMedal)
        base = 2 - state;
    else
        base = IsMedalState(state) ? 0 : 1;
    // Example: a random track at tier 2 with a bounty of 10 gives 60, and one open requirement of
    // that tier worth 5 makes it 65.
    int credits = base * selected.m_Bounty;
    for (const auto& objective : selected.m_OptionalRequirements)
        if (objective && objective->m_Tier == tier && !objective->m_Completed) credits += objective->m_Bounty;
    if (credits != 0) {
        m_CreditsText.SetString(std::to_string(credits) + " CREDITS AVAILABLE");
        // Turned from pixels into window heights, the unit of the x position, so the text ends at
        // 1.122 however many digits it has. A window without height counts as zero width.
        const float width = w.H > 0.0f ? static_cast<float>(canvas.PixelWidth(m_CreditsText)) / w.H : 0.0f;
        canvas.Text(m_CreditsText, 1.122f - width, 0.707f, 1.0f, 1.0f);
    }
    // 5.
    canvas.Line(w.PixelX(0.2986111f), 0.7263889f * w.H, w.PixelX(0.2986111f + 0.4027778f), 0.7263889f * w.H,
                sf::Color(255, 255, 255, 255));
    // 6.
    DrawSelectedMissionInfo(0.2986111f, 0.70694447f, true);
    // 7.
    if (m_ArtistLinkButton.m_Active)
        canvas.Step("artist link", [this] {
            ScreenRect r = m_ArtistLinkButton.GetRect();
            // The width is read anew before each draw, so the rectangle follows the button's
            // current content.
            r.w = m_ArtistLinkButton.GetWidth();
            m_ArtistLinkButton.SetRect(r);
            m_ArtistLinkButton.Draw();
        });
}

// Lays everything out from the anchor (ax, ay), so the block can be placed anywhere. It takes no
// mission: the contents come from g_MissionScreenTexts, which must already describe the selected
// one. Without full only the title and the meter appear.
void DrawSelectedMissionInfo(float ax, float ay, bool full) {
    LibraryCanvas& canvas = Canvas();
    MissionScreenTexts& texts = g_MissionScreenTexts;
    canvas.Text(texts.m_MissionTitle, ax + 0.041232638f, ay + 0.036111113f, 1.0f, 1.0f);
    DrawDifficultyMeter(ax, ay + 0.036f, 0.052083332f, 1.0f, texts.m_SongDifficulty.load(),
                        texts.m_RatingValue.load(), nullptr);
    if (!full) return;
    const float row = ay + 0.114583336f;
    canvas.Text(texts.m_TrackHeader, ax + 0.041232638f, row, 1.0f, 1.0f);
    canvas.Text(texts.m_TrackName, ax + 0.10546875f, row, 1.0f, 1.0f);
    canvas.Text(texts.m_DifficultyHeader, ax + 0.3190104f, row, 1.0f, 1.0f);
    canvas.Text(texts.m_DifficultyName, ax + 0.38368055f, row, 1.0f, 1.0f);
    // A random track has no known song yet, so the rating and artist rows are left out.
    if (texts.m_RandomTrack.load()) return;
    canvas.Text(texts.m_Rating, ax + 0.3190104f, ay + 0.14444445f, 1.0f, 1.0f);
    // Placed by the measured width of the rating, so the suffix follows it at any number of
    // digits.
    canvas.Text(texts.m_RatingSuffix, ax + 0.3190104f + canvas.WideWidth(texts.m_Rating), ay + 0.17430556f, 1.0f,
                1.0f);
    canvas.Text(texts.m_ArtistHeader, ax + 0.041232638f, ay + 0.14444445f, 1.0f, 1.0f);
    canvas.Text(texts.m_Artist, ax + 0.10546875f, ay + 0.14444445f, 1.0f, 1.0f);
}

// Shows the front entry of the unlock queue and returns whether there was one. It never removes
// the entry; dismissal happens elsewhere. m_ShopMutex is held until it returns, so nothing called
// directly from here may lock it again.
bool MissionScreen::DrawAnnouncement(int64_t now, bool& shopPrompt) {
    Game& game = *Game::Get();
    LibraryCanvas& canvas = Canvas();
    const WindowMetrics w = CurrentWindowMetrics();
    shopPrompt = false;
    std::lock_guard<std::mutex> shop(game.m_ShopMutex);
    if (game.m_PendingUnlocks.empty()) return false;
    const std::string key = game.m_PendingUnlocks.front();
    // 1.
    canvas.FilledRect(Pixels(3, 0.0f, 0.0f, 1.0f, 1.0f), sf::Color(0, 0, 0, 221));
    canvas.FilledRect(Pixels(3, 0.0f, 0.25f, 1.0f, 0.5f), sf::Color(0, 0, 0, 255));
    auto prompt = [&canvas, &game](int action, float x, float y) {
        // The helper's rectangle is captured by value in the step, as it is a local of this
        // lambda.
        const ScreenRect r = Pixels(2, x, y, 0.094f, 0.094f);
        canvas.Step("input prompt", [&game, action, r] { game.DrawInputPrompt(action, r, 1.0f); });
    };
    // 2.
    const int plain = PlainKeyIndex(key);
    if (plain >= 0) {
        canvas.Text(m_AnnouncementTitles[plain], 0.0f, 0.3f, 1.0f, 1.0f);
        // The text is chosen on every frame, so switching between keyboard and gamepad changes the
        // hint while the announcement is up.
        if (plain == 4)
            m_AnnouncementBodies[4].SetString(
                game.m_LastInputDevice.load(std::memory_order_relaxed) == 1
                    ? "Optional mission difficulties have been unlocked.\nChallenge and Ultra modes are for advanced "
                      "players.\nUse the D-Pad to change mission difficulty."
                    : "Optional mission difficulties have been unlocked.\nChallenge and Ultra modes are for advanced "
                      "players.\nUse [TAB] to change mission difficulty.");
        canvas.Text(m_AnnouncementBodies[plain], plain == 0 ? 0.2f : 0.0f, 0.4f, 1.0f, 1.0f);
        if (plain == 0) prompt(9, 0.753f, 0.562f);
        if (plain == 1) {
            prompt(11, 0.659f, 0.53f);
            prompt(12, 0.847f, 0.53f);
        }
        if (plain == 2) prompt(10, 0.753f, 0.587f);
    } else if (key.rfind("track:", 0) == 0) {
        // 3. Keys that name nothing draw only the darkened overlay.
        if (const SongData* song = FindSongByKey(key.substr(6))) {
            m_AnnouncementBodies[10].SetString(song->m_Name + " is now available in arcade mode.");
            canvas.Text(m_AnnouncementTitles[10], 0.0f, 0.3f, 1.0f, 1.0f);
            canvas.Text(m_AnnouncementBodies[10], 0.0f, 0.4f, 1.0f, 1.0f);
        }
    } else if (key.rfind("item:", 0) == 0) {
        // Without a campaign the item stays null and only the overlay is drawn, as for an unknown
        // name.
        Campaign* campaign = game.m_CurrentCampaign;
        if (LoadoutItem* item = campaign ? campaign->FindItemByName(key.substr(5)) : nullptr) {
            // The card is set up only when the item changes, not on each frame.
            if (m_ItemCard.GetItem() != item) m_ItemCard.SetItem(item);
            canvas.Text(m_AnnouncementTitles[11], 0.0f, 0.3f, 1.0f, 1.0f);
            canvas.Text(item->m_NeedsPurchase ? m_AnnouncementBodies[11] : m_EquipItemBody, 0.0f, 0.57f, 1.0f, 1.0f);
            canvas.FilledRect(Pixels(2, 0.484f, 0.397f, 0.633f, 0.125f), sf::Color(85, 85, 85, 255));
            canvas.Step("item card", [this] { m_ItemCard.Draw(0.484f, 0.409f, false, 1.0f, false, false); });
        }
    } else if (key.rfind("rigskin:", 0) == 0) {
        const std::string name = key.substr(8);
        // The table maps a rig to its short name, so finding a rig by name means walking it; the
        // first match ends the search.
        for (const auto& [rig, shortName] : g_RigShortNames) {
            if (shortName != name) continue;
            // This rig number is treated as no rig: the search stops with nothing but the overlay.
            if (rig == 65535) break;
            canvas.Text(m_AnnouncementTitles[12], 0.0f, 0.3f, 1.0f, 1.0f);
            if (const auto display = g_RigDisplayNames.find(rig); display != g_RigDisplayNames.end())
                m_AnnouncementBodies[12].SetString(display->second);
            canvas.Text(m_AnnouncementBodies[12], 0.0f, 0.381f, 1.0f, 1.0f);
            if (const RigAppearance* model = game.GetRigModel(rig)) {
                // Only rigs 0 to 6 have a customization entry; the range check keeps any other
                // number from indexing past them, and the model is then drawn with null colours.
                const RigCustomization* colours = rig >= 0 && rig < 7 ? &game.m_RigCustomization[0][rig] : nullptr;
                canvas.Step("rig preview", [model, colours] {
                    // Draw has switched the depth test off for the flat layers. The model needs it
                    // for its own surfaces, and it must go off again or the text that follows
                    // could be hidden.
                    glEnable(GL_DEPTH_TEST);
                    DrawItemModel(ScreenRect{0.556f, 0.432f, 0.488f, 0.244f}, model, colours);
                    glDisable(GL_DEPTH_TEST);
                });
            }
            break;
        }
    } else if (key == "class2" || key == "class3" || key == "class4") {
        static const char* const kTitles[3] = {"CLASS II RIG UNLOCKED", "CLASS III RIG UNLOCKED",
                                               "CLASS IV RIG UNLOCKED"};
        static const char* const kBodies[3] = {
            "Ruzezi's rig has been upgraded.\nHard difficulty is available in arcade mode.",
            "Ruzezi's rig has been upgraded.\nExtreme difficulty is available in arcade mode.",
            "Ruzezi's rig has been upgraded."};
        // The digit picks the entry: "class2" gives 0 and "class4" gives 2. The comparison above
        // admits just these three keys, so the index stays in range.
        const int k = key[5] - '2';
        m_ClassTitle.SetString(kTitles[k]);
        m_ClassBody.SetString(kBodies[k]);
        canvas.Text(m_ClassTitle, 0.0f, 0.3f, 1.0f, 1.0f);
        canvas.Text(m_ClassBody, 0.0f, 0.4f, 1.0f, 1.0f);
    }
    // 4.
    if (now - m_AnnouncementTime.load(std::memory_order_relaxed) > kAnnouncementMinimumMs) {
        if (key == "shop") {
            canvas.Text(m_ShopContinueText, 0.0f, 0.7f, 1.0f, 1.0f);
            // Reported only after the minimum display time, so the upgrades button cannot be used
            // the moment the announcement appears.
            shopPrompt = true;
        } else {
            canvas.Text(m_ContinueText, 0.0f, 0.7f, 1.0f, 1.0f);
        }
    }
    (void)w;
    // True for an unknown key as well: its overlay is on screen, so the grid's buttons must stay
    // blocked.
    return true;
}

// Clears the depth buffer and reports an error only if this clear caused it.
void ClearDepthUnderLoadout(std::atomic<int>& reports) {
    // glGetError hands back one recorded error per call, so earlier ones are drained first;
    // otherwise they would be blamed on the clear.
    while (glGetError() != GL_NO_ERROR) {
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        ReportGlError(reports, error, "MissionScreen", 6874, "glClear(GL_DEPTH_BUFFER_BIT);");
}

// Draws what lies over the grid, in an order that matters: loadout panel, completion text, buttons
// and search box, then the fade covers, and the dialogs on top.
void MissionScreen::DrawLastLayers(int tier, bool announcing, int64_t now) {
    Game& game = *Game::Get();
    LibraryCanvas& canvas = Canvas();
    const WindowMetrics w = CurrentWindowMetrics();
    const ScreenRect window{0.0f, 0.0f, w.W, w.H};
    // 1.
    if (m_LoadoutPanel.IsOpen()) {
        canvas.FilledRect(window, sf::Color(0, 0, 0, 170));
        // The scene's depth values are still in the buffer and could hide parts of the panel that
        // use the depth test, so they go before the panel is drawn.
        canvas.Step("depth clear", [this] { ClearDepthUnderLoadout(m_DepthClearReports); });
        canvas.Step("loadout panel", [this] { m_LoadoutPanel.Draw(); });
    }
    // 2. A tier without objectives (casual's total stays 0) is 0 % complete.
    const Campaign* campaign = game.m_CurrentCampaign;
    const int total = campaign ? campaign->m_ObjectiveCounts[tier] : 0;
    const int achieved = campaign ? campaign->m_CompletedObjectiveCounts[tier] : 0;
    // The zero check avoids 0 / 0 and covers a missing campaign too. With 7 of 20 objectives done
    // the result is 35.
    const float percent =
        total != 0 ? static_cast<float>(achieved) / static_cast<float>(total) * 100.0f : 0.0f;
    m_CompletionPercent[tier].store(percent, std::memory_order_relaxed);
    m_CompletionText.SetString(FormatPercent(percent) + "% COMPLETE");
    // The window's right edge in layout units counted from Left. With W = 1920, Left = 240 and U =
    // 1440 it is 1680 / 1440 = 1.167, and the left edge below is -0.167. The text is then set back
    // by its own width and a margin of 0.02.
    const float right = w.U > 0.0f ? (w.W - w.Left()) / w.U : 1.0f;
    canvas.Text(m_CompletionText, right - 0.02f - canvas.WideWidth(m_CompletionText), 0.072f, 1.0f, 1.0f);
    // 3.
    const float left = w.U > 0.0f ? -w.Left() / w.U : 0.0f;
    auto creditsAndLogo = [&] {
        canvas.Step("credits counter", [&game] { game.DrawCreditsCounter(1.0f); });
        canvas.Step("title logo", [&game, left] { game.DrawTitleLogo(left + 0.02f, 0.03f, 1.0f, false); });
    };
    // Read once, so the counter and logo are drawn exactly once per frame even if the flag changes
    // meanwhile. Above means over the fade-in cover; the fade-out still covers them.
    const bool above = m_CreditsAboveFades.load(std::memory_order_relaxed);
    if (!above) creditsAndLogo();
    // 4.
    const float fadeIn =
        TweenLinear(1.0f, 0.0f, static_cast<uint32_t>(m_FadeInStart.load(std::memory_order_relaxed)), 1.0f, 1.0f);
    // A negative start means no fade-out is running. It has to be tested while signed, because the
    // cast would turn it into a very late time.
    const int32_t fadeOutStart = m_FadeOutStart.load(std::memory_order_relaxed);
    const float fadeOut = fadeOutStart >= 0 ? TweenLinear(0.0f, 1.0f, static_cast<uint32_t>(fadeOutStart), 1.0f, 1.0f)
                                            : 0.0f;
    // 5.
    canvas.Step("buttons", [this] {
        m_CornerLayout.Draw();
        for (InvisibleUIButton& row : m_DifficultyButtons) row.Draw();
    });
    // 6.
    if (!m_LoadoutPanel.IsOpen() && !announcing) {
        ScreenRect r = m_SearchBox.GetRect();
        // Keeps the box near the window's left edge on wide screens by moving it half of the width
        // beyond 1.6 heights. At 1.6 it sits at 0.02; at 16:9 it moves by 0.089 to -0.069.
        r.x = 0.02f - (w.H > 0.0f ? (w.W / w.H - 1.6f) / 2.0f : 0.0f);
        m_SearchBox.SetRect(r, 2);
        canvas.Step("search box", [this] { m_SearchBox.Draw(); });
    }
    // 7. Once faded in, a clear cover is left out (a whole-window pass).
    if (Byte(fadeIn) != 0) canvas.FilledRect(window, sf::Color(0, 0, 0, Byte(fadeIn)));
    // 8.
    if (above) creditsAndLogo();
    // 9.
    if (fadeOutStart >= 0) canvas.FilledRect(window, sf::Color(0, 0, 0, Byte(fadeOut)));
    // 10.
    canvas.Step("dialogs", [this, &game] {
        // Drawn after both covers, so a dialog stays readable during a fade. The campaign's
        // overlay comes last and lies over the dialogs.
        m_YesNoDialog.Draw();
        m_WebPageDialog.Draw();
        m_GameSettingsMenu.Draw();
        if (Campaign* current = game.m_CurrentCampaign) current->DrawMissionScreenOverlay();
    });
    (void)now;
}
