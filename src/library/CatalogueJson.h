#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Numbers of the catalogue files converted to the type a field holds. A floating
// value is truncated toward zero; a value outside the type (or not a number)
// gives nothing, so the caller keeps its default instead of an undefined result.
std::optional<int32_t> CatalogueNumberToInt32(const nlohmann::json& value);
std::optional<uint32_t> CatalogueNumberToUint32(const nlohmann::json& value);
// Pattern hashes: integers keep their 64-bit pattern (-1 is all ones); a
// floating value must denote an unsigned 64-bit integer.
std::optional<uint64_t> CatalogueNumberToHash(const nlohmann::json& value);

// Any number within the float range (a double beyond it would be undefined).
std::optional<float> CatalogueNumberToFloat(const nlohmann::json& value);
// The float under the key of an object, or the default.
float CatalogueFloatOr(const nlohmann::json& object, const char* key, float defaultValue);

// The member of an object, or null when the value is not an object or lacks it.
const nlohmann::json* CatalogueMember(const nlohmann::json& object, const char* key);

// Pieces of a file written as the json library writes it compactly, for saves
// too large to build as a document first. A key is quoted and escaped (text that
// is not UTF-8 gets replacement characters instead of failing the save) and
// followed by its colon; a number that is not finite is written null.
void AppendJsonKey(std::string& out, const std::string& key);
void AppendJsonNumber(std::string& out, double value);
// An object of members already written, in the json library's member order.
void AppendJsonObject(std::string& out, const std::map<std::string, std::string>& members);
