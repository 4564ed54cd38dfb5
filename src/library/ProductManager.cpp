/*
 * Carries the seen times of a fixed set of products between the settings file and memory.
 * SetSavedSettings keeps the block that was read, Populate turns it into records, and SaveSettings
 * returns the block or the records depending on the flag Populate sets last. The settings
 * therefore have to be set before Populate runs.
 */
#include "library/ProductManager.h"

#include "core/Logger.h"
#include "library/CatalogueJson.h"

using nlohmann::json;

const char* const ProductManager::kProductKeys[5] = {"BrivoPack", "BrivoAnnouncer", "CorvellanTrackPackA",
                                                     "CorvellanTrackPackB", "VelmoraDive"};

ProductManager& ProductManager::Get() {
    static ProductManager manager;
    return manager;
}

void ProductManager::Populate() {
    // A second call changes nothing, so a block set after the first one no longer reaches the
    // records.
    if (IsPopulated()) return;
    m_Products.clear();
    const json* products = m_SavedSettings.is_object() ? CatalogueMember(m_SavedSettings, "Products") : nullptr;
    if (!products || !products->is_object()) products = nullptr;
    for (const char* key : kProductKeys) {
        auto info = std::make_unique<ProductInfo>();
        info->m_Key = key;
        const json* product = products ? CatalogueMember(*products, key) : nullptr;
        const json* seen = product && product->is_object() ? CatalogueMember(*product, "UserSawUpdateTime") : nullptr;
        if (seen && seen->is_number()) {
            // Stored as a 32-bit signed value; anything beyond that is not one.
            if (const auto value = CatalogueNumberToInt32(*seen))
                info->m_UserSawUpdateTime = *value;
            else
                Logger::Get() << "ignoring UserSawUpdateTime of " << key << ": outside the 32-bit range\n";
        }
        // Added even without a seen time, so the list follows kProductKeys entry for entry.
        m_Products.push_back(std::move(info));
    }
    m_Populated.store(true, std::memory_order_release);
}

void ProductManager::SetSavedSettings(const json& value) { m_SavedSettings = value; }

json ProductManager::SaveSettings() const {
    if (!IsPopulated()) {
        if (m_SavedSettings.is_object()) return m_SavedSettings;
        return json{{"Products", json::object()}};
    }
    json products = json::object();
    // Products without a seen time are left out; with none seen the block is {"Products": {}}.
    for (const auto& product : m_Products)
        if (product->m_UserSawUpdateTime) products[product->m_Key] = {{"UserSawUpdateTime", *product->m_UserSawUpdateTime}};
    return json{{"Products", products}};
}
