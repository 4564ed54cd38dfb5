#pragma once
// The panel backend that draws every primitive by itself through the Draw2D
// helpers, Bitmap::Draw and RenderText::Draw: the picture the batching GL
// backend must reproduce (GL tests only).
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Game.h"
#include "editors/PanelDrawBackend.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"

// Every primitive drawn by itself, as the panel drew before it was batched.
class OneByOnePanel : public PanelDrawBackend {
public:
    void FilledRect(const ScreenRect& pixels, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawFilledRect(*game, nullptr, pixels);
    }
    void OutlinedRect(const ScreenRect& pixels, float thickness, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawOutlinedRect(*game, nullptr, pixels, thickness);
    }
    void Line(float x1, float y1, float x2, float y2, PanelColor c) override {
        Game* game = Game::Get();
        game->SetPackedColor(c.r, c.g, c.b, c.a);
        DrawLines(*game, nullptr, x1, y1, x2, y2, 1.0f, false, nullptr);
    }
    void UiText(int x, int y, const std::string& text) override {
        Game* game = Game::Get();
        auto found = m_Texts.find(text);
        if (found == m_Texts.end())
            found = m_Texts.emplace(text, std::make_unique<RenderText>(&game->m_FontVT323, 0.01f, 0)).first;
        found->second->SetString(text);
        found->second->Draw(static_cast<float>(x), static_cast<float>(y), 1.0f);
    }
    void Icon(Bitmap* icon, int, const ScreenRect& pixels, float alpha) override {
        if (icon) icon->Draw(pixels, alpha, 0, 0);
    }
    void Text(RenderText& text, float x, float y) override { text.Draw(x, y, 1.0f); }

private:
    std::unordered_map<std::string, std::unique_ptr<RenderText>> m_Texts;
};
