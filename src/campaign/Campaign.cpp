#include "campaign/Campaign.h"

void Campaign::Initialize() { m_Credits = m_StartingCredits; }

void Campaign::CaptureGameState() {}

bool Campaign::IsShopAlwaysOpen() const { return false; }
