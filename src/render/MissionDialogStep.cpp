/*
 * Decides what one mission dialog entry does at the current beat, without changing the game
 * itself. The caller passes the JSON entry and a context and gets back a decision: wait, advance
 * past a skipped entry, or advance and apply the values read. The trigger is tested first, then
 * the duration is worked out, then the skip conditions, and only an entry that passes them has its
 * text and effects read.
 */
#include "render/MissionDialogStep.h"

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "song/Song.h"

DialogStepDecision DecideDialogEntry(const nlohmann::json& entry, const DialogStepContext& context) {
    DialogStepDecision decision;
    if (!entry.is_object()) {
        Logger::Get() << "mission dialog: entry is not an object, skipped\n";
        // Advancing past a malformed entry keeps it from blocking the entries after it.
        decision.advance = true;
        decision.skipped = true;
        return decision;
    }
    bool isTimed = false;
    const float triggerSeconds = ReadOnEventTrigger(entry, context.song, isTimed);
    // An "onEvent" entry holds the list until its event moves the index.
    if (!isTimed || !(context.drawBeat > SecondsToBeats(triggerSeconds))) return decision;
    decision.advance = true;

    decision.duration = JsonGetFloatOr(entry, "duration", 8.0f);
    const float durationBeats = JsonGetFloatOr(entry, "durationBeats", -1.0f);
    // A length in beats overrides the one in seconds, with -1 meaning none given. Without a song
    // 128 BPM is assumed, so 16 beats last 7.5 s.
    if (durationBeats != -1.0f) {
        const Song* song = context.song;
        decision.duration =
            song ? static_cast<float>(song->PositionToSeconds(durationBeats)) : 60.0f / 128.0f * durationBeats;
    }

    int kind = JsonGetIntegerOr(entry, "buttonstutorial", 0);
    const bool threeOrFour = context.numberOfRhythmInputs == 3 || context.numberOfRhythmInputs == 4;
    bool skip = (kind == 3 && !context.rhythmInput5Used) || (kind == 4 && !context.rhythmInput7Used) ||
                (kind == 7 && threeOrFour);
    // This comes after the skip test on purpose of order: a kind 2 entry turned into 7 is still
    // shown, while an entry written as 7 is skipped with three or four inputs.
    if (kind == 2 && threeOrFour) kind = 7;
    if (JsonGetBoolOr(entry, "holdTutorial", false) && context.holdsDisabled) skip = true;
    if (JsonGetBoolOr(entry, "narrationOnly", false) && context.narration != 1) skip = true;
    if (JsonGetBoolOr(entry, "standardOnly", false) && context.missionDifficulty != 1) skip = true;
    // A skipped entry still reports advance and its duration; the text and effects keep their
    // defaults.
    if (skip) {
        decision.skipped = true;
        return decision;
    }

    const std::string text = JsonGetOptionalString(entry, "text").value_or("");
    decision.text = context.audibleCues ? JsonGetOptionalString(entry, "audioModeText").value_or(text) : text;
    decision.speaker = JsonGetOptionalString(entry, "speaker").value_or("");
    decision.dialogType = JsonGetOptionalString(entry, "dialogtype").value_or("");
    decision.buttonsTutorialKind = kind;
    decision.boostDisabledForTutorial =
        JsonGetBoolOr(entry, "BoostDisabledForTutorial", false) && context.missionDifficulty == 1;
    decision.highlightHealth = JsonGetBoolOr(entry, "hilighthealth", false);
    decision.highlightBoostCharges = JsonGetBoolOr(entry, "hilightboostcharges", false);
    // A missing key keeps the context's current setting, whereas the flags around it fall back to
    // false.
    decision.trainingWheels = JsonGetBoolOr(entry, "trainingwheels", context.trainingWheels);
    decision.shakeCamera = JsonGetBoolOr(entry, "shakeCamera", false);
    decision.rivalBoost = JsonGetFloatOr(entry, "rivalBoost", 0.0f);
    decision.playerBoost = JsonGetFloat(entry, "playerBoost");
    decision.playerHealth = JsonGetFloat(entry, "playerHealth");
    decision.stayAheadDistanceSeconds = JsonGetFloatOr(entry, "stayAheadDistanceSeconds", -1.0f);
    return decision;
}
