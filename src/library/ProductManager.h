#pragma once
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

    nlohmann::json m_SavedSettings;
    std::vector<std::unique_ptr<ProductInfo>> m_Products;
    std::vector<std::string> m_InstalledProducts{""};

private:
    ProductManager() = default;
};
