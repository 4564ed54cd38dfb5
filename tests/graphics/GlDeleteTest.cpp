/*
 * Checks the list that carries vertex array and buffer names from destroyed objects to a later
 * deletion: empty pairs stay out and the order is kept, also from another thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "graphics/GlDelete.h"
#include "graphics/SFMLModel.h"

namespace {
// Copies and clears under one lock, so no entry queued in between is lost.
std::vector<GlDeleteData> TakeQueued() {
    std::lock_guard<std::mutex> lock(g_GlDeleteMutex);
    std::vector<GlDeleteData> queued = g_GlDeleteList;
    g_GlDeleteList.clear();
    return queued;
}
}  // namespace

TEST(GlDelete, QueueSkipsEmptyPairsAndKeepsOrder) {
    // Drops what earlier tests in this process left behind.
    TakeQueued();
    // 0xFFFFFFFF means no name; a pair is skipped only when both are empty.
    QueueGlDelete(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_TRUE(TakeQueued().empty());
    QueueGlDelete(5, 0xFFFFFFFFu);
    QueueGlDelete(0xFFFFFFFFu, 9);
    auto queued = TakeQueued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].m_VAO, 5u);
    EXPECT_EQ(queued[0].m_VBO, 0xFFFFFFFFu);
    EXPECT_EQ(queued[1].m_VBO, 9u);
}

TEST(GlDelete, ModelsDestroyedOnALoadingThreadQueueTheirNamesInOrder) {
    TakeQueued();
    std::thread loader([] {
        for (int i = 0; i < 50; ++i) {
            SFMLModel model;
            // As if the render thread had drawn it.
            model.m_VAO = 100 + i;
            model.m_VBO = 200 + i;
        }
        // Adds no entry, hence 50 and not 51 below.
        SFMLModel neverDrawn;
    });
    loader.join();
    auto queued = TakeQueued();
    ASSERT_EQ(queued.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(queued[i].m_VAO, static_cast<GLuint>(100 + i));
        EXPECT_EQ(queued[i].m_VBO, static_cast<GLuint>(200 + i));
    }
}
