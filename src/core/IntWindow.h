#pragma once
#include <cstdint>

// A view into an int array shifted by an offset; reads outside it give 0.
struct IntWindow {
    const int32_t* data = nullptr;
    int32_t offset = 0;
    int32_t count = 0;

    int32_t At(int32_t index) const {
        int64_t i = static_cast<int64_t>(index) + offset;
        if (!data || i < 0 || i >= count) return 0;
        return data[i];
    }
};
