#pragma once
#include <SFML/Window/Event.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/InputEvents.h"
#include "graphics/RenderText.h"
#include "ui/UIBase.h"

class FontInfo;
class Menu;

// One row of a menu. Rows are owned by whoever declares them; the menu only
// points at them, so a row must outlive its membership.
class MenuItem : public UIBase {
public:
    using ChangeCallback = void (*)(void* context, MenuItem* item);

    MenuItem() = default;
    // A row labelled before it joins a menu (the Game's own rows).
    explicit MenuItem(std::string label);

    // Scale mode, fonts and texts from the menu; does not add the row to it.
    void Init(Menu* menu, const std::string& label, const std::string& help, ChangeCallback callback,
              void* context);

    bool OnMouseReleased() override;
    void OnHoverEnter() override;

    virtual void RefreshValueText() {}
    virtual bool HasArrows() const { return false; }
    virtual ScreenRect GetBounds(float x, float y);
    // Draws the row; returns the height it takes.
    virtual float DrawRow(float x, float y);
    // After every row of the menu is laid out (overlays drawn over the menu).
    virtual void AfterLayout() {}
    virtual bool OnKeyPressed(int key) {
        (void)key;
        return false;
    }
    // Every event of the frame while this row captures its menu's input.
    virtual void OnCaptureEvent(const sf::Event& event) { (void)event; }
    virtual bool OnAction(const ControllerEvent& event) {
        (void)event;
        return false;
    }
    virtual void Change(bool towardsLeft) { (void)towardsLeft; }
    virtual void NarrateValue() {}
    virtual std::string GetLabel() const { return m_Text; }
    virtual std::string GetNarrationText() const { return SpokenLabel(); }
    virtual std::string GetHelpText() const { return m_HelpText.GetString(); }
    virtual void SetFont(FontInfo* font, float size);

    void SetLabel(const std::string& label);
    void SetHelpText(const std::string& help);
    void SetColor(uint32_t rgba) { m_Color = rgba; }
    float GetLabelWidth() const { return m_LabelText.GetWidthInMode(m_ScaleMode); }
    bool IsSelected() const;
    // The menu draws its rows' value texts under its lock on the render thread,
    // while a row's value changes on the main thread: hold this while changing them.
    std::unique_lock<std::recursive_mutex> LockRows();
    // Which arrow the mouse is nearer to; both false unless the mouse is in use
    // and this row is selected.
    void GetArrowHighlight(bool& left, bool& right) const;

    int32_t m_Index = -1;
    // The label as written.
    std::string m_Text;
    // The label without a trailing "...", for speech (empty when it has none).
    std::string m_NarrationLabel;
    RenderText m_LabelText;
    RenderText m_HelpText;
    std::string m_Help;
    RenderText m_LeftArrowText;
    RenderText m_RightArrowText;
    float m_ArrowSpacing = 0.14f;
    float m_RowY = 0.0f;
    Menu* m_Menu = nullptr;
    ChangeCallback m_ChangeCallback = nullptr;
    void* m_ChangeCallbackContext = nullptr;
    // 0xRRGGBBAA; the alpha byte is replaced when drawn.
    uint32_t m_Color = 0xFFFFFFFFu;
    // Extra space above the row, in window heights.
    float m_SpaceBefore = 0.0f;
    // One more line height below the row.
    bool m_GapAfter = false;
    // Greyed: shown, never selected, clicks ignored. The render thread reads it.
    std::atomic<bool> m_Disabled{false};
    // Drawn faint like a greyed row, yet still selectable (a command that has
    // nothing to do yet). The render thread reads it.
    std::atomic<bool> m_Dimmed{false};
    // Not there at all: the menu neither lays it out, draws it nor selects it.
    // The render thread reads it.
    std::atomic<bool> m_Hidden{false};

protected:
    // The speech form of the label; a menu bar's title adds its access key.
    std::string SpokenLabel() const;
    // ", " and the help, or nothing without help.
    std::string HelpPart() const { return m_Help.empty() ? std::string() : ", " + m_Help; }
    float LineHeight() const;
    float ArrowXOffset() const;
    // Value texts: the mono font at the menu's line height, once per Init
    // (SetFont may choose another).
    void PrepareValueText(RenderText& text, int screenMode);
    bool m_ValueFontSet = false;
    // The label, then the value text beside it, faded on a disabled row unless
    // told not to (binding rows keep their value readable).
    float DrawValueRow(RenderText& valueText, float x, float y, bool fadeWhenDisabled = true);
    // The space from the label to past the ">" arrow.
    ScreenRect ArrowBounds(float x, float y) const;
    // The "SettingAdjust" sound of a changed value.
    static void PlaySettingAdjust();
};
