#include "campaign/requirements/DeepSequenceRequirement.h"

#include <limits>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "race/Car.h"

void DeepSequenceRequirement::SetUpTrack(Song* song, Track* track, MissionNode* mission) {
    (void)song;
    (void)track;
    (void)mission;
    Game* game = Game::Get();
    if (!game || !game->m_WorldEditor) return;
    WorldEditor& world = *game->m_WorldEditor;
    // The whole track runs under water.
    world.m_ShowWater = true;
    world.m_WaterLevel.m_Timeline.m_Nodes.clear();
    world.m_WaterLevel.m_Timeline.SetValue(Position(0.0f), std::numeric_limits<float>::max(), 0);
}

void DeepSequenceRequirement::PrepareRig(Car& rig) {
    // A full gauge of air at the start; the rivals breathe as they like.
    if (rig.IsPlayer()) RelaxedStore(rig.m_BoostPower, rig.GetBoostCapacity());
}
