#pragma once
#include <atomic>
#include <cstdint>

#include "ui/UIBase.h"

// The upgrade panel of one player on the arcade list. Its items, upgrades and
// drawing come with the loadout screens; for now it only keeps its player, its
// partner and whether it is open.
class LoadoutUI : public UIBase {
public:
    void SetUp() override;
    // Opening is not wired yet: it logs and stays closed.
    void Open();
    void Close();
    bool IsOpen() const { return m_Open.load(std::memory_order_relaxed); }

    int32_t m_Player = 0;
    // Player 1's panel points at player 2's.
    LoadoutUI* m_Partner = nullptr;
    // The render thread reads it.
    std::atomic<bool> m_Open{false};
};
