#pragma once
// The values one race frame shares between its passes, the state it keeps from
// frame to frame, and the thin drawing interface of the note passes (the game
// draws through GL; tests record what would be drawn).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "campaign/RampValue.h"
#include "core/Transform.h"
#include "platform/MathKit.h"

class Car;
class Game;
class Model;
class ZigZagModel;
struct SongNote;

// One player's matrices and culling planes of this frame (normals point into
// the view; a point p is inside a plane when dot(p - eye, normal) >= 0).
struct PlayerView {
    math::Mat4 projection{1.0f};
    math::Mat4 view{1.0f};
    math::Vec3 eye{0.0f, 0.0f, 0.0f};
    // Near, the two sides, bottom.
    math::Vec3 planes[4] = {};
};

// A damped spring of the camera: velocity and value, clamped to its limits,
// wrapping over a period when it has one.
struct CameraSpring {
    float velocity = 0.0f;
    float value = 0.0f;
    float lower = -1.0f;
    float upper = 1.0f;
    float period = 0.0f;
    int64_t stamp = 0;
};

// What the chase camera keeps of a player from frame to frame.
struct RaceCameraState {
    float speed = 0.0f;         // s
    float distanceOffset = 0.0f;  // k
    float boostGauge = 0.0f;    // g
    float distanceKick = 0.0f;
    float kickFollower = 0.0f;
    float barFade = 0.0f;
    float speedStretch = 0.0f;  // S - 1 of the last frame
    CameraSpring roll;
    CameraSpring shake;
    float pressed[10] = {};     // the target-bar buttons' pressed values
};

// The values of the frame and of the view being drawn.
struct RaceFrame {
    int64_t rawTime = 0;
    int64_t drawTime = 0;
    int64_t previousDrawTime = 0;
    int64_t frameStep = 0;
    int64_t trackTime = 0;
    int64_t previousTrackTime = 0;
    int64_t trackStep = 0;
    double beat = 0.0;
    float beatPulse = 0.0f;
    float cameraPitch = 1.0f;
    float cameraHeight = 0.0f;
    float heightFade = 1.0f;
    float leftWall = -8.0f;
    float rightWall = 8.0f;
    float cylinder = 0.0f;
    // Ahead of the viewing rig: the lane frame's +x edge, its -x edge, its middle.
    math::Vec3 barChains[3][20] = {};
    math::Vec3 trainingWheelPoints[10] = {};
    // The view being drawn.
    int player = 0;
    Transform laneFrame;
    // The viewing rig's steering target at drawTime (Car::SteeringTargetAt),
    // looked up before the camera set-up takes the editor's timeline lock.
    float steeringTarget = 0.0f;
    float fieldOfView = 80.0f;
    float horizonStretch = 1.0f;
    math::Vec3 target{0.0f, 0.0f, 1.0f};
    math::Vec3 up{0.0f, 1.0f, 0.0f};
};

class RenderThreadResources;

// Kept by the render thread across frames.
struct RaceFrameState {
    // The render thread's HUD objects, for the per-player hints.
    RenderThreadResources* hud = nullptr;
    // The last frame's values (its last player's view), for the HUD pass.
    RaceFrame lastFrame;
    int64_t previousDrawTime = 0;
    int64_t previousTrackTime = 0;
    bool firstFrame = true;
    // The last frame's track step in samples: the screen particle passes after
    // the composite use it.
    int64_t lastTrackStep = 0;
    // Frames that reached the last player's "PostDrawRender".
    std::atomic<int64_t> framesDrawn{0};
};

// Everyone who wants to see the race frame's step labels in order (the smoke
// run, tests): set it, and the next `frames` frames append their labels.
struct RaceFrameStepRecord {
    std::mutex mutex;
    std::vector<std::string> labels;
    int frames = 1;
    // Set when a frame begins after the record was handed over, so that a frame
    // already under way when it arrives is not recorded from its middle.
    bool started = false;
};
extern std::atomic<RaceFrameStepRecord*> g_RaceFrameStepRecord;

// Both players' note-pass draw flags back to all on (every race frame).
void InitFlagPairs(Game& game);

// Writes the label into the render watchdog (and the step record).
void RaceStep(const char* label);

// ---- Frame values ----
// The previous draw time, held within a quarter second below raw.
int64_t ClampPreviousDrawTime(int64_t previous, int64_t raw);
// The song time the frame shows: raw minus the display offset.
int64_t DrawTimeFromRaw(int64_t raw, int32_t videoOffsetMs);
// The world's beat value: steady 0.5 with reduced flashing, else a decay per beat.
float WorldBeatValue(double beat, bool lessFlashing);
float TrackEdgeHudOffsetFor(int players, int width, int height);
// Draw and fade distances of the "drawDistance" setting (editors: 2000; the
// automatic mode steers by the frame work of the last five frames).
void UpdateDrawDistance(Game& game, float previousSpeedStretch);
// Where a chain of 20 points crosses a plane (first crossing; the end segments
// are rays); (0,0,0) when none does.
math::Vec3 IntersectChainWithPlane(const math::Vec3 (&chain)[20], const math::Vec3& planePoint,
                                   const math::Vec3& planeNormal);
// A point on the track edge a ahead of the rig, raised h by the edge's scale,
// in 0..1 screen coordinates.
math::Vec2 TrackEdgeAnchor(const Game& game, const math::Vec3 (&chain)[20], float a, float h, const math::Vec3& Q,
                           const math::Vec3& F, const math::Vec3& Rt, float* scaleOut);
// One step of a camera spring over u (0..1 of a 60 Hz tick) at a damping rate.
void StepCameraSpring(CameraSpring& spring, float u, float rate);

// ---- The note passes' drawing interface ----
enum class NoteAsset {
    None,
    BoostLane,
    WideHold,
    TrackLines,
    ZigZagLeft,
    ZigZagRight,
    ZigZagShadow,
    TargetBarBG,
    TargetBarPressed,
    ButtonTop,
    ButtonTopWide,
    ButtonShadow,
    HoldEndMarker,
    TargetBar,
};

// A hold glow to spawn: follows `follow` when set, else stands at `pose`.
struct HoldGlowRequest {
    int type = 0;
    bool followsNote = false;
    Transform pose;
    math::Vec3 scale{5.0f, 5.0f, 5.0f};
    glm::vec4 color{1.0f};
    float alpha = 1.0f;
    int passMask = 1;
};

class NoteDrawBackend {
public:
    virtual ~NoteDrawBackend() = default;
    virtual void Label(const char* label) { RaceStep(label); }
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetCulling(bool on) = 0;
    virtual void SetFrontFaceFlipped(bool flipped) = 0;
    // Strip uniforms: the zig-zag (false) or track-lines (true) program's reveal window.
    virtual void SetStripReveal(bool trackLines, bool doReveal, float revealStart, float revealStop) = 0;
    // A ribbon, strip or line with ZigZagModel::Draw's arguments.
    virtual void DrawStrip(ZigZagModel& model, NoteAsset texture, float hyperEndFrame, float songtimeFrames,
                           float alpha, const glm::vec4* color, float suddenFrames, const glm::vec4* replaceColor) = 0;
    // A model at a pose (identity when null): a list's own model, or a named
    // asset (`model` null); textureIndex picks a target-bar picture.
    virtual void DrawModel(Model* model, NoteAsset asset, int textureIndex, const Transform* pose,
                           const glm::vec4* color, float alpha) = 0;
    virtual int64_t AddHoldGlow(const HoldGlowRequest& request, SongNote& note) = 0;
    virtual void KillParticle(int64_t id) = 0;
};

// The game's own backend: GL calls with the Game's shaders and assets.
NoteDrawBackend& GlNoteBackend();
