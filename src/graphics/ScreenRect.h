#pragma once

// A rectangle of four floats: a layout rectangle (x and w in the units of a screen
// mode, y and h in window heights) or a pixel rectangle (left, top, width,
// height; origin top-left, y down).
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// Layout to window pixels. Modes: 0 pixels; 1 widths of the centred 16:10 area;
// 2 window heights from that area's left edge; 3 window widths. A mode outside
// 0..3 is taken as 0 (logged once).
ScreenRect MakeScreenRect(int mode, float x, float y, float w, float h);
ScreenRect MakeScreenRectFromRect(int mode, const ScreenRect& rect);

// Left edge of the 16:10 layout area in pixels (negative on narrow windows).
int LayoutAreaLeft(int windowWidth, int layoutWidth);
