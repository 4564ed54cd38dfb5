#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/ProductInfo.h"

// The catalogue of expansion products and its block of the settings file.
class ProductManager {
public:
    static ProductManager& Get();

    // Keeps a copy of the settings member "ProductManager" (null when missing).
    void SetSavedSettings(const nlohmann::json& value);
    // {"Products": {key: {"UserSawUpdateTime": seconds}}} for the products seen.
    nlohmann::json SaveSettings() const;
    // Fills the product records (display name, description, picture). The
    // expansion scan that names them comes later; until then this records only
    // that it ran.
    void Populate();
    bool IsPopulated() const { return m_Populated.load(std::memory_order_acquire); }

    nlohmann::json m_SavedSettings;
    std::vector<std::unique_ptr<ProductInfo>> m_Products;
    std::vector<std::string> m_InstalledProducts{""};
    std::atomic<bool> m_Populated{false};

private:
    ProductManager() = default;
};
