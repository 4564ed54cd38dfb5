// Lane objects met by the movement step, the surfaces and hazards it applies,
// and the lane objects' own operations: the zig-zag, their looping sounds as
// the drawing pass steers them, the song start's re-arming.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/SeasonalEvent.h"
#include "editors/WorldEditor.h"
#include "race/Car.h"
#include "render/NewParticle.h"
#include "render/Particle.h"
#include "song/Song.h"
#include "support/LogCapture.h"
#include "support/RaceHarness.h"
#include "support/RaceRecorder.h"
#include "MoveTestSupport.h"

namespace {

// Puts lane objects, surfaces and hazards on a track, moves a rig by one step and compares the
// rig, the sounds, the particles and the log with what is expected. The larger tests are tables:
// each row gets a fresh fixture, its own set-up, one step and its own check. The recorder collects
// sounds and commands, so it is emptied just before the action under test. The current mission is
// a global pointer to m_Mission, and most barrier and surface effects depend on that mission's
// flags. Access to the track's object list goes through its mutex.
class LaneObjectTest : public MoveFixture {
public:
    // Song time of a beat.
    int64_t At(float beat) { return CurrentSong().PositionToSamples(beat); }
    bool Played(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The comparison adds 1 for each recorded particle of that kind and 0 for others.
    int CountParticles(const std::string& kind) {
        int n = 0;
        for (const NewParticle* p : m_Recorder->Particles()) n += p->m_Kind == kind;
        return n;
    }
    // A member, so that t_CurrentMission can point to it during a step. TearDown and SetUp do not
    // renew it, which is why the table loops assign a new MissionNode.
    MissionNode m_Mission;
};

// A requirement that takes every lane object offered to it.
class TakingRequirement : public MissionRequirement {
public:
    // Returning true claims the object, and the step then leaves out its usual effect: a claimed
    // coin pays no credits.
    bool OnBarrierImpact(Car& rig, LaneObject& object, const Position& at) override {
        (void)rig;
        (void)at;
        ++taken;
        type = object.m_Type;
        return true;
    }
    int Evaluate(Car&) override { return -1; }
    // The copy takes the present counts along and counts on its own from there, so a test has to
    // read the very object it put into the mission.
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<TakingRequirement>(*this); }
    int taken = 0;
    int type = 0;  // of the object last taken
};

// A special event that doubles held-note healing.
class DoublingEvent : public SeasonalEvent {
public:
    // Called with the healing already worked out; its result replaces that amount. It shows in the
    // hyper drift row as the second factor of two.
    float Heal(float amount) override { return amount * 2.0f; }
};

}  // namespace

// Each row places its objects, lets one rig step to a beat plus an offset in samples, and checks
// what meeting them did. Rows that share a set-up or a check get it from the small lambdas below.
TEST_F(LaneObjectTest, LaneObjectsMet) {
    struct Case {
        const char* name;
        // Runs on the player's rig before a computer rig is made, so with computerRig set the rig
        // given here is not the one that steps.
        std::function<void(LaneObjectTest&, Car&)> setUp;  // objects, mission, rig
        float beat;                                         // where the rig stands
        int64_t offset;                                     // samples past that beat
        bool computerRig;
        // Gets the rig that stepped, with only the sounds and the log text of that step.
        std::function<void(LaneObjectTest&, Car&, const std::vector<std::string>& plays, const std::string& log)> check;
    };
    // The inner lambda copies beat, x and value, because it is called long after coinAt has
    // returned.
    auto coinAt = [](float beat, float x = 0.0f, int value = 5) {
        return [=](LaneObjectTest& f, Car&) { f.AddLaneObject(beat, 7, x, value); };
    };
    auto credits = [](int expected) {
        return [=](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
            EXPECT_EQ(car.m_Credits, expected);
        };
    };
    // Only switches the mission on; the row adds its barrier itself. Rows capture this lambda by
    // value and call it inside their own set-up.
    auto damaging = [](LaneObjectTest& f) {
        f.m_Mission.m_DamagingBarriersEnabled = true;
        t_CurrentMission = &f.m_Mission;
    };
    // The coin rows mark out the reach. In time, 838 samples (838 / 44100 = 0.019 s) is a hit and
    // 926 samples (0.021 s) a miss, late or early. Sideways, 7.99 is a hit and 8.0 a miss, so the
    // limit itself lies outside.
    const std::vector<Case> cases = {
        {"a coin under the rig is collected", coinAt(8.0f), 8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string&) {
             EXPECT_EQ(car.m_Credits, 5);
             EXPECT_EQ(car.m_CoinsCollected, 1);
             EXPECT_TRUE(f.Played(plays, "CoinCollect"));
             // The step unarms a coin instead of removing it, so the node is still there to look
             // at. The list is read under its mutex.
             ProtectedObjectAccess lanes(f.m_Game->m_Track->m_LaneObjectMutex, f.m_Game->m_Track->m_LaneObjects);
             EXPECT_FALSE(lanes->m_Nodes[0].m_Value.m_Armed);
         }},
        {"0.019 s away it is met", coinAt(8.0f), 8.0f, 838, false, credits(5)},
        {"0.021 s away it is not", coinAt(8.0f), 8.0f, 926, false, credits(0)},
        {"0.021 s before it is not", coinAt(8.0f), 8.0f, -926, false, credits(0)},
        {"just inside half the width", coinAt(8.0f, 7.99f), 8.0f, 0, false, credits(5)},
        {"exactly half the width away is a miss", coinAt(8.0f, 8.0f), 8.0f, 0, false, credits(0)},
        {"of two objects in one beat only the first is met",
         [](LaneObjectTest& f, Car&) {
             // The rig stands at 8.015625, midway between the two and 1/64 beat from each, so both
             // are within reach. A total of 5 shows the first was taken; 7 or 12 would mean the
             // second was met.
             f.AddLaneObject(8.0f, 7, 0.0f, 5);
             f.AddLaneObject(8.03125f, 7, 0.0f, 7);
         },
         8.015625f, 0, false, credits(5)},
        {"an unknown kind is never met and does not block the next",
         [](LaneObjectTest& f, Car&) {
             // Types 9 and 0 carry a value of 100, so meeting either would show in the credits.
             // The real coin at beat 9 is out of reach from 8.015625.
             f.AddLaneObject(8.0f, 9, 0.0f, 100);
             f.AddLaneObject(8.03125f, 0, 0.0f, 100);
             f.AddLaneObject(9.0f, 7, 0.0f, 5);
         },
         8.015625f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_Credits, 0);
             // The lowest int, still there when no object was recorded as met. It is written as a
             // subtraction because 2147483648 does not fit an int literal.
             EXPECT_EQ(car.m_LastLaneObject.wholeBeat, -2147483647 - 1);
         }},
        {"objects beyond the timeline's ends are never met", coinAt(8.0f), 40.0f, 0, false, credits(0)},
        {"a computer rig uses a coin up for nothing", coinAt(8.0f), 8.0f, 0, true,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string&) {
             EXPECT_EQ(car.m_Credits, 0);
             // The coin is spent and sounds different, but the computer rig gets no credits.
             EXPECT_TRUE(f.Played(plays, "CoinFail"));
             ProtectedObjectAccess lanes(f.m_Game->m_Track->m_LaneObjectMutex, f.m_Game->m_Track->m_LaneObjects);
             EXPECT_FALSE(lanes->m_Nodes[0].m_Value.m_Armed);
         }},
        {"an object the mission takes does nothing",
         [](LaneObjectTest& f, Car&) {
             // The requirement is offered the coin before the coin's own effect, so it can keep
             // the credits from being paid.
             f.m_Mission.m_Requirements[1] = {std::make_shared<TakingRequirement>()};
             t_CurrentMission = &f.m_Mission;
             f.AddLaneObject(8.0f, 7, 0.0f, 5);
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_Credits, 0);
             // The cast is valid because this row's set-up put exactly this type at that place.
             const auto& taking = static_cast<const TakingRequirement&>(*f.m_Mission.m_Requirements[1][0]);
             EXPECT_EQ(taking.taken, 1);
             EXPECT_EQ(taking.type, 7);
             // Has to come last: taking refers to the object that this releases.
             f.m_Mission.m_Requirements[1].clear();
         }},
        {"a pickup met while not boosting does nothing",
         [](LaneObjectTest& f, Car& car) {
             f.m_Mission.m_SanityMeter = true;
             t_CurrentMission = &f.m_Mission;
             // Well below the maximum, so a wrongly granted gain would show and not be cut off.
             car.m_PickupMeter = 10.0f;
             f.AddLaneObject(8.0f, 2, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_PickupCount, 0);
             EXPECT_NEAR(car.m_PickupMeter, 10.0f, 0.06f);  // the meter's own drain only
         }},
        {"a pickup met while boosting fills the meter, never past its maximum",
         [](LaneObjectTest& f, Car& car) {
             f.m_Mission.m_SanityMeter = true;
             t_CurrentMission = &f.m_Mission;
             car.m_Boosting = true;
             // Close to the top, so that the gain would overshoot if it were not limited to
             // m_PickupMax.
             car.m_PickupMeter = 99.0f;
             f.AddLaneObject(8.0f, 2, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string&) {
             EXPECT_EQ(car.m_PickupCount, 1);
             // The bound is a little under the full meter to leave room for the meter's drain
             // within the same step.
             EXPECT_GT(car.m_PickupMeter, 99.9f);
             EXPECT_LE(car.m_PickupMeter, car.m_PickupMax);
             EXPECT_TRUE(f.Played(plays, "sanityCollect"));
         }},
        {"a pickup of a rig without notes counts but gains nothing",
         [](LaneObjectTest& f, Car& car) {
             f.m_Mission.m_SanityMeter = true;
             t_CurrentMission = &f.m_Mission;
             car.m_Boosting = true;
             // With no notes, a gain shared out by the note count would divide by zero; the check
             // therefore also asks for a finite meter.
             car.m_Judgements.m_Notes = 0;
             car.m_PickupMeter = 10.0f;
             f.AddLaneObject(8.0f, 2, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_PickupCount, 1);
             EXPECT_TRUE(std::isfinite(car.m_PickupMeter));
             EXPECT_LE(car.m_PickupMeter, 10.0f);
         }},
        {"a white barrier costs 25, shield first, and raises \"hitBarrier\" once",
         [damaging](LaneObjectTest& f, Car& car) {
             damaging(f);
             // The shield takes the first 10 of the 25 and health loses the other 15.
             car.m_Shield = car.m_MaxShield = 10.0f;
             f.AddLaneObject(8.0f, 3, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string& log) {
             EXPECT_EQ(car.m_LaneObjectHits, 1);
             // The wide tolerance leaves room for small changes of health that the same step may
             // make.
             EXPECT_NEAR(car.m_Health, car.m_MaxHealth - 15.0f, 0.5f);
             EXPECT_TRUE(f.Played(plays, "barrierHit"));
             EXPECT_EQ(testsupport::CountOf(log, "dialog event hitBarrier"), 1);
             EXPECT_FLOAT_EQ(car.m_ImpactShake.m_Velocity, 1.0f);
             // The next barrier counts but says nothing more.
             f.AddLaneObject(12.0f, 3, 0.0f);
             // A capture of its own, because the text passed in as log ends with the first step
             // and already holds the one event.
             testsupport::LogCapture capture;
             f.Step(car, f.At(12.0f));
             EXPECT_EQ(car.m_LaneObjectHits, 2);
             EXPECT_EQ(testsupport::CountOf(capture.Text(), "hitBarrier"), 0);
         }},
        {"an unarmed white barrier does nothing",
         [damaging](LaneObjectTest& f, Car&) {
             damaging(f);
             f.AddLaneObject(8.0f, 3, 0.0f);
             // The guard lives until this lambda ends, so the mutex is free again before the step
             // runs.
             ProtectedObjectAccess lanes(f.m_Game->m_Track->m_LaneObjectMutex, f.m_Game->m_Track->m_LaneObjects);
             lanes->m_Nodes[0].m_Value.m_Armed = false;
         },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 0);
         }},
        {"a white barrier without a damaging mission does nothing", [](LaneObjectTest& f, Car&) { f.AddLaneObject(8.0f, 3, 0.0f); },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 0);
             EXPECT_FLOAT_EQ(car.m_Health, car.m_MaxHealth);
         }},
        {"a blue barrier whose beam is at the rig costs 10 at level 0",
         [damaging](LaneObjectTest& f, Car& car) {
             damaging(f);
             // Without a shield the whole cost shows in the health.
             car.m_Shield = car.m_MaxShield = 0.0f;
             f.AddLaneObject(8.0f, 5, 5.0f);  // its beam crosses the middle at 4 s
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 1);
             EXPECT_NEAR(car.m_Health, car.m_MaxHealth - 10.0f, 0.5f);
             EXPECT_FLOAT_EQ(car.m_ImpactShake.m_Velocity, 1.25f);
             EXPECT_EQ(f.CountParticles("LightningOrb"), 1);
             EXPECT_TRUE(f.Played(plays, "barrierHit"));
         }},
        {"and 20 above level 0",
         [damaging](LaneObjectTest& f, Car& car) {
             damaging(f);
             // Any level above 0 is meant by the row; 2 stands for them, and the cost goes from 10
             // to 20.
             car.m_RigLevel = 2;
             car.m_Shield = car.m_MaxShield = 0.0f;
             f.AddLaneObject(8.0f, 5, 5.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_NEAR(car.m_Health, car.m_MaxHealth - 20.0f, 0.5f);
         }},
        {"a blue barrier whose beam is aside does nothing",
         [damaging](LaneObjectTest& f, Car&) {
             damaging(f);
             f.AddLaneObject(8.0f, 5, 0.0f);  // beam at -5.333
         },
         8.0f, 0, false,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 0);
         }},
        {"a blue barrier never harms a computer rig",
         [damaging](LaneObjectTest& f, Car&) {
             // The same barrier that hits the player in the row above, with its beam in the middle
             // at that moment, so only the kind of rig makes the difference.
             damaging(f);
             f.AddLaneObject(8.0f, 5, 5.0f);
         },
         8.0f, 0, true,
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 0);
             EXPECT_FLOAT_EQ(car.m_Health, car.m_MaxHealth);
         }},
        {"a checkpoint in first place counts, with a row of flashes",
         [](LaneObjectTest& f, Car&) {
             // Checkpoints have a flag of their own; the damaging barriers stay off here. No other
             // rig is on the track, so the player leads.
             f.m_Mission.m_CheckpointsEnabled = true;
             t_CurrentMission = &f.m_Mission;
             f.AddLaneObject(8.0f, 4, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 1);
             // The row of flashes is ten separate particles.
             EXPECT_EQ(f.CountParticles("BarrierImpact"), 10);
             EXPECT_TRUE(f.Played(plays, "speed_boost_unlock_01"));
         }},
        {"a checkpoint met while not leading is not counted",
         [](LaneObjectTest& f, Car&) {
             // Adds a computer rig with a start value of 44100 samples, one second, which puts it
             // in front of the player.
             f.m_Harness->SetUpRigs(1, {44100});
             f.m_Mission.m_CheckpointsEnabled = true;
             t_CurrentMission = &f.m_Mission;
             f.AddLaneObject(8.0f, 4, 0.0f);
         },
         8.0f, 0, false,
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>&, const std::string&) {
             EXPECT_EQ(car.m_LaneObjectHits, 0);
             EXPECT_EQ(f.CountParticles("BarrierImpact"), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once and will call TearDown once at the end,
        // so calling them in this order keeps the pairs matched and gives each row a fresh game.
        TearDown();
        SetUp();
        m_Mission = MissionNode();
        Car& player = Player();
        // The third value is the sideways position; 0 is the middle of the track.
        player.m_Lateral = {0, 0.0f, 0.0f};
        c.setUp(*this, player);
        Car* car = &player;
        if (c.computerRig) {
            // Made after the row's set-up, with an offset of 0 so that it does not start ahead of
            // the player.
            m_Harness->SetUpRigs(1, {0});
            car = m_Harness->Rivals()[0];
            car->m_Lateral = {0, 0.0f, 0.0f};
        }
        // Drops the sounds recorded during set-up, so the row sees only those of the step.
        m_Recorder->TakePlays();
        ClearParticles();
        testsupport::LogCapture capture;
        Step(*car, At(c.beat) + c.offset);
        // Taken before the check runs, because a check may step again and record more sounds.
        const std::vector<std::string> plays = m_Recorder->TakePlayNames();
        c.check(*this, *car, plays, capture.Text());
    }
}

// Each row sets up one surface or hazard and takes a single step at 441000 samples, 10 s. A step
// lasts 1/60 s, so rates per second appear divided by 60 in the expected values.
TEST_F(LaneObjectTest, SurfacesAndHazards) {
    struct Case {
        const char* name;
        std::function<void(LaneObjectTest&, Car&)> setUp;
        std::function<void(LaneObjectTest&, Car&, const std::vector<std::string>& plays)> check;
    };
    auto surface = [](int type, bool enabled) {
        return [=](LaneObjectTest& f, Car&) {
            // Set at position 0 as the only change of type, so it still holds where the rig steps.
            f.m_Game->m_Track->m_TrackTypes.SetValue(Position(0.0f), static_cast<TrackType>(type), 0);
            f.m_Mission.m_DamagingTrackEnabled = enabled;
            t_CurrentMission = &f.m_Mission;
        };
    };
    // Chains two set-ups and runs them in order, so the second can build on or override the first.
    // The first is auto because each lambda has its own type.
    auto then = [](auto first, std::function<void(LaneObjectTest&, Car&)> second) {
        return [=](LaneObjectTest& f, Car& car) {
            first(f, car);
            second(f, car);
        };
    };
    // Measured from the 20 that the loop gives the rig; a negative result would mean healing. It
    // is exact to 0.0001 because the loop turns off regeneration and shield.
    auto healthLost = [](float expected) {
        return [=](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
            EXPECT_NEAR(20.0f - car.m_Health, expected, 1e-4f);
        };
    };
    auto at = [](float x) { return [=](LaneObjectTest&, Car& car) { car.m_Lateral = {0, 0.0f, x}; }; };
    // The notes began 4410 samples before the step and last 44100, so they end at 480690 and are
    // still held at 441000. The row with a finished hold cuts the length to 4410, which ends at
    // exactly 441000 and no longer heals.
    auto held = [](int columns) {
        return [=](LaneObjectTest&, Car& car) {
            for (int k = 0; k < columns; ++k) {
                car.m_ColumnSlots[k].active = true;
                car.m_ColumnSlots[k].note.m_NoteTime = 441000 - 4410;
                car.m_ColumnSlots[k].note.m_HoldLength = 44100;
            }
        };
    };
    const std::vector<Case> cases = {
        {"a damaging surface at standstill costs 0.15 a step and starts the fire", surface(3, true),
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays) {
             // 0.15 a step is 9 a second at 60 steps.
             EXPECT_NEAR(20.0f - car.m_Health, 0.15f, 1e-4f);
             EXPECT_EQ(car.m_Surface, 3);
             EXPECT_TRUE(car.m_OnHarmfulSurface);
             EXPECT_TRUE(f.Played(plays, "fireStart"));
             EXPECT_TRUE(f.Played(plays, "fireLoop"));
         }},
        {"at speed 70 it costs nothing", then(surface(3, true), [](LaneObjectTest&, Car& car) { car.m_Speed = 71.0f; }),
         healthLost(0.0f)},
        {"without \"damagingTrackEnabled\" it is plain track", surface(3, false),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             EXPECT_FLOAT_EQ(car.m_Health, 20.0f);
             // With the mission flag off, the rig reports surface 1 and not the 3 set on the
             // track.
             EXPECT_EQ(car.m_Surface, 1);
             EXPECT_FALSE(car.m_OnHarmfulSurface);
         }},
        {"a slowing surface takes 0.1 of speed", then(surface(4, true), [](LaneObjectTest&, Car& car) { car.m_Speed = 20.0f; }),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             const float top = car.m_TopSpeed * 70.0f;
             // Two losses follow each other: the surface takes 20 to 19.9, then drag takes a share
             // of what is left. With a top of 70 the drag would be 19.9 / 70 * 0.2 / 60, about
             // 0.00095.
             EXPECT_NEAR(car.m_Speed, 19.9f - 19.9f / top * 0.2f / 60.0f, 1e-3f);
             EXPECT_EQ(car.m_Surface, 4);
         }},
        {"the middle band (type 6) hurts inside it", then(surface(6, true), at(0.0f)), healthLost(0.15f)},
        {"and not outside it", then(surface(6, true), at(4.0f)),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             // At 4.0 the rig is outside the middle band and gets surface 1. The rows for type 7
             // turn this round: -4.0 hurts and 2.0 does not.
             EXPECT_FLOAT_EQ(car.m_Health, 20.0f);
             EXPECT_EQ(car.m_Surface, 1);
         }},
        {"the sides (type 7) hurt outside the band", then(surface(7, true), at(-4.0f)), healthLost(0.15f)},
        {"and not inside it", then(surface(7, true), at(2.0f)), healthLost(0.0f)},
        {"leaving a damaging surface stops the fire",
         [](LaneObjectTest&, Car& car) {
             // A made-up sound id, as if an earlier step had started the fire. No harmful surface
             // is set here, so the step finds the rig has left it.
             car.m_FireSound = 77;
             car.m_OnHarmfulSurface = true;
         },
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>&) {
             EXPECT_EQ(car.m_FireSound, -1);
             EXPECT_FALSE(car.m_OnHarmfulSurface);
             // Exactly one stop: none would leave the loop running, and a second would mean the id
             // was not forgotten in time.
             EXPECT_EQ(std::count(f.m_Recorder->m_Stopped.begin(), f.m_Recorder->m_Stopped.end(), 77), 1);
         }},
        {"\"hotArea\": heat above 30 burns", 
         [](LaneObjectTest& f, Car& car) {
             f.m_Mission.m_HotArea = true;
             t_CurrentMission = &f.m_Mission;
             car.m_Heat = 50.0f;
         },
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             // Cooling is 3.5 a second, 3.5 / 60 = 0.058333 for the step.
             EXPECT_NEAR(car.m_Heat, 50.0f - 0.058333f, 1e-4f);
             // Uses the heat after cooling: (49.941667 - 30) / 20 * 5 / 60 is about 0.0831. At
             // exactly 30 the formula gives 0, which the next row checks.
             EXPECT_NEAR(20.0f - car.m_Health, (car.m_Heat - 30.0f) / 20.0f * 5.0f / 60.0f, 1e-4f);
         }},
        {"heat up to 30 does not",
         [](LaneObjectTest& f, Car& car) {
             f.m_Mission.m_HotArea = true;
             t_CurrentMission = &f.m_Mission;
             car.m_Heat = 30.0f;
         },
         healthLost(0.0f)},
        {"a held note heals", held(1),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             // Healing is 2 a second, 2 / 60 = 0.033333. With three notes held the amount is the
             // same, so it does not add up per note.
             EXPECT_NEAR(car.m_Health - 20.0f, 0.033333f, 1e-4f);
             EXPECT_GT(car.m_BoostPower, 0.0f);
         }},
        {"however many notes are held", held(3),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             EXPECT_NEAR(car.m_Health - 20.0f, 0.033333f, 1e-4f);
         }},
        {"twice in hyper drift, and a special event may change it",
         then(held(1),
              [](LaneObjectTest& f, Car& car) {
                  // The drift starts at the very time of the step and has boost power to spend, so
                  // it is still running when the healing is worked out.
                  car.m_HyperDrift = true;
                  car.m_HyperStart = 441000;
                  car.m_HyperLockout = 44100;
                  car.m_BoostPower = 20.0f;
                  f.m_Game->m_SpecialEvents.push_back(std::make_shared<DoublingEvent>());
              }),
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             // 0.033333 doubled by the drift is 0.066667, and doubled again by the event 0.133333.
             EXPECT_NEAR(car.m_Health - 20.0f, 0.133333f, 1e-4f);
         }},
        {"a finished hold heals nothing",
         then(held(1), [](LaneObjectTest&, Car& car) { car.m_ColumnSlots[0].note.m_HoldLength = 4410; }),
         healthLost(0.0f)},
        {"static charge sounds its loop by the charge",
         [](LaneObjectTest&, Car& car) { car.m_StaticCharge = 10.0f; },
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays) {
             EXPECT_TRUE(f.Played(plays, "StaticLoop"));
             EXPECT_NE(car.m_StaticSound, -1);
             // In the middle of the track the charge is kept; only the next row, at 5.5 to the
             // side, lets it go.
             EXPECT_FLOAT_EQ(car.m_StaticCharge, 10.0f);
         }},
        {"and discharges at the edge",
         then(at(5.5f), [](LaneObjectTest&, Car& car) { car.m_StaticCharge = 10.0f; }),
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>& plays) {
             EXPECT_FLOAT_EQ(car.m_StaticCharge, 0.0f);
             EXPECT_TRUE(f.Played(plays, "staticDischarge"));
         }},
        {"paid-in power and health move a full gauge a second",
         [](LaneObjectTest&, Car& car) {
             // Opposite signs, to show both directions: power still to be paid in and health still
             // to be taken.
             car.m_PowerTransfer = 100.0f;
             car.m_HealthTransfer = -100.0f;
             car.m_Shield = car.m_MaxShield = 0.0f;
         },
         [](LaneObjectTest&, Car& car, const std::vector<std::string>&) {
             // A full boost gauge is the capacity times 40, and one step moves a sixtieth of it.
             const float d = car.m_BoostCapacity * 40.0f / 60.0f;
             EXPECT_NEAR(car.m_PowerTransfer, 100.0f - d, 1e-3f);
             EXPECT_NEAR(car.m_BoostPower, d, 1e-3f);
             // A debt moves up towards zero by the same amount that the health goes down.
             EXPECT_NEAR(car.m_HealthTransfer, -100.0f + car.m_MaxHealth / 60.0f, 1e-3f);
             EXPECT_NEAR(20.0f - car.m_Health, car.m_MaxHealth / 60.0f, 1e-3f);
         }},
        {"leeching takes speed from a rig within 50 once a second",
         [](LaneObjectTest& f, Car& car) {
             f.m_Harness->SetUpRigs(1, {0});
             f.m_Harness->Rivals()[0]->m_Speed = 10.0f;
             car.m_LeechedSpeed = 1.0f;
         },
         [](LaneObjectTest& f, Car& car, const std::vector<std::string>&) {
             Car& rival = *f.m_Harness->Rivals()[0];
             EXPECT_FLOAT_EQ(rival.m_Speed, 9.0f);
             // 441000 / 44100 = 10, the whole second in which speed was last taken.
             EXPECT_EQ(car.m_LeechSecond, 10);
             // One step later, at 441735, the second is still 10, so nothing more is taken.
             f.Step(car, 441000 + 735);  // the same second
             EXPECT_FLOAT_EQ(rival.m_Speed, 9.0f);
         }},
        {"a rig exactly 50 away is out of reach",
         [](LaneObjectTest& f, Car& car) {
             f.m_Harness->SetUpRigs(1, {0});
             Car& rival = *f.m_Harness->Rivals()[0];
             rival.m_Speed = 10.0f;
             // The limit itself is outside the reach. Nearer by, the same leeching took the other
             // rig from 10 to 9 in the row before.
             rival.m_SharedTransform->position = math::Vec3(50.0f, 0.0f, 0.0f);
             car.m_LeechedSpeed = 1.0f;
         },
         [](LaneObjectTest& f, Car&, const std::vector<std::string>&) {
             EXPECT_FLOAT_EQ(f.m_Harness->Rivals()[0]->m_Speed, 10.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_Mission = MissionNode();
        Car& car = Player();
        // A health of 20 leaves room for change in both directions, so harm and healing can both
        // be measured.
        car.m_Health = 20.0f;
        car.m_HealthRegeneration = 0.0f;
        car.m_Shield = car.m_MaxShield = 0.0f;
        car.m_Lateral = {0, 0.0f, 0.0f};
        // Runs after the defaults, so a row can override them, for example the sideways position.
        c.setUp(*this, car);
        m_Recorder->TakePlays();
        // Stops are kept apart from plays and have to be emptied too, or a stop from the set-up
        // would be counted.
        m_Recorder->m_Stopped.clear();
        Step(car, 441000);
        c.check(*this, car, m_Recorder->TakePlayNames());
    }
}

// Takes one step with the water above or below the track and checks the air gauge, the health it
// costs and the game's underwater flag.
TEST_F(LaneObjectTest, WaterAndTheAirGauge) {
    struct Case {
        const char* name;
        float level;  // the track is at height 0
        float gauge;
        bool airSupply;
        float gaugeAfter;
        float healthLost;  // in max health per second
        bool underwater;
    };
    // The gauge moves first and the cost goes by the new value: 0.204 falls by 0.005 to 0.199,
    // which is below 0.2 and already costs health, although the step began above it. In the same
    // way 0.014 falls to 0.009, below 0.01.
    const std::vector<Case> cases = {
        {"under water the gauge follows the empty boost gauge", 10.0f, 1.0f, true, 0.995f, 0.0f, true},
        {"at 0.2 it costs 0.15 of max health a second", 10.0f, 0.204f, true, 0.199f, 0.15f, true},
        {"at 0.01 it costs 0.3", 10.0f, 0.014f, true, 0.009f, 0.3f, true},
        {"above water it climbs back 0.005 a step", -10.0f, 0.5f, true, 0.505f, 0.0f, false},
        {"without air supply the gauge stays", 10.0f, 1.0f, false, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Campaign campaign;
        campaign.m_EnableAirSupply = c.airSupply;
        // The game only borrows this local campaign, so the pointer must be cleared before the
        // loop body ends.
        m_Game->m_CurrentCampaign = &campaign;
        m_Game->m_WorldEditor->m_ShowWater = true;
        // A single value at position 0 gives a constant level. At 10 the track at height 0 is
        // under water, at -10 it is above.
        m_Game->m_WorldEditor->m_WaterLevel.m_Timeline.SetValue(Position(0.0f), c.level, 0);
        Car& car = Player();
        car.m_Health = 20.0f;
        car.m_HealthRegeneration = 0.0f;
        car.m_Shield = car.m_MaxShield = 0.0f;
        // Under water the gauge moves towards the boost gauge, so an empty one makes it fall.
        car.m_BoostPower = 0.0f;
        car.m_SubmergedGauge = c.gauge;
        Step(car, 441000);
        EXPECT_NEAR(car.m_SubmergedGauge, c.gaugeAfter, 1e-5f);
        // The table gives a share of max health per second and one step is a sixtieth of that:
        // 0.15 means max health * 0.0025.
        EXPECT_NEAR(20.0f - car.m_Health, car.m_MaxHealth * c.healthLost / 60.0f, 1e-4f);
        // The flag goes by the water alone; it is true even in the row without air supply.
        EXPECT_EQ(m_Game->m_Underwater.load(), c.underwater);
        // The checks above do not leave the function when they fail, so this line is reached in
        // every row.
        m_Game->m_CurrentCampaign = nullptr;
    }
}

// The beam swings between -5.333 and 5.333 and repeats after 176400 samples, 4 s. The object's x
// moves it along in time: x = 5 gives at 0 what x = 0 gives at 44100. Times before 0 follow the
// same pattern, so -44100 matches 132300.
TEST_F(LaneObjectTest, ZigZagOffsets) {
    struct Case {
        float x;
        int64_t t;
        float expected;
    };
    const std::vector<Case> cases = {
        {0.0f, 0, -5.333f},     {0.0f, 44100, 0.0f},  {0.0f, 88200, 5.333f}, {0.0f, 132300, 0.0f},
        {0.0f, 176400, -5.333f}, {0.0f, -44100, 0.0f}, {5.0f, 0, 0.0f},       {5.0f, 44100, 5.333f},
    };
    for (const Case& c : cases) {
        LaneObject object;
        object.m_X = c.x;
        EXPECT_NEAR(object.ZigZagOffsetAt(c.t), c.expected, 1e-4f) << c.x << " " << c.t;
    }
}

// Calls the drawing pass at chosen times and reads the volume, pan and rate commands it sends for
// each play id. No real sound is needed, since the ids only have to be told apart.
TEST_F(LaneObjectTest, TheDrawingPassSteersTheLoops) {
    // Objects with made-up play ids; the commands show what the pass set.
    struct Object {
        float beat;
        int type;
        float x;
        int32_t id, second;
        bool armed;
    };
    // In order: a white barrier, a blue one with beam and beep, an armed coin, an unarmed coin, an
    // unknown kind and a marker. An id of -1 means there is no second sound.
    const std::vector<Object> objects = {
        {8.0f, 3, 0.0f, 101, -1, true},  {16.0f, 5, 0.0f, 201, 202, true}, {24.0f, 7, 2.0f, 301, -1, true},
        {30.0f, 7, 2.0f, 311, -1, false}, {34.0f, 9, 0.0f, 401, -1, true},  {36.0f, 1, 0.0f, 501, -1, true},
    };
    // Swaps the track's own objects for the table. The lock ends with the lambda, before the
    // drawing pass uses the list.
    auto fill = [&] {
        Track& track = *m_Game->m_Track;
        ProtectedObjectAccess lanes(track.m_LaneObjectMutex, track.m_LaneObjects);
        lanes->m_Nodes.clear();
        for (const Object& o : objects) {
            LaneObject lane;
            lane.m_Type = o.type;
            lane.m_X = o.x;
            lane.m_SoundId = o.id;
            lane.m_SecondSoundId = o.second;
            lane.m_Armed = o.armed;
            lanes->SetValue(Position(o.beat), lane, 0);
        }
    };
    // What the pass set for a play id: the last volume, pan and rate, and how often.
    struct Seen {
        int volumes = 0, pans = 0, rates = 0;
        float volume = -1.0f, pan = 0.0f, rate = 0.0f;
    };
    auto draw = [&](int64_t t, bool editing) {
        // Throws away older commands, so the result belongs to this one pass.
        m_Recorder->TakeCommands();
        m_Game->m_Track->DrawTrackObjects(Player(), editing, t);
        std::map<int32_t, Seen> seen;
        for (const RecordedCommand& c : m_Recorder->TakeCommands()) {
            // Any command makes an entry, even of a kind not counted below. An id missing from the
            // map was therefore not touched at all, which the checks with count() rely on.
            Seen& s = seen[c.id];
            if (c.kind == SoundEffectPlayer::Command_SetVolume) ++s.volumes, s.volume = c.volume;
            if (c.kind == SoundEffectPlayer::Command_SetPan) ++s.pans, s.pan = c.pan;
            if (c.kind == SoundEffectPlayer::Command_SetRate) ++s.rates, s.rate = c.rate;
        }
        return seen;
    };
    fill();
    m_Mission.m_DamagingBarriersEnabled = true;
    t_CurrentMission = &m_Mission;
    // The white barrier: linear in the distance.
    const int64_t white = At(8.0f);
    // The volume is 1 minus the distance over 132300 samples, 3 s: 1 at the barrier, 0.5 at 66150
    // and 0 at 132300. It falls the same way on both sides.
    EXPECT_NEAR(draw(white, false)[101].volume, 1.0f, 1e-5f);
    EXPECT_NEAR(draw(white - 66150, false)[101].volume, 0.5f, 1e-5f);
    EXPECT_NEAR(draw(white + 132300, false)[101].volume, 0.0f, 1e-5f);
    // The blue barrier: squared, and a passed one at 0.49 of its approach.
    const int64_t blue = At(16.0f);
    const float approaching = draw(blue - 110250, false)[201].volume;
    // 110250 samples are 2.5 s. With a reach of 5 s that leaves 0.5, squared 0.25.
    EXPECT_NEAR(approaching, 0.25f, 1e-4f);
    // Passed by the same distance it is 0.49 * 0.25 = 0.1225.
    EXPECT_NEAR(draw(blue + 110250, false)[201].volume, 0.49f * approaching, 1e-4f);
    {
        // The beep: on when the beam lies within 2.666 of the rig and less than 2 s ahead.
        auto seen = draw(blue - 22050, false);
        // Checks that the beep gets a volume once in the pass; the beam's loop also gets its pan
        // and rate once each.
        EXPECT_EQ(seen[202].volumes, 1);
        EXPECT_EQ(seen[201].pans, 1);
        EXPECT_EQ(seen[201].rates, 1);
    }
    // The coin: squared; an unarmed one silent but still panned and pitched.
    const int64_t coin = At(24.0f);
    auto seen = draw(coin - 88200, false);
    // Two seconds ahead with a reach of 4 s leaves 0.5, squared 0.25.
    EXPECT_NEAR(seen[301].volume, 0.25f, 1e-4f);
    // The rig's sideways position 0 minus the coin's 2, over -3, gives 0.667: a coin at positive x
    // has a positive pan.
    EXPECT_NEAR(seen[301].pan, (0.0f - 2.0f) / -3.0f, 1e-5f);
    // Exactly 0 and not the -1 of a volume left unset, so the pass does send the command for an
    // unarmed coin.
    EXPECT_EQ(seen[311].volume, 0.0f);
    EXPECT_EQ(seen[311].pans, 1);
    EXPECT_EQ(seen[311].rates, 1);
    // Markers and unknown kinds are never heard.
    EXPECT_EQ(seen.count(401), 0u);
    EXPECT_EQ(seen.count(501), 0u);

    // Without a mission and without an editor the barriers are not heard.
    t_CurrentMission = nullptr;
    seen = draw(white, false);
    EXPECT_EQ(seen.count(101), 0u);
    EXPECT_EQ(seen.count(201), 0u);
    // Coins do not depend on the mission, so their volume is still set.
    EXPECT_EQ(seen[301].volumes, 1);
    // With an editor they are, at volume 0.
    seen = draw(white, true);
    // The command is sent, which keeps the loop under control in the editor, but it sets silence.
    EXPECT_EQ(seen[101].volumes, 1);
    EXPECT_EQ(seen[101].volume, 0.0f);
    EXPECT_EQ(seen[201].volume, 0.0f);
}

// Follows the play ids through starting, restarting and stopping a loop, then checks that a song
// start arms used-up objects again.
TEST_F(LaneObjectTest, LoopsStartStopAndTheSongStartRearms) {
    LaneObject blue;
    blue.m_Type = 5;
    // Made-up ids, standing for loops that are already playing; they let the test see which sounds
    // get stopped.
    blue.m_SoundId = 7;
    blue.m_SecondSoundId = 8;
    m_Recorder->TakeCommands();
    // Without "damagingbarriersenabled" nothing starts and the ids stay.
    blue.StartLoopSounds();
    EXPECT_EQ(blue.m_SoundId, 7);
    EXPECT_EQ(blue.m_SecondSoundId, 8);
    EXPECT_TRUE(m_Recorder->TakeCommands().empty());
    // With it, the old ones stop and the beam and the beep start.
    m_Mission.m_DamagingBarriersEnabled = true;
    t_CurrentMission = &m_Mission;
    blue.StartLoopSounds();
    std::vector<std::string> names;
    std::vector<int32_t> stopped;
    for (const RecordedCommand& c : m_Recorder->TakeCommands()) {
        if (c.kind == SoundEffectPlayer::Command_Stop) stopped.push_back(c.id);
        // Play commands with the same name in a row are entered once, so the list shows the order
        // of the sounds and not how many commands each took.
        if (c.kind == SoundEffectPlayer::Command_Play && (names.empty() || names.back() != c.name)) names.push_back(c.name);
    }
    // Both old loops are stopped, the beam's before the beep's; otherwise they would play on with
    // no id left to reach them.
    EXPECT_EQ(stopped, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(names, (std::vector<std::string>{"ForceFieldFX003", "proximitybeep"}));
    // -1 means no sound, so both fields now hold an id of a newly started one.
    EXPECT_NE(blue.m_SoundId, -1);
    EXPECT_NE(blue.m_SecondSoundId, -1);
    LaneObject white;
    white.m_Type = 3;
    white.StartLoopSounds();
    EXPECT_NE(white.m_SoundId, -1);
    // A white barrier has one loop; the second id stays at -1. The mission set above still applies
    // to it.
    EXPECT_EQ(white.m_SecondSoundId, -1);
    // A coin always restarts its loop, mission or not.
    t_CurrentMission = nullptr;
    LaneObject coin;
    coin.m_Type = 7;
    coin.m_SoundId = 9;
    m_Recorder->TakeCommands();
    coin.StartLoopSounds();
    auto commands = m_Recorder->TakeCommands();
    // An assertion that ends the test, because the next lines index the first two commands.
    ASSERT_GE(commands.size(), 2u);
    // The stop has to come before the new play, while the old id is still known.
    EXPECT_EQ(commands[0].kind, SoundEffectPlayer::Command_Stop);
    EXPECT_EQ(commands[0].id, 9);
    EXPECT_EQ(commands[1].name, "CoinLoop");
    EXPECT_NE(coin.m_SoundId, 9);
    // Stopping forgets both ids.
    blue.StopLoopSounds();
    // With both ids at -1 a later stop or drawing pass no longer refers to the ended sounds.
    EXPECT_EQ(blue.m_SoundId, -1);
    EXPECT_EQ(blue.m_SecondSoundId, -1);

    // The song start re-arms every object.
    AddLaneObject(8.0f, 7, 0.0f, 1);
    AddLaneObject(9.0f, 3, 0.0f);
    {
        // Held in a block of its own, so the mutex is free before PrepareForSongStart works on the
        // same objects.
        ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
        for (auto& node : lanes->m_Nodes) node.m_Value.m_Armed = false;
    }
    m_Game->m_Track->PrepareForSongStart(CurrentSong());
    ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
    for (auto& node : lanes->m_Nodes) EXPECT_TRUE(node.m_Value.m_Armed);
}

// Loads a song with barriers and then one without a track block, and drives 30 s through the
// second to show that the list was emptied and nothing is hit.
TEST_F(LaneObjectTest, ASongWithoutATrackBlockMeetsNoneOfThePreviousSongsObjects) {
    // Velkaron's own block places barriers; Nathrelle has no block.
    ASSERT_TRUE(m_Harness->LoadSong("Velkaron"));
    {
        ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
        // Without objects from the first song the rest would pass without showing anything.
        ASSERT_FALSE(lanes->m_Nodes.empty());
    }
    ASSERT_TRUE(m_Harness->LoadSong("Nathrelle"));
    // Barriers and checkpoints are both switched on, so a leftover object of either kind would
    // count as a hit.
    m_Mission.m_DamagingBarriersEnabled = true;
    m_Mission.m_CheckpointsEnabled = true;
    t_CurrentMission = &m_Mission;
    m_Harness->SetUpRigs(1, {});
    // Lets the rig really travel along the track during RunTo, so that it passes the places where
    // the old barriers stood.
    m_Harness->m_Move = true;
    m_Harness->StartLaneObjects();
    m_Harness->RunTo(30 * 44100);
    EXPECT_EQ(Player().m_LaneObjectHits, 0);
    ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
    EXPECT_TRUE(lanes->m_Nodes.empty());
}

// Loads several worlds into the same editor one after another, so each load also shows whether it
// clears what the one before it left.
TEST(WorldEditorWater, ShowWaterAndTheWaterLevelTimeline) {
    WorldEditor world;
    world.LoadWorld(nlohmann::json::parse(
                        R"({"world": {"ShowWater": true, "WaterLevel": [{"p": 0, "v": 3}, {"p": 8, "v": 5}]}})"),
                    nullptr);
    EXPECT_TRUE(world.m_ShowWater);
    ASSERT_EQ(world.m_WaterLevel.m_Timeline.m_Nodes.size(), 2u);
    // Linear between the points: halfway from 3 at position 0 to 5 at position 8 is 4.
    EXPECT_FLOAT_EQ(world.m_WaterLevel.m_Timeline.ValueAt(Position(4.0f)), 4.0f);
    // A song without them has no water, and no level left over.
    for (const char* text : {R"({"world": {}})", R"({})", R"({"world": {"ShowWater": "yes"}})"}) {
        world.LoadWorld(nlohmann::json::parse(text), nullptr);
        EXPECT_FALSE(world.m_ShowWater) << text;
    }
    // Without a switch of its own the water shows where a level is given.
    world.LoadWorld(nlohmann::json::parse(R"({"world": {"ShowWater": "yes", "WaterLevel": 7}})"), nullptr);
    // Here the string is ignored as before, and the single number given as a level is enough to
    // show the water.
    EXPECT_TRUE(world.m_ShowWater);
    world.LoadWorld(nlohmann::json::parse(R"({})"), nullptr);
    // An empty object also removes the level 7 loaded just before.
    EXPECT_TRUE(world.m_WaterLevel.m_Timeline.m_Nodes.empty());
}
