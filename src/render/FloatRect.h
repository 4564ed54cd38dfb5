#pragma once

// A rectangle in floats (left, top, width, height).
struct FloatRect {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    // Grows by `amount` in both directions about the centre; returns the new width.
    float Inflate(float amount) {
        left -= amount / 2.0f;
        top -= amount / 2.0f;
        width += amount;
        height += amount;
        return width;
    }
};
