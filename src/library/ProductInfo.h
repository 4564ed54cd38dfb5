#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One known expansion product and when the player saw its update notice.
class ProductInfo {
public:
    virtual ~ProductInfo() = default;

    std::string m_Key;
    std::optional<int64_t> m_UserSawUpdateTime;
};
