/*
 * Shows one dialog line, either through the speaker display or as a wrapped text box with input
 * prompts. The constructor picks the form by whether a speaker was given, and Draw follows it.
 * During its life the box can stand behind game-wide highlights, a tutorial step and the count of
 * speaking dialogs; the destructor gives these back and fires the follow-up event. OnRemove
 * cancels that event, so it has to run before destruction to have an effect.
 */
#include "render/DialogParticle.h"

#include <GL/glew.h>

#include <utility>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "story/DialogBase.h"
#include "story/StorySpeakers.h"
#include "story/TeletypeText.h"
#include "ui/Narrator.h"

// text is read for m_DisplayText and then moved into m_RawText. Members initialise in declaration
// order, so m_DisplayText must stay declared ahead of m_RawText.
DialogParticle::DialogParticle(std::string text, std::string speaker, float duration)
    : m_DisplayText(ExpandControlPlaceholders(text)), m_RawText(std::move(text)) {
    m_InWorld = false;
    m_Layer = 1;
    const Game* game = Game::Get();
    // At speed 1.5 a duration of 6 becomes a lifetime of 4. The speed is sampled once here, so a
    // later change does not adjust the box.
    const double speed = game ? game->CurrentGameSpeed() : 1.0;
    // The box lasts its duration in song time; a speed of 0 would never end it.
    m_Lifetime = speed > 0.0 ? static_cast<float>(duration / speed) : duration;
    if (!speaker.empty()) {
        m_HasSpeaker = true;
        m_Speaker = speaker;
        m_Display.InvokeSetUp();
        m_Display.StartLine(m_DisplayText, speaker, true);
        // Paired with the fetch_sub in the destructor through m_HasSpeaker; changing that flag in
        // between would unbalance the count.
        g_LiveSpeakingDialogs.fetch_add(1);
    }
}

DialogParticle::~DialogParticle() {
    if (Game* game = Game::Get()) {
        if (m_HighlightBoostCharges) game->m_HighlightBoostCharges.store(false);
        if (m_HighlightHealth) game->m_HighlightHealth.store(false);
        int32_t kind = m_ButtonsTutorialKind;
        // Resets the step only if it still holds this box's kind, so a step set since by another
        // box survives. A failed exchange overwrites its first argument, hence the local copy.
        game->m_ButtonsTutorialStep.compare_exchange_strong(kind, 0);
        if (!m_NextDialogEvent.empty()) game->TriggerDialogEvent(m_NextDialogEvent, true);
    }
    if (m_HasSpeaker) g_LiveSpeakingDialogs.fetch_sub(1);
}

void DialogParticle::OnRemove() { m_NextDialogEvent.clear(); }

void DialogParticle::Narrate() {
    const std::string text = StripTeletypeTags(m_RawText);
    Narrator::Get().Narrate(m_HasSpeaker ? SpeakerNarrationName(m_Speaker) + " says " + text : text, false, true, false);
}

// Bit n of the controller mask stands for input n: inputs 0 and 3 give 1 + 8 = 0x9. Keep both in
// step when editing a case, since Draw uses the inputs for device 0 and the mask for other
// devices.
DialogPromptSet DialogPromptsForKind(int kind, int rhythmInputMode) {
    DialogPromptSet set;
    const bool fewInputs = rhythmInputMode == 2 || rhythmInputMode == 4;
    switch (kind) {
        case 1: set.inputs[0] = fewInputs ? 2 : 4; set.controllerMask = fewInputs ? 0x4u : 0x10u; break;
        case 2: set.inputs[0] = 0; set.inputs[1] = 3; set.controllerMask = 0x9u; break;
        case 3: set.inputs[0] = 5; set.inputs[1] = 6; set.controllerMask = 0x60u; break;
        case 4: set.inputs[0] = 7; set.inputs[1] = 8; set.controllerMask = 0x180u; break;
        case 5: set.inputs[0] = 11; set.inputs[1] = 12; set.controllerMask = 0x1800u; break;
        case 6: set.inputs[0] = 9; set.controllerMask = 0x200u; break;
        case 7: set.inputs[0] = 1; set.inputs[1] = 2; set.controllerMask = 0x6u; break;
        default: break;
    }
    return set;
}

void DialogParticle::Draw(int64_t nowMs, float step) {
    (void)nowMs;
    (void)step;
    Game* game = Game::Get();
    // Without GL (a test's registry) there is nothing to draw into.
    if (!game || game->Editing() != 0 || glUseProgram == nullptr) return;
    if (m_HasSpeaker) {
        m_Display.SetRect(ScreenRect{0.175f, 0.8f, 1.25f, 0.2f}, kKeepScaleMode);
        m_Display.Draw();
        return;
    }
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed));
    // Centres the layout column in the window: a width of 1920 with a layout of 1440 starts at
    // 240. The cast drops fractions to land on a whole pixel.
    const float left = static_cast<float>(static_cast<int>(W * 0.5f - U * 0.5f));
    if (m_NeedsWrap) {
        m_NeedsWrap = false;
        WrapTextToLines(&game->m_FontRajdhaniRegular, 0.04f, 1, m_DisplayText, m_Lines, static_cast<int>(U));
    }
    const int kind = m_ButtonsTutorialKind;
    float base = kind != 0 ? 0.3f : 0.1f;
    game->SetPackedColor(0, 0, 0, 170);
    // Height follows the line count: two lines without a tutorial give 0.12 + 0.1 + 0.05 = 0.27 of
    // the window. Wrapping must come first, or m_Lines would still be empty.
    DrawFilledRect(*game, nullptr,
                   ScreenRect{left, H * 0.05f, U, H * (static_cast<float>(m_Lines.size()) * 0.06f + base + 0.05f)});
    const int device = game->m_LastInputDevice.load(std::memory_order_relaxed);
    if (kind != 0 && device == 1) base += 0.06f;
    for (auto& line : m_Lines) {
        line->m_Centered = true;
        line->Draw(0.0f, base, 1.0f);
        base += 0.06f;
    }
    const DialogPromptSet prompts = DialogPromptsForKind(kind, game->m_NumberOfRhythmInputs);
    // A negative first input means the kind has no prompt, so the text stands alone.
    if (prompts.inputs[0] < 0) return;
    if (device == 0) {
        if (kind == 1) {
            game->DrawInputPrompt(prompts.inputs[0], {H * 0.75f + left, H * 0.1f, H * 0.1f, H * 0.1f}, 1.0f);
        } else if (prompts.inputs[1] < 0) {
            game->DrawInputPrompt(prompts.inputs[0], {U * 0.45f + left, H * 0.1f, U * 0.1f, H * 0.1f}, 1.0f);
        } else {
            game->DrawInputPrompt(prompts.inputs[0], {U * 0.4f + left, H * 0.1f, U * 0.1f, H * 0.1f}, 1.0f);
            game->DrawInputPrompt(prompts.inputs[1], {U * 0.55f + left, H * 0.1f, U * 0.1f, H * 0.1f}, 1.0f);
        }
    } else {
        game->DrawControllerDiagram(prompts.controllerMask, {U * 0.35f + left, H * 0.05f, U * 0.3f, H * 0.15f}, 1.0f);
    }
}
