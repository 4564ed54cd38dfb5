#pragma once
// Stand-ins for the bitmap and view-transform services until their real classes
// arrive in src/graphics/. Nothing here draws or owns GL objects.
#include <glm/glm.hpp>

#include <mutex>

class Model;

class Bitmap {
public:
    // Render thread: textures of bitmaps waiting for one.
    static void CreatePendingTextures();
    // Render thread: textures handed over by destroyed bitmaps.
    static void DeleteQueuedTextures();
};

// The camera matrices every 3-D pass reads.
struct ViewTransform {
    glm::mat4 m_ProjectionMatrix{1.0f};
    glm::mat4 m_ViewMatrix{1.0f};
    glm::mat4 m_ModelMatrix{1.0f};
    glm::vec3 m_Eye{0.0f, 0.0f, 0.0f};
    std::mutex m_Mutex;
};

// Re-uploads a model's whole vertex list.
void ModelUpdateBuffer(Model& model);
