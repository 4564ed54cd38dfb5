// The computer rigs of a race start: who races, where each starts, how it looks
// and how well it plays; and the players' looks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/rivals/AttackerType.h"
#include "race/rivals/BlockerType.h"
#include "race/rivals/PaceCarBehavior.h"
#include "race/rivals/PatrolBehavior.h"
#include "race/rivals/PatrolType.h"
#include "race/rivals/RaceBehavior.h"
#include "race/rivals/RacerType.h"
#include "race/rivals/StayAheadBehavior.h"
#include "race/rivals/StayAheadType.h"

namespace {

// The strategy (and, for patrols, the behaviour) of a mission's "rivaltype";
// the attacker installs its own behaviour when it first decides.
void InstallRivalStrategy(Car& car, int type) {
    switch (type) {
        case 1: car.SetAIType<BlockerType>(); break;
        case 2: car.SetAIType<AttackerType>(); break;
        case 3:
            car.SetAIType<StayAheadType>();
            car.m_Ranked = false;
            break;
        case 4:
            car.SetAIType<PatrolType>();
            car.SetAIBehavior<PatrolBehavior>();
            car.m_Ranked = false;
            break;
        default: car.SetAIType<RacerType>(); break;
    }
}

// The lateral start of a computer rig: either side of the middle in turn.
void PlaceRival(Car& car, size_t j, int64_t s) {
    const float x = (j % 2 == 1) ? 4.0f : -4.0f;
    car.m_Lateral = {s - 44100, 0.0f, x};
    car.m_LateralQueue.enqueue(car.m_Lateral);
}

}  // namespace

void Game::SetUpRivalCars(int64_t s) {
    Logger& log = Logger::Get();
    MissionNode* mission = t_CurrentMission;

    // 24. Last race's computer rigs go through the entity deletion list.
    log << "\tset up rival cars\n";
    for (Car* car : m_ComputerCars)
        if (car && !car->IsDead()) car->Destroy();
    m_ComputerCars.clear();

    // 25. The rivals of the mission or of the arcade settings.
    if (mission && mission->m_RevealsHiddenNotes) {
        log << "\tset up reridoda\n";
        Car* car = Entity::Create<Car>();
        m_ComputerCars.push_back(car);
        StayAheadType* type = car->SetAIType<StayAheadType>();
        car->SetAIBehavior<StayAheadBehavior>();
        car->SyncClock(s, s + 8820, 44100);
        car->m_RigAppearance = &m_PlayerRigAppearances[1];
        car->m_Ranked = false;
        const double lead = std::clamp(static_cast<double>(mission->m_StayAheadStartOffsetSeconds), -1.0e6, 1.0e6);
        type->m_Lead = static_cast<int64_t>(lead * 44100.0);
    } else {
        log << "\tset up rival cars - general\n";
        int n = mission ? mission->m_NumRivals : m_ArcadeRivalCount;
        if (!mission && m_RaceMode == 1) n = 0;
        n = std::clamp(n, 0, 64);
        int type = mission ? mission->m_RivalType : 0;
        if (type < 0 || type > 4) {
            log << "mission \"rivaltype\" " << type << " is unknown: racer\n";
            type = 0;
        }
        for (int j = 0; j < n; ++j) {
            Car* car = Entity::Create<Car>();
            m_ComputerCars.push_back(car);
            car->SetAIBehavior<RaceBehavior>();
            // Outside a mission the rigs keep the racer every rig is made with.
            if (mission) InstallRivalStrategy(*car, type);
        }
        // Three or more start 0.2 s and 0.1 s ahead, then 0.1 s, 0.2 s ...
        // behind; one or two 0.1 s ahead and behind.
        const double behind = mission ? static_cast<double>(mission->m_RivalsStartBehindSeconds) : 0.0;
        const auto h = static_cast<int64_t>(behind * -44100.0);
        int64_t o = n >= 3 ? 8820 : 4410;
        for (int j = 0; j < n; ++j) {
            m_ComputerCars[static_cast<size_t>(j)]->SyncClock(s, s + h + o, 44100);
            o -= (o == 4410) ? 8820 : 4410;
        }
        // Patrols spread over the first 55 seconds of track time.
        if (mission && type == 4 && n > 0) {
            const auto spacing = static_cast<int64_t>(11.0 / n * 220500.0);
            for (int j = 0; j < n; ++j) m_ComputerCars[static_cast<size_t>(j)]->SyncClock(s, j * spacing, 44100);
        }
    }

    // 26. The extra racer.
    if (mission && mission->m_SpawnDoctor) {
        Car* car = Entity::Create<Car>();
        m_ComputerCars.push_back(car);
        car->SetAIType<RacerType>();
        car->SetAIBehavior<RaceBehavior>();
        car->SyncClock(s, s + 8820, 44100);
    }

    // 27. The pace car starts level with the players.
    if ((m_CurrentCourse && m_RaceMode != 1) || (mission && mission->HasPaceCarRequirement())) {
        Car* car = Entity::Create<Car>();
        m_ComputerCars.push_back(car);
        car->m_IsPaceCar = true;
        car->m_Ranked = false;
        car->m_RigAppearance = &m_PaceCarAppearance;
        car->SetAIType<RacerType>();
        car->SetAIBehavior<PaceCarBehavior>();
        car->SyncClock(s, s, 44100);
    }

    // 28.-29. Levels, ranked order, looks, colour and lanes.
    const int32_t d = m_PlayerRigs[0].m_RigLevel;
    if (mission) mission->OnRankedRaceLost();
    log << "\treset rival cars\n";
    std::vector<int32_t> looks;
    if (mission) looks = mission->m_RivalRigs;
    // An empty list would leave nothing to take a look from.
    if (looks.empty()) looks.push_back(-1);
    int32_t k = 0;
    for (size_t j = 0; j < m_ComputerCars.size(); ++j) {
        Car& car = *m_ComputerCars[j];
        car.m_PlayerIndex = -1;
        RelaxedStore(car.m_RigLevel, d);
        if (car.m_Ranked) car.m_RivalOrdinal = k++;
        if (!car.m_RigAppearance) {
            int32_t a = looks[j % looks.size()];
            if (a < 0 || a > 12) a = platform::Rand() % 8;
            car.m_RigAppearance = &m_RivalAppearances[a % 13];
            car.ResetForRace(a % 13);
        } else {
            car.ResetForRace(-1);
        }
        std::copy(std::begin(m_RivalColor), std::end(m_RivalColor), std::begin(car.m_BodyColor));
        PlaceRival(car, j, s);
        // A computer rig judges the first player's notes.
        car.m_Judgements.m_Notes = m_PlayerRigs[0].m_Judgements.m_Notes;
        car.m_Judgements.m_Holds = m_PlayerRigs[0].m_Judgements.m_Holds;
    }

    // 30.
    SetUpPlayerAppearances(s);

    // 31. Skill falls a little from one rig to the next; the pace car plays perfectly.
    bool assign = true;
    float m = 0.5f;
    if (mission) {
        if (mission->m_RankedRivals) assign = false;
        const int32_t* tier = CurrentMissionDifficulty();
        m = mission->GetRivalAccuracy(tier ? *tier : 0);
    } else {
        const float level = static_cast<float>(std::clamp(m_ArcadeRivalDifficulty, 0, 7));
        m = 0.5f + 0.485f * std::pow(level / 7.0f, 0.4f);
    }
    if (assign) {
        const float step = 0.01f - 0.009f * std::clamp(m, 0.0f, 1.0f);
        for (size_t j = 0; j < m_ComputerCars.size(); ++j) {
            Car& car = *m_ComputerCars[j];
            car.m_AIDifficulty = car.m_IsPaceCar ? 1.0f : m - static_cast<float>(j) * step;
        }
    }

    // 32.
    if (mission) mission->ResetRequirements();
}

void Game::SetUpPlayerAppearances(int64_t s) {
    Logger& log = Logger::Get();
    // A look outside the tables would leave the rig with nothing to draw: the
    // player's own selection stays (kind 0 when that is out of range too).
    auto kindLook = [&](int player) -> const RigAppearance* {
        int kind = m_SelectedRig[player];
        if (kind < 0 || kind > 6) {
            log << "selected rig kind " << kind << " of player " << player + 1 << " is unknown: rig 0\n";
            kind = 0;
        }
        return &m_PlayerRigAppearances[kind];
    };
    if (m_NumPlayers >= 2) {
        if (m_RaceMode == 2) {
            m_PlayerRigs[0].m_Lateral = {s - 44100, 0.0f, -1.1f};
            m_PlayerRigs[1].m_Lateral = {s - 44100, 0.0f, 1.1f};
            for (Car& car : m_PlayerRigs) car.m_LateralQueue.enqueue(car.m_Lateral);
        }
        for (int i = 0; i < 2; ++i) m_PlayerRigs[i].m_RigAppearance = kindLook(i);
        return;
    }
    const RigAppearance* look = kindLook(0);
    if (MissionNode* mission = t_CurrentMission) {
        const int32_t skin = mission->m_PlayerRigSkin;
        if (skin >= 0 && skin <= 6)
            look = &m_PlayerRigAppearances[skin];
        else if (skin != 65535)
            log << "mission \"playerRigSkin\" " << skin << " is unknown: the player's rig\n";
        const int32_t model = mission->m_PlayerRivalModel;
        if (model >= 0 && model <= 12)
            look = &m_RivalAppearances[model];
        else if (model != -1)
            log << "mission \"playerRivalModel\" " << model << " is unknown: the player's rig\n";
    }
    for (Car& car : m_PlayerRigs) car.m_RigAppearance = look;
}
