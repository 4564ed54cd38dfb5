// Call-and-response sections and the generators of the two accessible game
// modes. Both start from the standard generator; their cue stages come later.
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "song/Song.h"

double CallAndResponseSectionBeats() {
    if (t_CurrentMission && t_CurrentMission->m_ButtonTutorial != 0) return 4.0;
    const Game* game = Game::Get();
    switch (game ? game->m_CnrSectionSize : 0) {
        case 1: return 2.0;
        case 2: return 8.0;
        default: return 4.0;  // 0, and anything the options never write
    }
}

Song::CallAndResponseSection Song::GetCallAndResponseSection(float position, const Car& /*rig*/) const {
    CallAndResponseSection section;
    const int i = m_TempoMap.IndexAtOrBefore(position);
    if (i >= 0) section.m_Start = m_TempoMap.m_Nodes[static_cast<size_t>(i)].m_Position.value;
    section.m_Beats = CallAndResponseSectionBeats();
    return section;
}

void Song::GenerateCallAndResponseCommands(int player) { GenerateStandardCommands(player); }

void Song::GenerateAudibleCueCommands(int player) { GenerateStandardCommands(player); }
