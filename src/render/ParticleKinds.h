#pragma once
// The particle kinds of particles.json: what each kind draws, how many
// instances, their colours and the keyframed states that animate them. Filled
// once by the start-up loading thread, read without a lock afterwards.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MathKit.h"

class ParticleModel;

// One keyframe of a model entry. Only the first state's velocity, position
// range, acceleration and rotation speed are used (at spawn).
struct ParticleState {
    float m_Time = 0.0f;
    float m_SegmentLength = 0.0f;  // next state's time minus this one; 0 for the last
    float m_Alpha = 1.0f;
    float m_AlphaAdd = 0.0f;
    float m_UniformScale = 1.0f;
    math::Vec3 m_VelocityLow{0.0f}, m_VelocityHigh{0.0f};
    bool m_HasPositionRange = false;
    math::Vec3 m_PositionLow{0.0f}, m_PositionHigh{0.0f};
    float m_Acceleration = 0.0f;
    bool m_HasRotationSpeed = false;
    math::Vec3 m_RotationSpeed{0.0f};
    math::Vec2 m_UvOffset{0.0f};
    math::Vec2 m_UvScale{1.0f};
    math::Vec4 m_UvRandomOffset{0.0f};
    bool m_HasUvRandomOffset = false;
};

// One model entry of a kind.
struct ParticleModelInfo {
    ParticleModelInfo();
    ~ParticleModelInfo();
    std::vector<ParticleState> m_States;
    std::unique_ptr<ParticleModel> m_Model;
    int32_t m_Count = 1;
    bool m_FaceForward = false;
    math::Vec4 m_DefaultDiffuseColor{1.0f, 1.0f, 1.0f, 0.0f};
    math::Vec4 m_DefaultEmissiveColor{1.0f, 1.0f, 1.0f, 0.0f};
};

// One particle kind.
struct ParticleInfo {
    std::vector<std::unique_ptr<ParticleModelInfo>> m_Models;
    std::string m_Name;
    float m_Duration = 1.0f;  // seconds, or beats when following beats
    bool m_FollowBeats = false;
    bool m_DepthMask = true;
    bool m_DepthTest = true;
    bool m_InWorld = true;
    bool m_ReduceFlashing = false;
};

// The table: kinds in file order; by name the later of two equal names.
extern std::vector<std::unique_ptr<ParticleInfo>> g_ParticleInfos;
extern std::map<std::string, ParticleInfo*> g_ParticleInfoByName;

// The loading thread's "dig up particles" step: reads Songs\particles.json
// below the data folder into the table (replacing what was loaded before).
// A missing or broken file logs a line and leaves the table empty.
void LoadParticlesJson();
// The same from the file's text (the loader and the tests).
void LoadParticlesJsonText(const std::string& text);
// Empties the table.
void ClearParticleInfos();
// The kind of that name, or null.
const ParticleInfo* FindParticleInfo(const std::string& name);
