#pragma once
#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace contentgen {

// A w x h picture whose pixel (x, y) at (u, v) = ((x + 0.5) / w, (y + 0.5) / h)
// is f(u, v), saved in the format its extension names; its folder is made.
inline bool WritePicture(const std::string& path, unsigned w, unsigned h,
                         const std::function<sf::Color(float, float)>& f) {
    sf::Image image;
    image.create(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            image.setPixel(x, y, f((static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                                   (static_cast<float>(y) + 0.5f) / static_cast<float>(h)));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return image.saveToFile(path);
}

// 0..1 to a colour byte.
inline sf::Uint8 PictureByte(float x) { return static_cast<sf::Uint8>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace contentgen
