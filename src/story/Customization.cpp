/*
 * Keeps one process-wide record of badge numbers and converts it to and from JSON, with SaveBadges
 * writing the shape LoadBadges reads.
 */
#include "story/Customization.h"

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"

using nlohmann::json;

Customization& Customization::Get() {
    static Customization record;
    return record;
}

void Customization::LoadBadges(const json& value) {
    // Cleared first, so null input, a short array or a non-numeric entry leaves zeros.
    for (auto& b : m_Badges) b = 0;
    if (value.is_null()) return;
    if (!value.is_object()) (void)value["Badges"];  // raises type_error for a string index
    auto badges = value.find("Badges");
    if (badges == value.end() || !badges->is_array()) return;
    for (size_t i = 0; i < kBadgeSlots && i < badges->size(); ++i) {
        const json& b = (*badges)[i];
        if (!b.is_number()) continue;
        // The cast keeps the low 16 bits: 65537 is stored as 1.
        m_Badges[i] = static_cast<uint16_t>(b.is_number_float() ? JsonNumberToInt(b) : b.get<int64_t>());
    }
}

json Customization::SaveBadges() const {
    json badges = json::array();
    for (uint16_t b : m_Badges) badges.push_back(b);
    return json{{"Badges", badges}};
}
