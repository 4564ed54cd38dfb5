/*
 * Shows a text as if it were being typed, with tags between the words that change speed, pause or
 * play a sound. Start only stores the text and raises a flag; the next Update, on the render
 * thread, lays it out into m_Words, reveals characters by the clock and draws them. m_Mutex guards
 * what both threads touch, while m_Words stays with Update and its helpers. Progress is counted as
 * a base plus the time since m_RevealStart, so a speed change or the end of a pause has to set
 * both anew.
 */
#include "story/TeletypeText.h"

#include <GL/glew.h>
#include <SFML/Graphics/Color.hpp>

#include <algorithm>
#include <cctype>

#include "core/Game.h"
#include "graphics/FontInfo.h"
#include "platform/Random.h"
#include "story/StorySounds.h"

namespace {

// One flag for every text: it flips per revealed character and once more per
// pass that reveals nothing, so about every other character sounds.
std::atomic<bool> g_TeletypeTypingToggle{false};

// Without a Game the clock stands at 0, so no time passes and nothing is revealed.
int32_t TeletypeNowMs() {
    Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

bool FlipTypingToggle() {
    const bool now = !g_TeletypeTypingToggle.load(std::memory_order_relaxed);
    g_TeletypeTypingToggle.store(now, std::memory_order_relaxed);
    return now;
}

}  // namespace

// Two blanks in a row give an empty word, while a closing blank gives none: "a  b " becomes "a",
// "", "b". A tag must therefore hold no blank, or it is split and no longer recognised.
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

bool TeletypeText::IsTagWord(const std::string& word) {
    return word.size() >= 3 && word.front() == '<' && word.back() == '>';
}

TeletypeTag TeletypeText::ParseTag(const std::string& word) {
    TeletypeTag tag;
    const std::string content = word.substr(1, word.size() - 2);
    const size_t colon = content.find(':');
    std::string name = content;
    if (colon != std::string::npos) {
        name = content.substr(0, colon);
        tag.m_Argument = content.substr(colon + 1);
        // The leading decimal number, 0 without one; held below overflow.
        int64_t value = 0;
        for (char c : tag.m_Argument) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            // Clamping at each digit keeps value * 10 far inside 64 bits; "500ms" gives 500 and
            // stops at the m.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
        }
        tag.m_Value = static_cast<int32_t>(value);
    }
    if (name == "setspeed") {
        tag.m_Kind = TeletypeTag::SetSpeed;
    } else if (name == "pause") {
        tag.m_Kind = TeletypeTag::Pause;
    } else if (name == "shortpause") {
        tag.m_Kind = TeletypeTag::Pause;
        // Set after the number is parsed, so the 200 ms hold whatever argument the tag carries.
        tag.m_Value = 200;
    } else if (name == "sound") {
        tag.m_Kind = TeletypeTag::Sound;
    }
    return tag;
}

std::string StripTeletypeTags(const std::string& text) {
    std::string out;
    for (const std::string& word : TeletypeText::SplitAtBlanks(text)) {
        if (TeletypeText::IsTagWord(word)) continue;
        out += word;
        // Each kept word brings its own blank, so "hi there" comes out with one at the end.
        out += ' ';
    }
    return out;
}

void TeletypeText::Start(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (&text != &m_Text) m_Text = text;
    m_Finished.store(false, std::memory_order_relaxed);
    // The last start wins over one the render thread has not taken yet.
    m_ClearPending = m_Text.empty();
    m_StartPending = !m_Text.empty();
    m_RevealStart = TeletypeNowMs();
    m_RevealBase = 0;
    m_Revealed.store(0, std::memory_order_relaxed);
    // Both speeds go back to 50 characters a second, so a speed meant for this text has to be set
    // after Start.
    m_Speed = 50;
    m_DefaultSpeed = 50;
}

void TeletypeText::SetSpeed(int charactersPerSecond) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Counting afresh from here keeps the new speed from applying to time gone by. After 2 s at
    // 50, 100 characters show; at speed 10 with the old start and base the target would be 20, and
    // the text would stand still for 8 s more.
    m_RevealStart = TeletypeNowMs();
    m_RevealBase = m_Revealed.load(std::memory_order_relaxed);
    m_Speed = charactersPerSecond == -1 ? m_DefaultSpeed : charactersPerSecond;
}

void TeletypeText::SetDefaultSpeed(int charactersPerSecond) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DefaultSpeed = charactersPerSecond;
}

void TeletypeText::AddSound(const std::string& effectName) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TypingSounds.push_back(effectName);
}

bool TeletypeText::IsIdle() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Words stay after the last character is shown, so a finished text is not idle until an empty
    // one clears it.
    return !m_HasWords.load(std::memory_order_relaxed) && !m_StartPending;
}

// Font and colour are read when a text is laid out, so they do not alter words already placed; bus
// and rate are read at each typing sound.
void TeletypeText::SetStyle(FontInfo* font, uint32_t color, int soundBus, float soundRate) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Font = font;
    m_Color = color;
    m_SoundBus = soundBus;
    m_SoundRate = soundRate;
}

void TeletypeText::Layout(const std::string& text, FontInfo* font, uint32_t color) {
    if (!font) {
        Game* game = Game::Get();
        font = game ? &game->m_FontRajdhaniBold2 : nullptr;
    }
    const float blank = font ? font->GetTextWidth(" ", m_Size, m_ScreenMode) : 0.0f;
    const sf::Color colour(color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu, (color >> 24) & 0xFFu);
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    for (const std::string& word : SplitAtBlanks(text)) {
        auto laid = std::make_unique<TeletypeWord>();
        if (IsTagWord(word)) {
            laid->m_IsTag = true;
            laid->m_Tag = ParseTag(word);
            m_Words.push_back(std::move(laid));
            continue;
        }
        const float w = font ? font->GetTextWidth(word, m_Size, m_ScreenMode) : 0.0f;
        // The blank after the word counts towards the width. With wrap 1.0, blank 0.02 and words
        // of 0.3, three words start at 0, 0.32 and 0.64; the fourth would reach 1.28 and goes to
        // the next line.
        if (x + w + blank > m_WrapWidth) {
            x = 0.0f;
            y += m_LineHeight;
        }
        laid->m_Word = word;
        laid->m_X = x;
        laid->m_Y = y;
        laid->m_Width = w;
        laid->m_Size = m_Size;
        laid->m_ShownText.SetFont(font, m_Size, m_ScreenMode);
        laid->m_ShownText.SetColors(colour, sf::Color(0, 0, 0, 0));
        m_Words.push_back(std::move(laid));
        height = std::max(height, y + m_Size);
        x += w + blank;
    }
    m_TextHeight.store(height, std::memory_order_relaxed);
}

// Expects m_Mutex to be held. That mutex is not recursive, so calling SetSpeed from here would
// deadlock; the speed tag does the same steps directly.
void TeletypeText::RunTag(const TeletypeTag& tag, int32_t now) {
    switch (tag.m_Kind) {
        case TeletypeTag::SetSpeed:
            m_Speed = tag.m_Value == -1 ? m_DefaultSpeed : tag.m_Value;
            m_RevealStart = now;
            m_RevealBase = m_Revealed.load(std::memory_order_relaxed);
            break;
        case TeletypeTag::Pause:
            m_Paused = true;
            m_PauseStart = now;
            m_PauseLength = tag.m_Value;
            break;
        case TeletypeTag::Sound:
            if (tag.m_Argument == "dataSurge") PlayStorySound("staticDischarge", 0.5f, 0, 1.0f);
            break;
        default: break;
    }
}

void TeletypeText::PlayTypingSound() {
    if (m_TypingSounds.empty()) return;
    const size_t pick = static_cast<size_t>(platform::Rand()) % m_TypingSounds.size();
    // PlayStorySound takes the race-effect lock while Update holds m_Mutex, so code holding that
    // lock must not call a method here that takes m_Mutex.
    PlayStorySound(m_TypingSounds[pick], 1.0f, m_SoundBus, m_SoundRate);
}

void TeletypeText::Update() {
    // 1. Take a started text (or a clear) over from the main thread.
    std::string laidText;
    bool layout = false;
    FontInfo* font = nullptr;
    uint32_t color = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        font = m_Font;
        color = m_Color;
        if (m_ClearPending || m_StartPending) {
            layout = true;
            if (m_ClearPending) {
                m_ClearPending = false;
                m_StartPending = false;
            } else {
                m_StartPending = false;
                m_LeadingTagPending = true;
                m_Paused = false;
                m_LayoutTime = TeletypeNowMs();
                laidText = m_Text;
            }
        }
    }
    if (layout) {
        m_Words.clear();
        m_TextHeight.store(0.0f, std::memory_order_relaxed);
        // A cleared text shows nothing this frame.
        if (laidText.empty()) {
            m_HasWords.store(false, std::memory_order_relaxed);
            return;
        }
        // Layout works on the copied text outside the lock, so font measuring does not hold up
        // Start or the setters.
        Layout(laidText, font, color);
        m_HasWords.store(!m_Words.empty(), std::memory_order_relaxed);
    }

    // 2. The reveal, under the lock the speed setters take.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A new text started since the layout waits for the next frame's.
        if (m_StartPending || m_ClearPending) return;
        const int32_t now = TeletypeNowMs();
        // Only the first word runs as a leading tag (a second one in a row waits
        // for the reveal to pass a visible word).
        if (m_LeadingTagPending) {
            m_LeadingTagPending = false;
            if (!m_Words.empty() && m_Words.front()->m_IsTag) RunTag(m_Words.front()->m_Tag, now);
        }
        // The count restarts when the pause ends, so the paused time earns no characters.
        if (m_Paused && now - m_PauseStart > m_PauseLength) {
            m_Paused = false;
            if (m_Speed == -1) m_Speed = m_DefaultSpeed;
            m_RevealStart = now;
            m_RevealBase = m_Revealed.load(std::memory_order_relaxed);
        }
        // At speed 50 and base 0, 119 ms give 5.95, cut to 5; with 3 already shown, two more
        // follow in this pass.
        const int32_t target =
            static_cast<int32_t>(static_cast<float>(m_Speed) * (static_cast<float>(now - m_RevealStart) / 1000.0f) +
                                 static_cast<float>(m_RevealBase));
        // Reveals one character a turn until it catches up with target, runs out of words or a tag
        // sets m_Paused.
        while (!m_Paused) {
            // A text without words (an empty line) is finished at the update
            // after the one that cleared it, so a list of lines rolls on past it.
            if (m_Words.empty()) {
                FlipTypingToggle();
                m_Finished.store(true, std::memory_order_relaxed);
                break;
            }
            const int32_t revealed = m_Revealed.load(std::memory_order_relaxed);
            if (target <= revealed) {
                FlipTypingToggle();
                break;
            }
            // Tags and empty words have no characters left to show, so the search passes over
            // them.
            size_t next = m_Words.size();
            for (size_t i = 0; i < m_Words.size(); ++i)
                if (m_Words[i]->m_Shown < m_Words[i]->m_Word.size()) {
                    next = i;
                    break;
                }
            // Reached only when target passes the full count, so m_Finished comes a moment after
            // the last character, and later still behind a closing pause tag.
            if (next == m_Words.size()) {
                FlipTypingToggle();
                m_Finished.store(true, std::memory_order_relaxed);
                break;
            }
            TeletypeWord& word = *m_Words[next];
            ++word.m_Shown;
            word.m_ShownText.SetString(word.m_Word.substr(0, word.m_Shown));
            m_Revealed.store(revealed + 1, std::memory_order_relaxed);
            // The tags right after a word run as its last character shows.
            if (word.m_Shown == word.m_Word.size())
                for (size_t i = next + 1; i < m_Words.size() && m_Words[i]->m_IsTag; ++i)
                    RunTag(m_Words[i]->m_Tag, now);
            if (FlipTypingToggle()) PlayTypingSound();
        }
    }

    // 3. Draw every visible word; unrevealed ones hold an empty text. Without
    // GL (a test's game) there is nothing to draw into.
    if (glUseProgram == nullptr) return;
    for (auto& word : m_Words)
        if (!word->m_IsTag && word->m_Shown > 0)
            word->m_ShownText.Draw(m_OriginX + word->m_X, m_OriginY + word->m_Y, 1.0f);
}
