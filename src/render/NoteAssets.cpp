// The files the note passes draw, loaded as the start-up asset step loads them
// (that step will call this with the rest of its models and pictures).
#include "core/Game.h"
#include "graphics/Bitmap.h"
#include "graphics/Model.h"
#include "graphics/Shader.h"

namespace {

// The caller owns the bitmap. It is tagged "permanent", like the models below.
std::unique_ptr<Bitmap> Picture(const std::string& path) {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->SetSourceString(path, false);
    bitmap->AddTags({"permanent"});
    return bitmap;
}

// The model keeps the shader as a plain pointer and does not own it, so the shader has to exist
// before this call and outlive the model.
std::unique_ptr<Model> ButtonModel(const char* path, Shader* shader, bool recalculateNormals) {
    auto model = std::make_unique<Model>(4);
    model->Load(path, 1, nullptr, false);
    if (recalculateNormals) model->RecalculateNormals();
    model->m_Shader = shader;
    model->AddTags({"permanent"});
    return model;
}

}  // namespace

void Game::LoadNoteAssets() {
    // The index is part of both file names: 3 loads targetBarButton3BG.png and
    // targetBarButton3Pressed.png.
    for (int i = 0; i < 7; ++i) {
        m_TargetBarButtonBG[i] = Picture("Images\\targetBarButton" + std::to_string(i) + "BG.png");
        m_TargetBarButtonPressed[i] = Picture("Images\\targetBarButton" + std::to_string(i) + "Pressed.png");
    }
    m_TargetBarBitmap = Picture("Images\\targetBar.png");
    m_BoostLaneBitmap = Picture("Images\\boostlane.png");
    m_WideHoldBitmap = Picture("Images\\widehold.png");
    m_ZigZagBitmaps[0] = Picture("Objects\\zigzag1.png");
    m_ZigZagBitmaps[1] = Picture("Objects\\zigzag2.png");
    m_ZigZagShadowBitmap = Picture("Objects\\zigzagshadow.png");
    m_TrackLinesBitmap = Picture("Objects\\tracklines.png");
    // CreateButton4Models puts plain pointers to this picture and the next into every band it
    // builds, so loading them again while bands exist would leave those bands pointing at freed
    // bitmaps.
    m_Button4EmissiveBitmap = Picture("Objects\\Button\\button4emissive.png");
    m_Button4DiffuseBitmap = Picture("Objects\\Button\\button4diffuse.png");
    // The shader pointers are read here once, so both shaders must be created first. The tops
    // without the flag keep the normals that Load gave them.
    m_ButtonTopModel = ButtonModel("Objects\\Button\\buttontop.obj", m_HoldShader.get(), true);
    m_HoldEndMarkerModel = ButtonModel("Objects\\Button\\HoldEndMarker.obj", m_HoldShader.get(), true);
    m_ButtonShadowModel = ButtonModel("Objects\\Button\\buttonshadow.obj", m_FullBrightShader.get(), false);
    m_ButtonTopWideModel = ButtonModel("Objects\\Button\\buttontopwide.obj", m_HoldShader.get(), false);
}
