#pragma once
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/GraphicsBase.h"
#include "platform/MathKit.h"

class Shader;
struct Transform;

// One step of an animation: the blend from frame list fromFrame to toFrame,
// with the blend factor at the key's start and end.
struct AnimationKey {
    int fromFrame = 0;
    int toFrame = 0;
    float startWeight = 0.0f;
    float endWeight = 1.0f;
};

// The replace-colour switch sent when a draw gives no colour.
constexpr int ReplaceColorBehavior_None = 0;

// A triangle mesh from an OBJ file (or numbered OBJ files of an animation at 24
// frames a second), with up to five textures found beside it by name, drawn lit
// through one call. Loaded on any thread; buffers are made at the first draw on
// the render thread and their names go to the deferred deletion list when the
// model dies, so a model may be destroyed anywhere.
class Model : public GraphicsBase {
public:
    // One vertex; vertices 3t, 3t+1 and 3t+2 make triangle t.
    struct Data {
        math::Vec3 position{0.0f, 0.0f, 0.0f};
        math::Vec3 normal{0.0f, 0.0f, 0.0f};
        math::Vec2 uv{0.0f, 0.0f};
        math::Vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
    };

    struct Sphere {
        math::Vec3 centre{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
    };

    struct Box {
        math::Vec3 minimum{0.0f, 0.0f, 0.0f};
        math::Vec3 maximum{0.0f, 0.0f, 0.0f};
    };

    // Draw type 4 draws the vertex list as triangles.
    explicit Model(int drawType);
    ~Model() override;

    // Reads the mesh (frameCount 1 and the file exists) or the numbered frame
    // files path_000001.obj .. (frameCount of them), then looks up the textures
    // beside it unless a texture parent is given. Appends to what is held.
    void Load(const std::string& path, int frameCount, Model* textureParent, bool absolute);

    unsigned int GetMemoryUsage() override;
    // Reads the images of the five textures (and of the texture parent).
    void Preload() override;
    void FreeCpuCopy() override {}
    // Render thread: deletes the buffers; the next draw makes them again.
    void ReleaseGpu() override;
    // Empties the vertices and the animation, then loads the same source again.
    void Reload() override;
    void CreateGpu() override {}
    void Shutdown() override {}
    int RecreatePass() override { return 1; }
    // Render thread: makes and fills the buffers (nothing for an empty model).
    virtual void InitGl();

    // Tags the model and its five textures.
    void AddTags(const std::vector<std::string>& tags);

    // Shows the animation at `seconds` (wrapping; negative times show the last
    // key) and uploads the vertices when asked. No keys: nothing changes.
    void SetAnimationTime(float seconds, bool upload);
    float GetAnimationLength() const;

    // Flat normals for every triangle of the vertices and of every frame.
    void RecalculateNormals();
    // Each triangle samples the mean of its three texture coordinates.
    void CollapseUVsToPoints();
    void Translate(const math::Vec3& offset);
    // Appends the vertices in the order c, b, a.
    void AddTriangle(const Data& a, const Data& b, const Data& c);
    // Box of the positions, each first rotated and moved by the pose (its scale
    // is not applied); the zero box for an empty model.
    Box GetBoundingBox(const Transform* pose) const;
    // Mean of the vertex positions and the largest distance from it; an empty
    // model gives the zero sphere.
    Sphere GetBoundingSphere() const;
    bool IsEmpty() const { return m_Data.empty(); }

    // Render thread: GL texture name of that kind from the override or the own
    // bitmap (of the texture parent when set), made on demand; 0 for none.
    GLuint GetDiffuseTextureHandle();
    GLuint GetNormalTextureHandle();
    GLuint GetEmissiveTextureHandle();
    float GetDefaultSpecularStrength() const;
    float GetDefaultReflectiveStrength() const;

    // Render thread: re-uploads all vertices into the existing buffer.
    void UpdateBuffer();
    // Render thread: the lit draw with the Game's current view matrices. Texture
    // arguments are GL names, 0 for none; a positive textureHandle wins over the
    // model's own diffuse texture, the model's own normal and emissive textures
    // win over the caller's. color, when given, is 4 floats.
    void Draw(int textureHandle = 0, const float* color = nullptr, int specularTextureHandle = 0,
              int normalTextureHandle = 0, float alpha = 1.0f, int emissiveTextureHandle = 0, float gamma = 1.0f,
              float saturation = 1.0f, float contrast = 1.0f);

    Bitmap m_DiffuseBitmap;
    Bitmap m_SpecularBitmap;
    Bitmap m_NormalBitmap;
    Bitmap m_EmissiveBitmap;
    Bitmap m_ReflectiveBitmap;
    // Textures an owner puts in place of the model's own; not owned.
    Bitmap* m_DiffuseOverride = nullptr;
    Bitmap* m_SpecularOverride = nullptr;
    Bitmap* m_NormalOverride = nullptr;
    Bitmap* m_EmissiveOverride = nullptr;
    Bitmap* m_ReflectiveOverride = nullptr;
    // Whose textures and strengths this model uses instead of its own; not owned.
    Model* m_TextureParent = nullptr;
    float m_DefaultSpecularStrength = 0.5f;
    float m_DefaultReflectiveStrength = 0.0f;
    // Added to the texture coordinates by the model's shader.
    math::Vec2 m_UVOffset{0.0f, 0.0f};
    int m_GLTextureFiltering = GL_LINEAR;
    int m_VAO = -1;
    int m_VBO = -1;
    std::vector<Data> m_Data;
    // Null means the game's standard shader; not owned.
    Shader* m_Shader = nullptr;
    // Turned towards the camera when drawn.
    bool m_Billboard = false;
    std::vector<std::unique_ptr<std::vector<Data>>> m_Frames;
    std::vector<AnimationKey> m_FrameKeys;
    int m_DrawType = 4;
    std::string m_SourcePath;
    int m_FrameCount = 0;
    int m_ReplaceColorBehavior = 1;
    // What the model is, for the log and the debugger.
    std::string m_Name;

private:
    enum class TextureKind { Diffuse, Normal, Emissive, Reflective };
    GLuint TextureHandle(TextureKind kind);
    // Drops keys that name frames never loaded, and the whole animation when
    // the frames differ in size.
    void CheckAnimation();
};
static_assert(sizeof(Model::Data) == 48);

// Appends the triangles of one OBJ file (game path, backslashes) to `out`:
// colour (0.81, 0.81, 0.81, 1), v flipped, missing normals and texture
// coordinates zero. A file that cannot be read or that names a vertex, normal or
// texture coordinate it does not hold adds nothing; false then.
bool LoadObjVertices(const std::string& path, std::vector<Model::Data>& out);
