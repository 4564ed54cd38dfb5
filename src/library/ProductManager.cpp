#include "library/ProductManager.h"

using nlohmann::json;

ProductManager& ProductManager::Get() {
    static ProductManager manager;
    return manager;
}

void ProductManager::Populate() { m_Populated.store(true, std::memory_order_release); }

void ProductManager::SetSavedSettings(const json& value) { m_SavedSettings = value; }

json ProductManager::SaveSettings() const {
    json products = json::object();
    for (const auto& product : m_Products)
        if (product->m_UserSawUpdateTime) products[product->m_Key] = {{"UserSawUpdateTime", *product->m_UserSawUpdateTime}};
    return json{{"Products", products}};
}
