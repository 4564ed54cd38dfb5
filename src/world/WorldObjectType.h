#pragma once
#include <limits>
#include <string>
#include <vector>

#include "graphics/Model.h"
#include "world/WorldObjectMaterial.h"

class WorldObjectType;

// One model entry of a set-piece type, in file order.
struct SetPieceModel {
    // Shared with every type that loads the same file; owned by g_SetPieceModels.
    Model* model = nullptr;
    std::string name;
    // The default material of this model for new objects.
    WorldObjectMaterial material;
    bool RepeatBegin = false;
    bool RepeatEnd = false;
    bool AlignToWorld = false;
    glm::vec3 AlignToWorldOffset{0.0f};
    bool WriteToDepthBuffer = true;
};

// A set-piece type: models with drawing and placement settings. Its identity is
// its name together with its source id (empty for the game's own, else the
// folder id of the track whose SetPieces.json brought it).
class WorldObjectType {
public:
    struct Heights {
        float highest = 0.0f;
        float lowest = 0.0f;
    };

    // Fills m_MirroredModels (the models mirrored in x) and m_AllModels once;
    // types that share a model share its mirror image.
    void BuildMirroredModels();

    std::string Name;
    std::string Text;
    std::string m_SourceId;
    // What the editor's set-piece list shows: the text, " [track]" for track pieces.
    std::string m_LabelText;
    bool StretchOverTrack = false;
    bool AttachToTrack = false;
    float DefaultRepeatInterval = 1.0f;
    bool CenteredOnTrack = false;
    // The largest float means that no value was given.
    float minZ = std::numeric_limits<float>::max();
    bool m_AnyRepeatBegin = false;
    bool m_AnyRepeatEnd = false;
    std::vector<SetPieceModel> m_SetPieceModels;
    // Not owned: the models belong to g_SetPieceModels, mirror images to g_MirroredModels.
    std::vector<Model*> m_Models;
    std::vector<Model*> m_MirroredModels;
    std::vector<Model*> m_AllModels;
    std::vector<Heights> m_ModelHeights;
    Model::Box m_Bounds;
    Model::Sphere m_BoundingSphere;
    bool WriteToDepthBuffer = true;
    float Gamma = 1.0f;
    bool IsSkybox = false;
    bool IsSkyboxWaterBlockerTop = false;
    bool IsSkyboxWaterBlockerBottom = false;
    glm::vec4 WaterTopFadeColor{0.0f};
    glm::vec4 WaterBottomFadeColor{0.0f};
    bool UseInAutogen = true;
    bool ShowInList = true;
    bool IsMaterial = false;
    float Scale = 1.0f;
    bool Large = false;
    float m_SizeFactor = 1.0f;
};
