/*
 * Runs a modal list of item cards that two threads use: the main thread handles input and replaces
 * cards, the render thread draws them. The card vector is touched only under its mutex, while the
 * selected index is atomic. HandleInput first collects a frame's events, then acts on back or
 * choose, and passes the chosen item to the owner's callback. The callback's answer decides
 * between closing the list and refreshing the card.
 */
#include "story/ItemListUI.h"

#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <SFML/Window/Keyboard.hpp>

#include "core/Game.h"
#include "library/LibraryCanvas.h"
#include "story/ItemDisplay.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutSounds.h"

ItemListUI::ItemListUI() = default;

// Takes the list off the focus stack even if Close was never called, so no pointer to a destroyed
// list stays there.
ItemListUI::~ItemListUI() { SetModalFocus(this, false); }

// Replaces all cards under the lock, since the render thread may be walking the vector. A null
// item is allowed and gives a "- NONE -" card.
void ItemListUI::SetItems(const std::vector<LoadoutItem*>& items) {
    std::lock_guard<std::mutex> lock(m_CardsMutex);
    m_Cards.clear();
    for (LoadoutItem* item : items) {
        auto card = std::make_unique<ItemDisplay>();
        card->m_Parent = this;
        card->SetItem(item);
        m_Cards.push_back(std::move(card));
    }
    m_SelectedIndex = 0;
}

void ItemListUI::Close() {
    SetModalFocus(this, false);
    if (m_CloseCallback) m_CloseCallback();
}

void ItemListUI::HandleInput() {
    UIBase::HandleInput();
    Game* game = Game::Get();
    if (!game) return;
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_CardsMutex);
        count = static_cast<int32_t>(m_Cards.size());
    }
    auto move = [&](int step) {
        const int32_t from = m_SelectedIndex;
        // The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs bounds
        // in order. At the ends the index stays put: with three cards, a step down from 2 gives 2
        // and plays no sound.
        const int32_t to = std::clamp(from + step, 0, std::max(count - 1, 0));
        if (to == from) return;
        m_SelectedIndex = to;
        PlayCursorMoveSound();
    };
    // Only noted in the loops and acted on afterwards, so all moves of the frame count before a
    // choice, and back wins if both came in.
    bool back = false, choose = false;
    for (const sf::Event& e : game->m_FrameEvents) {
        if (e.type != sf::Event::KeyPressed) continue;
        const int key = e.key.code;
        if (key == sf::Keyboard::W || key == sf::Keyboard::Up) move(-1);
        if (key == sf::Keyboard::S || key == sf::Keyboard::Down) move(1);
        if (key == sf::Keyboard::Escape) back = true;
        if (key == sf::Keyboard::Return) choose = true;
    }
    // Buttons 8 and 14 act like Up, 9 and 15 like Down, 3 like Escape and 2 like Return.
    for (const ControllerEvent& e : game->m_FrameControllerEvents) {
        if (e.released) continue;
        if (e.button == 8 || e.button == 14) move(-1);
        if (e.button == 9 || e.button == 15) move(1);
        if (e.button == 3) back = true;
        if (e.button == 2) choose = true;
    }
    if (back) {
        Close();
        PlayMenuSelectionSound();
        return;
    }
    if (choose) {
        PlayMenuSelectionSound();
        const int32_t index = m_SelectedIndex;
        LoadoutItem* item = nullptr;
        bool valid = false;
        {
            // Held just long enough to copy the item pointer. The callback runs without the lock,
            // because std::mutex is not recursive and a callback that calls SetItems would
            // otherwise deadlock.
            std::lock_guard<std::mutex> lock(m_CardsMutex);
            valid = index >= 0 && index < static_cast<int32_t>(m_Cards.size());
            if (valid) item = m_Cards[static_cast<size_t>(index)]->GetItem();
        }
        if (m_ChooseCallback && valid) {
            if (m_ChooseCallback(item)) {
                Close();
                return;
            }
            // The callback may have replaced the cards, so the index is checked again. Setting the
            // same item once more marks the card stale, and its texts are filled again at the next
            // Draw.
            std::lock_guard<std::mutex> lock(m_CardsMutex);
            if (index < static_cast<int32_t>(m_Cards.size()))
                m_Cards[static_cast<size_t>(index)]->SetItem(m_Cards[static_cast<size_t>(index)]->GetItem());
        }
    }
    std::lock_guard<std::mutex> lock(m_CardsMutex);
    for (size_t i = 0; i < m_Cards.size(); ++i) {
        // Cards are 0.15 high and stacked without gaps, so the third starts at 0.5.
        m_Cards[i]->SetRect({0.2f, 0.2f + 0.15f * static_cast<float>(i), 0.6f, 0.15f}, 2);
        m_Cards[i]->HandleInput();
    }
}

void ItemListUI::Draw() {
    const ScreenRect r = GetRect();
    FillLoadoutRect({r.x, r.y - 0.009f, r.w, r.h}, sf::Color(0, 0, 0, 255));
    const ScreenRect line = MakeScreenRect(2, r.x, r.y + 0.0575f, 0.694f, 0.0f);
    Canvas().Line(line.x, line.y, line.x + line.w, line.y, sf::Color(255, 255, 255, 255));
    Canvas().Text(m_Caption, r.x, r.y, 1.0f);
    // Read once, so a move during drawing cannot highlight two cards or none in the same frame.
    const int32_t selected = m_SelectedIndex;
    std::lock_guard<std::mutex> lock(m_CardsMutex);
    for (size_t i = 0; i < m_Cards.size(); ++i) {
        const bool isSelected = static_cast<int32_t>(i) == selected;
        // The selected card is opaque and framed, the others are drawn at 0.4 without the frame.
        m_Cards[i]->Draw(r.x, r.y + 0.099f + 0.15f * static_cast<float>(i), m_ShowPrices, isSelected ? 1.0f : 0.4f,
                         isSelected, false);
    }
}
