#include "story/LoadoutUI.h"

#include "core/Logger.h"

void LoadoutUI::SetUp() { m_Open.store(false, std::memory_order_relaxed); }

void LoadoutUI::Open() { Logger::Get() << "not yet wired: LoadoutUI::Open() player " << m_Player << "\n"; }

void LoadoutUI::Close() { m_Open.store(false, std::memory_order_relaxed); }
