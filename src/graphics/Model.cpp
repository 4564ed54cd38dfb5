// The CPU side of a model: loading, texture lookup, animation and geometry.
#include "graphics/Model.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/Transform.h"
#include "graphics/GlDelete.h"
#include "platform/Paths.h"

Model::Model(int drawType) : m_DrawType(drawType) { Register(); }

// Names are queued rather than deleted here, so a model can be destroyed on a thread without a GL
// context. An unset name of -1 casts to 0xFFFFFFFF, the value the queue treats as none.
Model::~Model() {
    Unregister();
    // A model never drawn has no names; the list only takes real ones.
    QueueGlDelete(static_cast<GLuint>(m_VAO), static_cast<GLuint>(m_VBO));
}

// Appends one vertex per triangle corner to out, without an index buffer, so every three entries
// form a triangle. All checks come before the first append, so a false return leaves out as it
// was.
bool LoadObjVertices(const std::string& path, std::vector<Model::Data>& out) {
    std::string gamePath = path;
    // With a single kind of separator one search finds the folder: "a/b/c.obj" becomes
    // "a\b\c.obj", and its folder "a\b\".
    std::replace(gamePath.begin(), gamePath.end(), '/', '\\');
    const size_t lastSlash = gamePath.find_last_of('\\');
    const std::string materialFolder = lastSlash == std::string::npos ? std::string() : gamePath.substr(0, lastSlash + 1);

    // Both go to disk form only here, at the reader's call.
    const std::string nativeFile = platform::NativePath(gamePath);
    std::string nativeFolder;
    if (!materialFolder.empty()) {
        // The trailing separator is cut for the conversion and put back as a slash, so the folder
        // still reaches the reader as a prefix for material file names.
        nativeFolder = platform::NativePath(materialFolder.substr(0, materialFolder.size() - 1));
        if (!nativeFolder.empty()) nativeFolder += '/';
    }

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    // The last argument asks for triangulation; FlatNormals and CollapseUVsToPoints step through
    // the vertices in threes and depend on it.
    bool ok = !nativeFile.empty() && tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error,
                                                      nativeFile.c_str(), nativeFolder.c_str(), true);
    if (!ok) {
        Logger::Get() << "LoadObjVertices() could not read " << path << "\n";
        return false;
    }

    size_t total = 0;
    const size_t positions = attrib.vertices.size() / 3;
    const size_t normals = attrib.normals.size() / 3;
    const size_t texcoords = attrib.texcoords.size() / 2;
    for (const tinyobj::shape_t& shape : shapes) {
        total += shape.mesh.indices.size();
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            // Out of range indices would read past the lists: the file is refused whole.
            if (index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positions ||
                (index.normal_index >= 0 && static_cast<size_t>(index.normal_index) >= normals) ||
                (index.texcoord_index >= 0 && static_cast<size_t>(index.texcoord_index) >= texcoords)) {
                Logger::Get() << "LoadObjVertices() " << path << " names a vertex it does not hold\n";
                return false;
            }
        }
    }

    if (total == 0) {
        // Faces the reader could not use are dropped by it; say so rather than load silently nothing.
        std::string reason = !error.empty() ? error : warning;
        reason = reason.substr(0, reason.find('\n'));
        Logger::Get() << "LoadObjVertices() " << path << " holds no usable faces " << reason << "\n";
        return false;
    }
    if (out.capacity() < out.size() + total) out.reserve(out.size() + total);
    for (const tinyobj::shape_t& shape : shapes) {
        size_t offset = 0;
        for (unsigned char corners : shape.mesh.num_face_vertices) {
            for (size_t corner = 0; corner < corners; ++corner) {
                const tinyobj::index_t& index = shape.mesh.indices[offset + corner];
                Model::Data v;
                const size_t p = static_cast<size_t>(index.vertex_index) * 3;
                v.position = math::Vec3(attrib.vertices[p], attrib.vertices[p + 1], attrib.vertices[p + 2]);
                if (index.normal_index >= 0) {
                    const size_t n = static_cast<size_t>(index.normal_index) * 3;
                    v.normal = math::Vec3(attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2]);
                }
                if (index.texcoord_index >= 0) {
                    const size_t t = static_cast<size_t>(index.texcoord_index) * 2;
                    // OBJ counts v from the bottom of the image, so it is flipped: 0.25 becomes
                    // 0.75.
                    v.uv = math::Vec2(attrib.texcoords[t], 1.0f - attrib.texcoords[t + 1]);
                }
                v.color = math::Vec4(0.81f, 0.81f, 0.81f, 1.0f);
                out.push_back(v);
            }
            offset += corners;
        }
    }
    return true;
}

namespace {
// Index 7 of "anim/run" gives "anim/run_000007.obj".
std::string FramePath(const std::string& fullPath, int index) {
    char number[16];
    std::snprintf(number, sizeof(number), "_%06d.obj", index);
    return fullPath + number;
}
}  // namespace

// Loads either one plain file into m_Data or numbered frames into m_Frames. A frameCount of 1
// without the plain file falls through to frame _000001, and a count of zero or less loads no
// geometry without reporting that as a failure. Geometry is appended, so a second call needs the
// lists cleared first, as Reload does.
void Model::Load(const std::string& path, int frameCount, Model* textureParent, bool absolute) {
    m_SourcePath = path;
    m_FrameCount = frameCount;
    Game* game = Game::Get();
    const std::string fullPath = absolute ? path : (game ? game->m_AssetFolder : std::string()) + path;

    bool anyGeometry = frameCount <= 0;
    if (FileSystem::FileExists(fullPath) && frameCount == 1) {
        anyGeometry = LoadObjVertices(fullPath, m_Data);
    } else {
        for (int i = 1; i <= frameCount; ++i) {
            const std::string framePath = FramePath(fullPath, i);
            if (FileSystem::FileExists(framePath)) {
                m_Frames.push_back(std::make_unique<std::vector<Data>>());
                // The load stands left of || so that it runs for every frame, even after one has
                // succeeded. A file that exists but cannot be read leaves an empty frame, which
                // CheckAnimation rejects when other frames hold vertices.
                anyGeometry = LoadObjVertices(framePath, *m_Frames.back()) || anyGeometry;
            }
            if (i < frameCount) {
                // Each step between numbers gets a key even when a file is missing, so the timing
                // holds. With files 1, 2 and 4 of 4, the keys are 0 to 1, 1 to 2 and 1 to 2 again;
                // the loop below gives the last two the weights 0 to 0.5 and 0.5 to 1, stretching
                // one blend over the gap.
                const int n = static_cast<int>(m_Frames.size());
                m_FrameKeys.push_back({n - 1, n, 0.0f, 1.0f});
            }
        }
        // A run of keys between the same two frames spreads that blend evenly.
        size_t start = 0;
        while (start < m_FrameKeys.size()) {
            size_t end = start + 1;
            while (end < m_FrameKeys.size() && m_FrameKeys[end].fromFrame == m_FrameKeys[start].fromFrame &&
                   m_FrameKeys[end].toFrame == m_FrameKeys[start].toFrame)
                ++end;
            const float length = static_cast<float>(end - start);
            for (size_t k = start; k < end; ++k) {
                m_FrameKeys[k].startWeight = static_cast<float>(k - start) / length;
                m_FrameKeys[k].endWeight = static_cast<float>(k - start + 1) / length;
            }
            start = end;
        }
        CheckAnimation();
    }
    if (!anyGeometry) Logger::Get() << "Model::Load() found no geometry for " << fullPath << "\n";

    // A model with a texture parent looks up no images of its own; Preload and the default
    // strengths go to the parent instead.
    if (textureParent) {
        m_TextureParent = textureParent;
        return;
    }
    // The extension is dropped to build the image names: "car.obj" looks for "car-diffuse.png".
    // The .jpg is tried only when that .png does not exist.
    const size_t dot = fullPath.find_last_of('.');
    const std::string base = dot == std::string::npos ? fullPath : fullPath.substr(0, dot);
    auto lookUp = [&base](Bitmap& bitmap, const char* suffix) {
        const std::string file = base + suffix;
        if (!FileSystem::FileExists(file)) return false;
        bitmap.SetSourceString(file, true);
        return true;
    };
    if (!lookUp(m_DiffuseBitmap, "-diffuse.png")) lookUp(m_DiffuseBitmap, "-diffuse.jpg");
    lookUp(m_NormalBitmap, "-normal.png");
    lookUp(m_SpecularBitmap, "-specular.png");
    lookUp(m_EmissiveBitmap, "-emissive.png");
    lookUp(m_ReflectiveBitmap, "-reflective.png");
}

void Model::CheckAnimation() {
    // Keys naming frames that were never loaded (a missing first or last file)
    // would blend from lists that do not exist.
    const int frames = static_cast<int>(m_Frames.size());
    const size_t before = m_FrameKeys.size();
    // If file 1 is missing, the first key is -1 to 0; if file 3 of 3 is missing, the last key is 1
    // to 2 with only two frames loaded. Both go here, which lets SetAnimationTime index m_Frames
    // without checks.
    m_FrameKeys.erase(std::remove_if(m_FrameKeys.begin(), m_FrameKeys.end(),
                                     [frames](const AnimationKey& key) {
                                         return key.fromFrame < 0 || key.toFrame < 0 || key.fromFrame >= frames ||
                                                key.toFrame >= frames;
                                     }),
                      m_FrameKeys.end());
    if (m_FrameKeys.size() != before)
        Logger::Get() << "Model::Load() " << m_SourcePath << ": dropped " << static_cast<int>(before - m_FrameKeys.size())
                      << " animation keys of missing frames\n";
    for (const auto& frame : m_Frames) {
        // SetAnimationTime walks two frames with one index, so unequal sizes would read past the
        // shorter one.
        if (frame->size() == m_Frames.front()->size()) continue;
        Logger::Get() << "Model::Load() " << m_SourcePath << ": animation frames differ in vertex count, no animation\n";
        m_Frames.clear();
        m_FrameKeys.clear();
        return;
    }
}

// Counts the vertices held in main memory, including every animation frame; textures and GL
// buffers are not part of it.
unsigned int Model::GetMemoryUsage() {
    size_t vertices = m_Data.size();
    for (const auto& frame : m_Frames) vertices += frame->size();
    return static_cast<unsigned int>(vertices * sizeof(Data));
}

void Model::Preload() {
    m_DiffuseBitmap.Preload();
    m_SpecularBitmap.Preload();
    m_NormalBitmap.Preload();
    m_EmissiveBitmap.Preload();
    m_ReflectiveBitmap.Preload();
    if (m_TextureParent) m_TextureParent->Preload();
}

void Model::Reload() {
    // Load appends to all three lists, so leftovers would double the geometry and the keys.
    m_Data.clear();
    m_FrameKeys.clear();
    m_Frames.clear();
    const std::string path = m_SourcePath;
    Load(path, m_FrameCount, m_TextureParent, false);
}

// Tags the images along with the model, so a filter picks them together. The base method is not
// virtual: a call through a GraphicsBase pointer tags the model alone.
void Model::AddTags(const std::vector<std::string>& tags) {
    GraphicsBase::AddTags(tags);
    m_DiffuseBitmap.AddTags(tags);
    m_SpecularBitmap.AddTags(tags);
    m_NormalBitmap.AddTags(tags);
    m_EmissiveBitmap.AddTags(tags);
    m_ReflectiveBitmap.AddTags(tags);
}

// Plays 24 keys per second in a loop and writes the blended pose over m_Data. Without keys m_Data
// stays as it is.
void Model::SetAnimationTime(float seconds, bool upload) {
    const int n = static_cast<int>(m_FrameKeys.size());
    if (n == 0) return;
    // With 48 keys the loop lasts 2 seconds, so 2.52 wraps to 0.52 and p is 12.48: key 12, 0.48 of
    // the way through.
    const float p = std::fmod(seconds, static_cast<float>(n) / 24.0f) * 24.0f;
    int i = static_cast<int>(std::floor(p));
    const float f = p - static_cast<float>(i);
    // fmod keeps the sign of a negative time, and rounding can bring p up to n; either way the
    // index would leave the list, so the last key is used.
    if (i < 0 || i >= n) i = n - 1;
    const AnimationKey& key = m_FrameKeys[static_cast<size_t>(i)];
    // Maps progress within the key to progress between the two frames: a key covering 0.5 to 1 at
    // f = 0.48 gives 0.74.
    const float d = key.startWeight + (key.endWeight - key.startWeight) * f;
    const std::vector<Data>& a = *m_Frames[static_cast<size_t>(key.fromFrame)];
    const std::vector<Data>& b = *m_Frames[static_cast<size_t>(key.toFrame)];
    m_Data.resize(a.size());
    for (size_t j = 0; j < a.size(); ++j) {
        m_Data[j].position = a[j].position + (b[j].position - a[j].position) * d;
        m_Data[j].normal = a[j].normal + (b[j].normal - a[j].normal) * d;
        m_Data[j].uv = a[j].uv + (b[j].uv - a[j].uv) * d;
        m_Data[j].color = a[j].color + (b[j].color - a[j].color) * d;
    }
    if (upload) UpdateBuffer();
}

float Model::GetAnimationLength() const { return static_cast<float>(m_FrameKeys.size()) / 24.0f; }

namespace {
void FlatNormals(std::vector<Model::Data>& vertices) {
    for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
        const math::Vec3 cross = glm::cross(vertices[t + 1].position - vertices[t].position,
                                            vertices[t + 2].position - vertices[t].position);
        const float length = glm::length(cross);
        // A triangle with almost no area has no usable direction; a fixed unit vector avoids
        // dividing by a length near zero.
        const math::Vec3 normal = length > 1e-6f ? cross / length : math::Vec3(1.0f, 0.0f, 0.0f);
        vertices[t].normal = vertices[t + 1].normal = vertices[t + 2].normal = normal;
    }
}
}  // namespace

// The frames are changed too, because the next SetAnimationTime rebuilds m_Data from them and
// would undo a change made only there. Translate does the same.
void Model::RecalculateNormals() {
    FlatNormals(m_Data);
    for (auto& frame : m_Frames) FlatNormals(*frame);
}

void Model::CollapseUVsToPoints() {
    for (size_t t = 0; t + 2 < m_Data.size(); t += 3) {
        // All three corners share one texture point, so the triangle is drawn in a single texel
        // colour: (0, 0), (0.3, 0) and (0, 0.6) all become (0.1, 0.2).
        const math::Vec2 mean = (m_Data[t].uv + m_Data[t + 1].uv + m_Data[t + 2].uv) * (1.0f / 3.0f);
        m_Data[t].uv = m_Data[t + 1].uv = m_Data[t + 2].uv = mean;
    }
}

void Model::Translate(const math::Vec3& offset) {
    for (Data& v : m_Data) v.position += offset;
    for (auto& frame : m_Frames)
        for (Data& v : *frame) v.position += offset;
}

// Stores the corners in reverse, which flips the winding; callers pass them in the opposite order
// to the one wanted in m_Data. The normals are kept as given.
void Model::AddTriangle(const Data& a, const Data& b, const Data& c) {
    m_Data.push_back(c);
    m_Data.push_back(b);
    m_Data.push_back(a);
}

Model::Box Model::GetBoundingBox(const Transform* pose) const {
    Box box;
    bool first = true;
    for (const Data& v : m_Data) {
        // Each vertex is posed before it is measured, rotation first, so the box is aligned to the
        // axes of the posed space and not a turned copy of the local box.
        const math::Vec3 p = pose ? math::Rotate(pose->rotation, v.position) + pose->position : v.position;
        if (first) {
            // The first vertex seeds both corners; starting from a default box could wrongly take
            // in the origin. Without vertices the default box is returned.
            box.minimum = box.maximum = p;
            first = false;
        } else {
            box.minimum = glm::min(box.minimum, p);
            box.maximum = glm::max(box.maximum, p);
        }
    }
    return box;
}

// The centre is the mean of the vertices, so the sphere encloses them all but need not be the
// smallest: x values 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do.
Model::Sphere Model::GetBoundingSphere() const {
    Sphere sphere;
    if (m_Data.empty()) return sphere;
    math::Vec3 sum(0.0f);
    for (const Data& v : m_Data) sum += v.position;
    sphere.centre = sum / static_cast<float>(m_Data.size());
    for (const Data& v : m_Data) sphere.radius = std::max(sphere.radius, glm::length(v.position - sphere.centre));
    return sphere;
}

// Reads the parent's own field, not its getter, so only one level of parent is followed; the
// reflective version works the same way.
float Model::GetDefaultSpecularStrength() const {
    return m_TextureParent ? m_TextureParent->m_DefaultSpecularStrength : m_DefaultSpecularStrength;
}

float Model::GetDefaultReflectiveStrength() const {
    return m_TextureParent ? m_TextureParent->m_DefaultReflectiveStrength : m_DefaultReflectiveStrength;
}
