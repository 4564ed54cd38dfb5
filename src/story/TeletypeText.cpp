#include "story/TeletypeText.h"

#include <SFML/Graphics/Color.hpp>

#include <algorithm>

#include "core/Game.h"
#include "graphics/FontInfo.h"

namespace {

int32_t TeletypeNowMs() {
    Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

}  // namespace

std::vector<std::string> TeletypeText::SplitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

void TeletypeText::Start(const std::string& text) {
    if (&text != &m_Text) m_Text = text;
    m_Finished.store(false, std::memory_order_relaxed);
    if (m_Text.empty())
        m_ClearPending = true;
    else
        m_StartPending = true;
    m_RevealStart = TeletypeNowMs();
    m_RevealBase = 0;
    m_Revealed = 0;
    m_Speed = 50;
    m_DefaultSpeed = 50;
}

void TeletypeText::SetSpeed(int charactersPerSecond) {
    m_RevealStart = TeletypeNowMs();
    m_RevealBase = m_Revealed;
    m_Speed = charactersPerSecond == -1 ? m_DefaultSpeed : charactersPerSecond;
}

FontInfo* TeletypeText::Font() const {
    if (m_Font) return m_Font;
    Game* game = Game::Get();
    return game ? &game->m_FontRajdhaniBold2 : nullptr;
}

void TeletypeText::Layout() {
    if (!m_StartPending && !m_ClearPending) return;
    m_Words.clear();
    if (m_ClearPending) {
        m_ClearPending = false;
        return;
    }
    m_StartPending = false;
    FontInfo* font = Font();
    const float blank = font ? font->GetTextWidth(" ", m_Size, m_ScreenMode) : 0.0f;
    const sf::Color colour(m_Color & 0xFFu, (m_Color >> 8) & 0xFFu, (m_Color >> 16) & 0xFFu, (m_Color >> 24) & 0xFFu);
    m_TextHeight = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    for (const std::string& word : SplitAtBlanks(m_Text)) {
        const float w = font ? font->GetTextWidth(word, m_Size, m_ScreenMode) : 0.0f;
        if (x + w + blank > m_WrapWidth) {
            x = 0.0f;
            y += m_LineHeight;
        }
        auto laid = std::make_unique<TeletypeWord>();
        laid->m_Word = word;
        laid->m_X = x;
        laid->m_Y = y;
        laid->m_Width = w;
        laid->m_ShownText.SetFont(font, m_Size, m_ScreenMode);
        laid->m_ShownText.SetColors(colour, sf::Color(0, 0, 0, 0));
        m_Words.push_back(std::move(laid));
        m_TextHeight = std::max(m_TextHeight, y + m_Size);
        x += w + blank;
    }
}

void TeletypeText::Update() {
    if (m_ClearPending) {
        Layout();
        return;
    }
    Layout();
    const int32_t now = TeletypeNowMs();
    const int32_t target =
        static_cast<int32_t>(static_cast<float>(m_Speed) * (static_cast<float>(now - m_RevealStart) / 1000.0f) +
                             static_cast<float>(m_RevealBase));
    for (;;) {
        // A text without words (an empty line) is finished at the update after
        // the one that cleared it, so a list of lines rolls on past it.
        if (m_Words.empty()) {
            m_Finished.store(true, std::memory_order_relaxed);
            break;
        }
        if (target <= m_Revealed) break;
        TeletypeWord* next = nullptr;
        for (auto& word : m_Words)
            if (word->m_Shown < word->m_Word.size()) {
                next = word.get();
                break;
            }
        if (!next) {
            m_Finished.store(true, std::memory_order_relaxed);
            break;
        }
        ++next->m_Shown;
        next->m_ShownText.SetString(next->m_Word.substr(0, next->m_Shown));
        ++m_Revealed;
    }
    for (auto& word : m_Words)
        if (word->m_Shown > 0) word->m_ShownText.Draw(m_OriginX + word->m_X, m_OriginY + word->m_Y, 1.0f);
}
