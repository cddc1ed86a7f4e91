// The sample's effects in the running program: the fire of the loaded
// effects pack, started through the client scene's effects manager in front
// of the start camera, emits its flames and stays (it is endless) frame after
// frame until stopped; the sample brazier's FX spawner, triggered, lights
// the same fire on the brazier, and its death throws dust and its blows
// clang; the thunder of the sample's terrain set flashes while
// a thunder time runs and sounds its sound-event list, never the same entry
// twice running; a struck character's multimedia sounds its impact, and a
// burning one loops its burning sound while it burns.
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "effects/FXEvents.h"
#include "effects/FXManager.h"
#include "effects/FXSoundResource.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/PC/tests/ProgramFixture.h"
#include "game/PC/tests/SampleBrazier.h"
#include "game/PC/tests/SampleFire.h"
#include "game/World/AreaDamage.h"
#include "game/World/World.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Terrain/KZSkydome.h"
#include "kz/Terrain/KZTerrainSet.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "platform/Audio/Audio.h"
#include "platform/Clock.h"
#include "sound/SoundModule.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleEffects.h"
#include "testsupport/SampleObjects.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

class ThreadedSampleEffectTest : public programtest::SampleGameTest {
 protected:
  // The sample map played; the body gets the display and the client's scene,
  // then the window closes. `options` may change the player's settings.
  template <class Body>
  void PlaySample(Body body, void (*options)(TKZRegistry*) = nullptr) {
    WriteSettings(true);
    if (options) {
      TKZRegistry settings;
      ASSERT_EQ(LoadSettingsFile("U:\\My Games\\Vorthane II\\Settings.dat", &settings), 0);
      options(&settings);
      ASSERT_EQ(SaveSettingsFile("U:\\My Games\\Vorthane II\\", &settings), 0);
    }
    WriteSample();
    TPCRenderDisplay display;
    StartSampleMap(display);
    ASSERT_FALSE(HasFatalFailure());
    auto* scene = dynamic_cast<TScene*>(display.GetClient(0)->GetScene());
    ASSERT_NE(scene, nullptr);
    body(display, scene);
    CloseAndShutDown(display);
  }
};

TEST_F(ThreadedSampleEffectTest, TheSampleFireBurnsInFrontOfTheStartCamera) {
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    ASSERT_NE(programtest::SampleEffectResource(display), nullptr) << "the effects pack is loaded with the map";
    TFXEffect* fire = programtest::StartSampleFireAhead(display, scene);
    ASSERT_NE(fire, nullptr);
    TFXManager* manager = SceneEffectsOf(scene);
    const int32_t id = fire->id;

    // The scene's clock is the simulated time, here on the frame harness's
    // fixed clock of 33 milliseconds a frame; the fire is endless, its first
    // flames are out with the first frame and its root ages with the clock.
    plat::StartFixedClock(33000);
    int32_t alive = 0, most = 0;
    // The first frame's step runs from the last frame before the fixed clock,
    // which a loaded machine may have drawn late: the age counts after it.
    float ageAfterFirst = -1.0f;
    for (int32_t frame = 0; frame < 60; ++frame) {
      Frame(display);
      if (frame == 0 && fire->root) ageAfterFirst = fire->root->age;
      if (manager->FindEffect(-1, id) != fire) continue;
      ++alive;
      most = std::max(most, fire->liveCount);
    }
    plat::StopFixedClock();
    EXPECT_EQ(alive, 60) << "endless";
    EXPECT_GT(most, 4) << "the flames emitted";
    EXPECT_GT(fire->liveCount, most / 2) << "still burning after two seconds";
    ASSERT_NE(fire->root, nullptr);
    ASSERT_GE(ageAfterFirst, 0.0f) << "the root flame is out with the first frame";
    EXPECT_NEAR(fire->root->age - ageAfterFirst, 59 * 0.033f, 0.002f) << "aged by the scene's clock";
    manager->StopEffect(-1, id);
  });
}

// The sample brazier's "FIRE" FX spawner, triggered on the simulation thread
// as a level script's TriggerComponent does, starts the pack's endless fire
// on the brazier: a trigger before a player's view shows the brazier posts
// nothing; once it has its view the client scene's manager runs the fire
// there.
TEST_F(ThreadedSampleEffectTest, TheBraziersTriggeredSpawnerLightsTheSampleFireOnTheBrazier) {
  programtest::BrazierTrigger trigger;
  SetWorldTickHook(&programtest::TriggerSampleBrazierFire, &trigger);
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    TFXResource* effects = programtest::SampleEffectResource(display);
    ASSERT_NE(effects, nullptr);
    const TEObject* fireSettings = effects->particles.GetItem(sample::kFireIndex);
    std::vector<TFXEffect*> fires;
    auto onTheBrazier = [&] {
      fires = programtest::EffectsAtTheBrazier(scene, fireSettings);
      return !fires.empty();
    };
    ASSERT_TRUE(FramesUntil(display, onTheBrazier)) << "the brazier's fire runs in the client scene";
    SetWorldTickHook(nullptr, nullptr);
    {
      std::lock_guard<std::mutex> guard(trigger.lock);
      EXPECT_TRUE(trigger.triggeredWithoutView) << "the first trigger came before the view";
    }
    ASSERT_EQ(fires.size(), 1u) << "the trigger before the view posted nothing";
    TFXEffect* fire = fires[0];
    EXPECT_FLOAT_EQ(fire->position.y, sample::kBrazierPosition[1] + sample::kBrazierEffectHeight) << "on top";
    TFXManager* manager = SceneEffectsOf(scene);
    const int32_t id = fire->id;
    int32_t most = 0;
    plat::StartFixedClock(33000);
    for (int32_t frame = 0; frame < 30; ++frame) {
      Frame(display);
      ASSERT_EQ(manager->FindEffect(-1, id), fire) << "endless: frame " << frame;
      most = std::max(most, fire->liveCount);
    }
    plat::StopFixedClock();
    EXPECT_GT(most, 4) << "the flames emitted";
    manager->StopEffect(-1, id);
  });
  SetWorldTickHook(nullptr, nullptr);
}

// The driver's load of the one sample of the effects pack's sound-event list
// with the name: how the log tells that list's sound from the others (their
// sizes differ). Empty when the list is missing.
std::string SampleLoadOf(TRenderDisplay& display, const char* listName) {
  const TEResourceList& list = display.GetCore()->GetResourceManager()->GetSFXSettings();
  const std::string suffix = std::string("]") + listName;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEResource* resource = list.GetResource(i);
    const std::string name = resource ? resource->GetName().CStr() : "";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    auto* sound = dynamic_cast<TSFXResource*>(resource);
    auto* event = sound && sound->events.GetCount() > 0 ? dynamic_cast<TFXEventSettings*>(sound->events.GetItem(0)) : nullptr;
    if (!event || !event->GetSample()) return "";
    return "SetSampleData .wav " + std::to_string(event->GetSample()->GetDataSize());
  }
  return "";
}

}  // namespace

// A walking character plays its walk's cycle, and the walk's footstep items
// sound the ground under it: the sample's ground is grass and its path.
TEST_F(ThreadedSampleEffectTest, AWalkingCharacterSoundsItsFootstepsOnTheGround) {
  SetSoundHeadless(true);
  PlaySample([&](TPCRenderDisplay& display, TScene*) {
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    std::vector<std::string> steps;
    for (const sample::FootstepSurface& surface : sample::kFootstepSurfaces) {
      const std::string load = SampleLoadOf(display, sample::kSoundEventNames[surface.events]);
      ASSERT_FALSE(load.empty()) << surface.events;
      steps.push_back(load);
    }
    auto heard = [&] {
      for (const std::string& call : driver->Calls())
        for (const std::string& step : steps)
          if (call == step) return true;
      return false;
    };
    EXPECT_TRUE(FramesUntil(display, heard));
  });
  SetSoundHeadless(false);
}

// The characters' multimedia in the played sample: the attacked enemy's
// impact event sounds its kind's impact list when the attacker strikes it
// (a list nothing else in the sample plays).
TEST_F(ThreadedSampleEffectTest, AStruckCharacterSoundsItsKindsImpact) {
  SetSoundHeadless(true);
  PlaySample([&](TPCRenderDisplay& display, TScene*) {
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    const std::string impact = SampleLoadOf(display, sample::kSoundEventNames[sample::kImpactEventsIndex]);
    ASSERT_FALSE(impact.empty());
    int32_t impacts = 0;
    auto heard = [&] {
      impacts = 0;
      for (const std::string& call : driver->Calls()) impacts += call == impact;
      return impacts >= 1;
    };
    EXPECT_TRUE(FramesUntil(display, heard));
  });
  SetSoundHeadless(false);
}

// The sample's first enemy set burning from the running program's world
// (its defences' pool): its kind's multimedia loops the burning sound, one
// sound for the whole burn, and ends it once the burn has ended.
struct BurnScene {
  std::mutex lock;
  int64_t start = -1;
  int64_t burnEnded = -1;  // microseconds after the burn was set
};

void BurnSampleEnemy(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* scene = static_cast<BurnScene*>(context);
  auto* enemy = dynamic_cast<TCharacterE*>(world->GetEntityManager().FindEntityById(sample::kFirstCharacterId + 4));
  if (!enemy || world->GetTickCount() < 10) return;
  std::lock_guard<std::mutex> guard(scene->lock);
  const int64_t now = world->GetCurrentTime();
  if (scene->start < 0) {
    scene->start = now;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = 0x70017;  // a burn of the defences' pool
    const float amount = -1.0f;
    std::memcpy(&message.words[0], &amount, sizeof amount);
    enemy->Notify(&message);
    return;
  }
  if (!enemy->IsBurning() && scene->burnEnded < 0) scene->burnEnded = now - scene->start;
}

TEST_F(ThreadedSampleEffectTest, ABurningCharacterLoopsItsKindsBurningSoundUntilTheBurnEnds) {
  BurnScene burn;
  SetSoundHeadless(true);
  SetWorldTickHook(&BurnSampleEnemy, &burn);
  PlaySample([&](TPCRenderDisplay& display, TScene*) {
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    const std::string load = SampleLoadOf(display, sample::kSoundEventNames[sample::kBurningEventsIndex]);
    ASSERT_FALSE(load.empty());
    // The first load of the burning sound is the enemy's loop (other
    // characters of the sample may catch fire later): it loops, starts once
    // and ends after the burn has.
    int32_t handle = -1, loopCount = -1, starts = 0;
    bool ended = false, stopped = false;
    auto heard = [&] {
      bool loaded = false;
      handle = -1;
      starts = 0;
      stopped = false;
      for (const std::string& call : driver->Calls()) {
        int32_t sample = 0, count = 0;
        if (!loaded) {
          loaded = call == load;
        } else if (handle < 0 && std::sscanf(call.c_str(), "SetSampleLoopCount %d %d", &sample, &count) == 2) {
          handle = sample;
          loopCount = count;
        } else if (handle >= 0 && !stopped && std::sscanf(call.c_str(), "StartSample %d", &sample) == 1 &&
                   sample == handle) {
          ++starts;
        } else if (handle >= 0 && std::sscanf(call.c_str(), "EndSample %d", &sample) == 1 && sample == handle) {
          stopped = true;
        }
      }
      std::lock_guard<std::mutex> guard(burn.lock);
      ended = burn.burnEnded >= 0;
      return ended && stopped;
    };
    EXPECT_TRUE(FramesUntil(display, heard)) << "handle " << handle << ", ended " << ended << ", stopped " << stopped;
    EXPECT_EQ(loopCount, 0) << "looping";
    EXPECT_EQ(starts, 1) << "one sound for the whole burn";
  });
  SetWorldTickHook(nullptr, nullptr);
  SetSoundHeadless(false);
}

namespace {


// The sample brazier beaten to death in the running program (the world's
// area damage at it, once a player's view shows it): each blow plays the
// "HIT" sound events through its "CLANG" SFX spawner, which start on the
// headless run's driver at the brazier; its death throws the pack's dust
// burst through its "BURST" FX spawner into the client scene's effects
// manager where it stood.
TEST_F(ThreadedSampleEffectTest, TheBeatenBrazierClangsAtEachBlowAndBurstsIntoDustAtItsDeath) {
  programtest::BrazierBeating beating;
  SetSoundHeadless(true);
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    // The blows start once the start script's flight is over: its dust
    // burst is to run while the test watches.
    SetWorldTickHook(&programtest::BeatSampleBrazier, &beating);
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    TFXResource* effects = programtest::SampleEffectResource(display);
    ASSERT_NE(effects, nullptr);
    const TEObject* dust = effects->particles.GetItem(sample::kDustIndex);
    ASSERT_NE(dust, nullptr);
    TFXEffect* burst = nullptr;
    auto burstSeen = [&] {
      const std::vector<TFXEffect*> bursts = programtest::EffectsAtTheBrazier(scene, dust);
      burst = bursts.empty() ? nullptr : bursts[0];
      return burst != nullptr;
    };
    ASSERT_TRUE(FramesUntil(display, burstSeen)) << "the dust burst runs in the client scene";
    SetWorldTickHook(nullptr, nullptr);
    {
      std::lock_guard<std::mutex> guard(beating.lock);
      EXPECT_TRUE(beating.dead);
      EXPECT_EQ(beating.blows, 3);
    }
    EXPECT_FLOAT_EQ(burst->position.y, sample::kBrazierPosition[1] + sample::kBrazierEffectHeight) << "on top";
    // The driver's 3D places (z negated), one a started sample.
    int32_t clangs = 0;
    auto clanged = [&] {
      clangs = 0;
      for (const std::string& call : driver->Calls()) {
        float at[3];
        if (std::sscanf(call.c_str(), "SetSample3DPosition %*d %f %f %f", &at[0], &at[1], &at[2]) == 3 &&
            std::abs(at[0] - sample::kBrazierPosition[0]) < 0.01f &&
            std::abs(at[1] - sample::kBrazierPosition[1]) < 0.01f &&
            std::abs(at[2] + sample::kBrazierPosition[2]) < 0.01f)
          ++clangs;
      }
      return clangs >= 3;
    };
    EXPECT_TRUE(FramesUntil(display, clanged)) << "a clang at each blow, the killing one too";
    EXPECT_EQ(clangs, 3);
  });
  SetWorldTickHook(nullptr, nullptr);
  SetSoundHeadless(false);
}

// The player's particle detail (the custom detail level's "ParticleDetail",
// in percent) thins the client scene's effects.
TEST_F(ThreadedSampleEffectTest, ThePlayersParticleDetailScalesTheScenesEffects) {
  PlaySample(
      [&](TPCRenderDisplay&, TScene* scene) {
        TFXManager* manager = SceneEffectsOf(scene);
        ASSERT_NE(manager, nullptr);
        EXPECT_FLOAT_EQ(manager->detailScale, 0.4f);
      },
      [](TKZRegistry* settings) {
        settings->SetInt("GameDetailLevel", 4);
        settings->SetInt("ParticleDetail", 40);
      });
}

// The thunder time a level script sets reaches the client scene as the
// scene dispatcher's view message; the sky then flashes the set's
// lightnings in its thunder ranges and each flash plays the thunder list,
// whose two entries sound two samples: the driver's log holds them in turn.
TEST_F(ThreadedSampleEffectTest, TheSampleThunderFlashesAndNeverPlaysTheSamePickTwiceRunning) {
  SetSoundHeadless(true);
  PlaySample([&](TPCRenderDisplay& display, TScene* scene) {
    auto* driver = dynamic_cast<plat::audio::NullDriver*>(GetSoundDriver());
    ASSERT_NE(driver, nullptr);
    TKZSkydome& sky = scene->GetSkydome();
    const TKZTerrainSet* set = sky.GetTerrainSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->thunderRanges.GetCount(), 2);
    ASSERT_EQ(set->thunderLightnings.GetCount(), 3);
    auto* look = dynamic_cast<TKZThunderLightning*>(set->thunderLightnings.GetItem(0));
    ASSERT_NE(look, nullptr);
    EXPECT_NE(look->texture.GetResource(), nullptr);
    auto* thunder = dynamic_cast<TSFXResource*>(look->sound.settings.GetTarget());
    ASSERT_NE(thunder, nullptr) << "the lightning's sound link resolves to the effects pack's thunder list";
    EXPECT_NE(std::strstr(thunder->GetName().CStr(), sample::kSoundEventNames[sample::kThunderEventsIndex]), nullptr);
    EXPECT_GT(sky.thunderRangeTotal, 0.8f);
    // Each entry's sample, told apart in the log by its size.
    ASSERT_EQ(thunder->events.GetCount(), 2);
    std::string loads[2];
    for (int32_t i = 0; i < 2; ++i) {
      auto* event = dynamic_cast<TFXEventSettings*>(thunder->events.GetItem(i));
      ASSERT_NE(event, nullptr);
      ASSERT_NE(event->GetSample(), nullptr) << i;
      loads[i] = "SetSampleData .wav " + std::to_string(event->GetSample()->GetDataSize());
    }
    ASSERT_NE(loads[0], loads[1]);
    // The fixed clock runs faster than the driver's real one: rolls overlap
    // more than in play, and the list's limit of four would drop some.
    thunder->events.maxSimultaneous = 0;
    driver->ClearCalls();

    const int32_t seconds = 30;
    scene->HandleMessage(kSceneSetThunderTime, &seconds, 4);
    plat::StartFixedClock(33000);
    int32_t flashes = 0;
    TEVector3 last = sky.thunderPosition;
    for (int32_t frame = 0; frame < 900 && flashes < 6; ++frame) {
      Frame(display);
      const TEVector3 at = sky.thunderPosition;
      if (at.x == last.x && at.z == last.z) continue;
      last = at;
      ++flashes;
    }
    ASSERT_GE(flashes, 6) << "flashes within 30 s of thunder";
    // The sound thread starts each flash's roll a moment later.
    std::vector<int32_t> played;
    auto heard = [&] {
      played.clear();
      for (const std::string& call : driver->Calls())
        for (int32_t i = 0; i < 2; ++i)
          if (call == loads[i]) played.push_back(i);
      return played.size() >= 6;
    };
    const bool all = FramesUntil(display, heard);
    plat::StopFixedClock();
    ASSERT_TRUE(all) << played.size() << " rolls";
    for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "roll " << i;
  });
  SetSoundHeadless(false);
}

}  // namespace
#endif
