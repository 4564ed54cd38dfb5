/*
 * Reads JSON numbers into C++ types only when they fit, and writes JSON text piece by piece into a
 * string. The readers return an empty optional for a bad value, and CatalogueFloatOr joins the
 * member lookup with that conversion to fall back on a default. On the writing side,
 * AppendJsonObject puts together member texts that the caller has already made.
 */
#include "library/CatalogueJson.h"

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace {

// A float in (low - 1, high + 1) truncates into [low, high].
template <typename T>
std::optional<T> FromNumber(const nlohmann::json& value) {
    // Must come first: is_number_integer is also true for unsigned values, and one above the int64
    // maximum would turn negative in the signed branch.
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(u);
    }
    if (value.is_number_integer()) {
        int64_t i = value.get<int64_t>();
        if constexpr (std::is_signed_v<T>) {
            if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return std::nullopt;
        } else {
            // The negative test comes before the cast, which would turn -1 into a huge value.
            if (i < 0 || static_cast<uint64_t>(i) > std::numeric_limits<T>::max()) return std::nullopt;
        }
        return static_cast<T>(i);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        const double low = static_cast<double>(std::numeric_limits<T>::min()) - 1.0;
        // max + 1 is a power of two, exact as a double.
        const double high = std::ldexp(1.0, std::numeric_limits<T>::digits);
        // For int32_t the bounds are -2147483649 and 2147483648, so 2147483647.9 passes and
        // becomes 2147483647. NaN fails both comparisons and is rejected by the negation.
        if (!(d > low && d < high)) return std::nullopt;
        return static_cast<T>(d);
    }
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> CatalogueNumberToInt32(const nlohmann::json& value) { return FromNumber<int32_t>(value); }

std::optional<uint32_t> CatalogueNumberToUint32(const nlohmann::json& value) { return FromNumber<uint32_t>(value); }

std::optional<uint64_t> CatalogueNumberToHash(const nlohmann::json& value) {
    // Skips FromNumber, which would refuse negative integers.
    if (value.is_number_integer()) return value.get<uint64_t>();  // signed or unsigned, same bits
    return FromNumber<uint64_t>(value);
}

std::optional<float> CatalogueNumberToFloat(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    // NaN needs its own test because the comparison below is false for it; infinities are caught
    // there.
    if (std::isnan(d)) return std::nullopt;
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

float CatalogueFloatOr(const nlohmann::json& object, const char* key, float defaultValue) {
    const nlohmann::json* member = CatalogueMember(object, key);
    return member ? CatalogueNumberToFloat(*member).value_or(defaultValue) : defaultValue;
}

const nlohmann::json* CatalogueMember(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    // The pointer leads into the object itself, so it is good only while that object lives and
    // keeps the member.
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void AppendJsonKey(std::string& out, const std::string& key) {
    bool plain = true;
    // Read as unsigned char, since bytes from 0x80 up could otherwise be negative. Keys that need
    // no escaping skip the cost of building a json value.
    for (unsigned char c : key) plain = plain && c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    if (plain) {
        out += '"';
        out += key;
        out += '"';
    } else {
        out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out += ':';
}

void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's own shortest round-trip form, so the bytes match its dump.
    std::array<char, 64> buffer{};
    // to_chars writes no terminating zero; the returned end gives the length.
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<size_t>(end - buffer.data()));
}

void AppendJsonObject(std::string& out, const std::map<std::string, std::string>& members) {
    out += '{';
    bool first = true;
    // The map iterates in sorted key order. Each text is copied unchecked, so it must be valid
    // JSON already; an empty map gives {}.
    for (const auto& [key, text] : members) {
        if (!first) out += ',';
        first = false;
        AppendJsonKey(out, key);
        out += text;
    }
    out += '}';
}
