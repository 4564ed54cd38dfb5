#pragma once
// The renderer's screen-wide GL objects as far as model drawing needs them: the
// two environment cube maps bound on texture unit 4 (0 until the render targets
// make them). GL names, kept as plain integers so this header needs no GL.
struct ScreenStuff {
    unsigned int m_CubeMapTextureID[2] = {0, 0};
};
