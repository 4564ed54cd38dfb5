/*
 * Turns a rig's recolouring into JSON and back. LoadColors zeroes everything first and then copies
 * what the member holds, so absent or short data leaves zeros; SaveColors writes the same two
 * keys. A null member loads as mask 0, and mask 0 saves as null.
 */
#include "story/RigCustomization.h"

#include <nlohmann/json.hpp>

#include "core/JsonHelpers.h"

using nlohmann::json;

namespace {
// Numbers and booleans become a byte without range checks; anything else raises.
uint8_t ToByte(const json& value) {
    if (value.is_number_float()) return static_cast<uint8_t>(JsonNumberToInt(value));
    // The cast keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
    if (value.is_number()) return static_cast<uint8_t>(value.get<int64_t>());
    return static_cast<uint8_t>(value.get<int>());
}
}  // namespace

void RigCustomization::LoadColors(const json& member) {
    m_ColorMask = 0;
    for (auto& part : m_Colors)
        for (auto& c : part) c = 0;
    if (member.is_null()) return;
    if (!member.is_object()) (void)member["ColorsUsed"];  // raises type_error for a string index
    auto mask = member.find("ColorsUsed");
    if (mask != member.end() && mask->is_number()) m_ColorMask = ToByte(*mask);
    auto colors = member.find("Colors");
    if (colors == member.end() || !colors->is_array()) return;
    for (size_t i = 0; i < kPartCount && i < colors->size(); ++i) {
        const json& part = (*colors)[i];
        if (!part.is_array()) continue;
        for (size_t c = 0; c < 3 && c < part.size(); ++c) m_Colors[i][c] = ToByte(part[c]);
    }
}

json RigCustomization::SaveColors() const {
    if (m_ColorMask == 0) return nullptr;
    json colors = json::array();
    // All four parts are written whatever the mask, so position i in the array is still part i on
    // loading.
    for (const auto& part : m_Colors) colors.push_back({part[0], part[1], part[2]});
    return json{{"ColorsUsed", m_ColorMask}, {"Colors", colors}};
}
