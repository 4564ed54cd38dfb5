// Drawing world objects, in the water's reflection and directly, and culling
// them against the player's view.
#include <algorithm>
#include <mutex>
#include <optional>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/GlCheck.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

std::atomic<int> g_WorldObjectsConsidered{0};
std::atomic<int> g_WorldObjectsDrawn{0};
std::atomic<float> g_WorldObjectsDrawnRatio{1.0f};

namespace {

int WaterSide(float v) { return v > 0.0f ? 1 : v < 0.0f ? -1 : 0; }

// The material's model stands in for the drawn model's textures for one draw.
class TextureSwap {
public:
    // Remembers the model's texture parent so the destructor can put it back. Models are shared
    // between objects, so without that one object's material would show on the next one drawn. A
    // null material, or one without a model, changes nothing.
    TextureSwap(Model* model, const WorldObjectMaterial* material) : m_Model(model), m_Saved(model->m_TextureParent) {
        if (material && material->m_MaterialModel) model->m_TextureParent = material->m_MaterialModel;
    }
    ~TextureSwap() { m_Model->m_TextureParent = m_Saved; }
    TextureSwap(const TextureSwap&) = delete;
    TextureSwap& operator=(const TextureSwap&) = delete;

private:
    Model* m_Model;
    Model* m_Saved;
};

}  // namespace

// Multiplies `alpha` rather than setting it, so the caller's dimming is kept; on false the value
// may already be scaled and is not to be used. Without a view it returns before the counters and
// the fade.
bool IsSphereVisible(Model::Sphere sphere, const PlayerView* view, float drawDistanceSq, float fadeDistanceSq,
                     float& alpha, bool reflection) {
    if (!view) return true;
    g_WorldObjectsConsidered.fetch_add(1, std::memory_order_relaxed);
    Game* game = Game::Get();
    const WorldEditor* world = game ? game->m_WorldEditor.get() : nullptr;
    const float level = world ? world->m_CurrentWaterLevel.Load() : 0.0f;
    // Mirrors the centre in the water: at level 5 a centre at height 8 moves to 2.
    if (reflection) sphere.centre.y = 2.0f * level - sphere.centre.y;
    const math::Vec3 d = sphere.centre - view->eye;
    const float distanceSq = glm::dot(d, d);
    if (distanceSq > drawDistanceSq) return false;
    for (int i = 1; i < 4; ++i)
        if (glm::dot(d, view->planes[i]) < -sphere.radius) return false;
    if (world && world->m_ShowWater) {
        // A sphere touching the surface passes. With the level at 0 and the eye at 10, a sphere at
        // -50 with radius 20 is hidden from direct view, one with radius 60 is not. For a
        // reflection the test turns round: a mirrored sphere clear of the surface must lie across
        // the water from the eye to be seen.
        const bool oneSide = std::fabs(sphere.centre.y - level) > sphere.radius;
        const bool sameSide = WaterSide(sphere.centre.y - level) == WaterSide(view->eye.y - level);
        if (reflection) {
            // Bigger objects reflect more faintly: the factor is 0.3 up to radius 300, 0.2 at 1150
            // and 0.1 from 2000.
            alpha *= 0.3f - 0.2f * std::clamp((sphere.radius - 300.0f) / 1700.0f, 0.0f, 1.0f);
            if (oneSide && sameSide) return false;
        } else if (oneSide && !sameSide) {
            return false;
        }
    }
    if (fadeDistanceSq > 0.0f) {
        // With a squared fade distance of 10000 the fade runs from 5000 to 10000, so a squared
        // distance of 7500 gives 0.5. The guard above also avoids dividing by zero.
        const float half = fadeDistanceSq * 0.5f;
        alpha *= 1.0f - std::clamp((distanceSq - half) / (fadeDistanceSq - half), 0.0f, 1.0f);
    }
    g_WorldObjectsDrawn.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void SortWorldObjectsForDrawing(std::vector<std::shared_ptr<WorldObject>>& objects) {
    for (auto& object : objects) {
        if (!object) continue;
        const bool depth = object->m_Type && object->m_Type->WriteToDepthBuffer;
        object->m_DrawPriority = !depth ? 100 : object->onTrack ? 10 : 0;
    }
    // Objects that write no depth go last because an opaque object drawn after them could paint
    // over them. Null pointers count as 0 and are not dereferenced. std::sort is not stable, so
    // objects of equal priority have no fixed order.
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) {
        return (a ? a->m_DrawPriority : 0) < (b ? b->m_DrawPriority : 0);
    });
}

bool IsBoxFarFromCamera(const Model::Box& box) {
    Game* game = Game::Get();
    if (!game) return false;
    const math::Vec3 centre = (box.minimum + box.maximum) * 0.5f;
    // Far means more than a third of the box's diagonal from its centre: with a diagonal of 30,
    // beyond 10.
    return 3.0f * glm::length(centre - game->m_PlayerViews[0].eye) > glm::length(box.maximum - box.minimum);
}

void WorldObject::Draw(float beats, const PlayerView* view, bool reflection) {
    Game* game = Game::Get();
    if (!game || !m_Type) return;
    WorldEditor* world = game->m_WorldEditor.get();
    const WorldObjectType& type = *m_Type;
    const bool skyPiece = type.IsSkybox || type.IsSkyboxWaterBlockerTop || type.IsSkyboxWaterBlockerBottom;
    if (RelaxedLoad(game->m_FlatTrackEnabled) && !onTrack && !skyPiece && !m_Autopopulated) return;

    std::optional<glm::vec4> fallback;
    float brightness = 1.0f;
    const bool haveSky = world && world->m_SkyboxObject;
    // The blockers have colours of their own only while a skybox object exists; without one they
    // take the world colour like other sky pieces.
    if (world && haveSky && (type.IsSkyboxWaterBlockerTop || type.IsSkyboxWaterBlockerBottom)) {
        fallback = type.IsSkyboxWaterBlockerTop ? world->m_TopBlockerColor : world->m_BottomBlockerColor;
        brightness = world->m_CurrentBrightness;
    } else if (world && skyPiece) {
        fallback = world->m_CurrentWorldColor;
        brightness = world->m_CurrentBrightness;
    }
    const float gamma =
        type.Gamma * m_BrightnessFactor * (RelaxedLoad(game->m_HighContrast) ? 0.4f : 1.0f) * brightness;
    const float saturation = world ? world->m_CurrentSaturation : 1.0f;
    const float contrast = world ? world->m_CurrentContrast : 1.0f;
    float baseAlpha = game->InSongEditorEditMode() ? 0.5f : 1.0f;
    if (world && game->Editing() == 3 && !skyPiece && !m_Autopopulated && IsBoxFarFromCamera(GetWorldBox())) {
        // The world editor dims what is neither selected nor under the mouse.
        const std::shared_ptr<WorldObject> selected = world->GetSelectedObject();
        const std::shared_ptr<WorldObject> hovered = world->m_HoveredObject.lock();
        if ((selected || hovered) && selected.get() != this && hovered.get() != this) baseAlpha = 0.5f;
    }
    const float level = world ? world->m_CurrentWaterLevel.Load() : 0.0f;
    const int generation = world ? world->m_PlacementGeneration.load() : 0;
    const Position colourAt(RelaxedLoad(game->m_LessFlashing) ? 0.0f : beats);
    auto colourOf = [&](int index) {
        glm::vec4 k(0.0f);
        if (index >= 0 && index < static_cast<int>(m_Materials.size()))
            k = m_Materials[static_cast<size_t>(index)]->m_ColorTimeline.m_Timeline.ValueAt(colourAt);
        // Alpha 0 marks a slot without a colour of its own; only sky pieces have a fallback.
        if (k.a == 0.0f && fallback) k = *fallback;
        return k;
    };
    auto material = [&](int index) -> const WorldObjectMaterial* {
        if (index < 0 || index >= static_cast<int>(m_Materials.size())) return nullptr;
        return m_Materials[static_cast<size_t>(index)].get();
    };
    ViewTransform& transform = game->m_ViewTransform;

    GL_CHECK(glEnable(GL_DEPTH_TEST));
    // A reflection passes only where it is deeper than what the buffer holds, and its draws write
    // no depth, so the stored depth stays unchanged for the next one.
    GL_CHECK(glDepthFunc(reflection ? GL_GREATER : GL_LESS));
    if (onTrack) {
        for (StretchedPlacement& record : m_StretchedPlacements) {
            const WorldObjectMaterial* mat = material(record.materialIndex);
            // A copy bent for another placement generation is skipped until it is laid again.
            if (!record.model || (mat && !mat->Enabled) || record.generation != generation) continue;
            float alpha = baseAlpha;
            if (!IsSphereVisible(record.sphere, view, game->m_DrawDistanceSq, game->m_FadeDistanceSq, alpha,
                                 reflection))
                continue;
            // A flashing material replaces alpha outright, so fade and dimming do not affect it.
            const float drawn = mat && mat->BeatFlash && world ? world->m_BeatFlash.load() : alpha;
            const bool mirror = record.horizontalMirror || record.verticalMirror;
            // Mirroring reverses the winding and so does the reflection, so the two cancel: a
            // mirrored copy in the water is counter-clockwise again.
            GL_CHECK(glFrontFace(mirror != reflection ? GL_CW : GL_CCW));
            // These vertices are already in world space, so the matrix only mirrors them in the
            // water: y becomes 2 * level - y.
            if (reflection)
                transform.SetModelMatrix(math::Vec3(0.0f, 2.0f * level, 0.0f), math::IdentityQuat(),
                                         math::Vec3(1.0f, -1.0f, 1.0f));
            else
                transform.ResetModelMatrix();
            GL_CHECK(glDepthMask(record.writeToDepth && !reflection ? GL_TRUE : GL_FALSE));
            const glm::vec4 k = colourOf(record.materialIndex);
            TextureSwap swap(record.model.get(), mat);
            record.model->Draw(0, &k[0], 0, 0, drawn, 0, gamma, saturation, contrast);
            GL_CHECK(glFrontFace(GL_CCW));
        }
        // Copies are posed again at each draw only when an offset or the object's own transform
        // applies; otherwise they keep the pose they already have.
        const bool repose = m_HasOnTrackOffset || useTransformWhileOnTrack;
        Song* song = t_CurrentSong;
        const float slide = repose ? m_OnTrackOffsetTimeline.m_Timeline.ValueAt(Position(beats)) : 0.0f;
        for (TrackPlacement& placement : m_Placements) {
            const WorldObjectMaterial* mat = material(placement.materialIndex);
            if (!placement.model || (mat && !mat->Enabled)) continue;
            // The offset shifts where on the track the copy sits, while its timelines are still
            // read at the current beat: offset 0.5 and track position 8 pose it at 8.5.
            if (repose && song) PlaceTrackCopy(placement, slide + placement.trackPosition, song, beats);
            float alpha = baseAlpha;
            if (!IsSphereVisible(placement.sphere, view, game->m_DrawDistanceSq, game->m_FadeDistanceSq, alpha,
                                 reflection))
                continue;
            GL_CHECK(glFrontFace(placement.mirroredModel != reflection ? GL_CW : GL_CCW));
            math::Vec3 scale = math::Vec3(type.Scale) * placement.scale;
            math::Vec3 position = placement.position;
            if (reflection) {
                position.y = 2.0f * level - position.y;
                scale.y = -scale.y;
            }
            transform.SetModelMatrix(position, placement.rotation, scale);
            GL_CHECK(glDepthMask(placement.writeToDepth && !reflection ? GL_TRUE : GL_FALSE));
            const glm::vec4 k = colourOf(placement.materialIndex);
            TextureSwap swap(placement.model, mat);
            placement.model->Draw(0, &k[0], 0, 0, alpha, 0, gamma, saturation, contrast);
            GL_CHECK(glFrontFace(GL_CCW));
        }
    } else {
        // While paused, a free object keeps its last m_Transform, so a pose given through
        // SetTransform shows instead of the keys' value; sky pieces keep following their keys.
        if (!(game->m_Paused.load() && !skyPiece)) {
            m_Transform.position = m_PositionTimeline.m_Timeline.ValueAt(Position(beats));
            m_Transform.rotation = m_OrientationTimeline.ValueAt(Position(beats));
            m_BoundingSphere = type.m_BoundingSphere;
            m_BoundingSphere.centre += m_Transform.position;
        }
        float alpha = baseAlpha;
        bool visible = true;
        // Large types skip culling, counters and distance fade; their reflection takes 0.1, the
        // factor other objects reach at radius 2000.
        if (!type.Large)
            visible = IsSphereVisible(m_BoundingSphere, view, game->m_DrawDistanceSq * type.m_SizeFactor,
                                      game->m_FadeDistanceSq, alpha, reflection);
        else if (reflection)
            alpha *= 0.1f;
        if (visible) {
            math::Vec3 scale(type.Scale);
            math::Vec3 position = m_Transform.position;
            if (reflection) {
                position.y = 2.0f * level - position.y;
                scale.y = -scale.y;
            }
            transform.SetModelMatrix(position, m_Transform.rotation, scale);
            // Index j ties together the type's model, its set piece entry and the object's
            // material. A model without an entry writes no depth.
            for (size_t j = 0; j < type.m_Models.size(); ++j) {
                Model* model = type.m_Models[j];
                const WorldObjectMaterial* mat = material(static_cast<int>(j));
                if (!model || (mat && !mat->Enabled)) continue;
                if (reflection) GL_CHECK(glFrontFace(GL_CW));
                const bool depth = j < type.m_SetPieceModels.size() && type.m_SetPieceModels[j].WriteToDepthBuffer;
                GL_CHECK(glDepthMask(depth && !reflection ? GL_TRUE : GL_FALSE));
                const glm::vec4 k = colourOf(static_cast<int>(j));
                TextureSwap swap(model, mat);
                model->Draw(0, &k[0], 0, 0, alpha, 0, gamma, saturation, contrast);
                GL_CHECK(glFrontFace(GL_CCW));
            }
        }
    }
    // Undoes the matrix and depth state set above, so that it does not carry over into what is
    // drawn next; the depth test stays on.
    transform.ResetModelMatrix();
    GL_CHECK(glDepthMask(GL_TRUE));
    GL_CHECK(glDepthFunc(GL_LESS));
}
