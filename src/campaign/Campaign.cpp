#include "campaign/Campaign.h"

#include "story/LoadoutItem.h"

Campaign::Campaign() = default;
Campaign::~Campaign() = default;

LoadoutItem* Campaign::FindItemByName(const std::string& name) const {
    for (const auto& item : m_Items)
        if (item && item->m_Name == name) return item.get();
    return nullptr;
}

void Campaign::Initialize() { m_Credits = m_StartingCredits; }

void Campaign::CaptureGameState() {}

bool Campaign::IsShopAlwaysOpen() const { return false; }
