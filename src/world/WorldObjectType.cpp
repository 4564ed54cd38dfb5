/*
 * Makes the x-mirrored counterparts of a type's models, under the set-piece mutex, taking each
 * from g_MirroredModels or adding it there on first use.
 */
#include "world/WorldObjectType.h"

#include <mutex>

#include "world/SetPieces.h"

void WorldObjectType::BuildMirroredModels() {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    if (!m_MirroredModels.empty()) return;
    for (Model* model : m_Models) {
        if (!model) {
            // The null keeps both lists in step: index m in one is the mirror image of index m in
            // the other, which RebuildTrackPlacements relies on when it finds the entry by m %
            // typeModels.
            m_MirroredModels.push_back(nullptr);
            continue;
        }
        auto found = g_MirroredModels.find(model);
        if (found == g_MirroredModels.end()) {
            auto mirror = std::make_unique<Model>(model->m_DrawType);
            mirror->m_SourcePath = model->m_SourcePath;
            mirror->m_GLTextureFiltering = model->m_GLTextureFiltering;
            mirror->m_DefaultReflectiveStrength = model->m_DefaultReflectiveStrength;
            mirror->m_TextureParent = model->m_TextureParent ? model->m_TextureParent : model;
            mirror->m_Data = model->m_Data;
            for (Model::Data& vertex : mirror->m_Data) vertex.position.x = -vertex.position.x;
            // The GPU side follows at the first draw on the render thread.
            found = g_MirroredModels.emplace(model, OwnedSetPieceModel{std::move(mirror), this, {}}).first;
        }
        m_MirroredModels.push_back(found->second.model.get());
    }
    m_AllModels = m_Models;
    m_AllModels.insert(m_AllModels.end(), m_MirroredModels.begin(), m_MirroredModels.end());
}
