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

    // The known products, in catalogue order.
    static const char* const kProductKeys[5];

    // Keeps a copy of the settings member "ProductManager" (null when missing).
    void SetSavedSettings(const nlohmann::json& value);
    // {"Products": {key: {"UserSawUpdateTime": seconds}}} for the products seen.
    // Before the records exist (a save during start-up loading) the block read
    // goes back as it was, so no seen time is lost.
    nlohmann::json SaveSettings() const;
    // Makes the record of every known product with the seen time the settings
    // file gave it. Runs once, at the end of start-up loading.
    void Populate();
    bool IsPopulated() const { return m_Populated.load(std::memory_order_acquire); }

    nlohmann::json m_SavedSettings;
    std::vector<std::unique_ptr<ProductInfo>> m_Products;
    std::vector<std::string> m_InstalledProducts{""};
    // Set once m_Products is complete; the settings writer on the main thread
    // reads the records only after seeing it.
    std::atomic<bool> m_Populated{false};

private:
    ProductManager() = default;
};
