// The sample map's minions in the running program: each is a minion entity
// whose resource is a minion resource of its kind's type (brown or red).
// Long runs of the sample: a test of its own.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/PC/tests/ProgramFixture.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldTickHook.h"
#include "testsupport/SampleCharacters.h"

#ifdef VT_VTPACK_PROGRAM
namespace {

struct MinionsSeen {
  std::mutex lock;
  int32_t ticks = 0;
  std::map<int32_t, int32_t> types;  // entity id: its resource's type (-1 no minion resource)
};

void SeeMinions(void* context, TKZWorld* world, TKZSimulationData*) {
  auto* seen = static_cast<MinionsSeen*>(context);
  std::map<int32_t, int32_t> types;
  for (int32_t id : {sample::kPlainBrownMinionId, sample::kKnightBrownMinionId, sample::kRedMinionId}) {
    auto* minion = dynamic_cast<TMinionE*>(world->GetEntityManager().FindEntityById(id));
    if (!minion) continue;
    const auto* resource = dynamic_cast<const TMinionR*>(minion->GetCharacterResource());
    types[id] = resource ? resource->GetMinionType() : -1;
  }
  std::lock_guard<std::mutex> guard(seen->lock);
  if (types.empty()) return;
  ++seen->ticks;
  seen->types = types;
}

class ThreadedSampleMinionTest : public programtest::SampleGameTest {};

TEST_F(ThreadedSampleMinionTest, TheSampleMinionsAreMinionsOfTheirKindsType) {
  MinionsSeen seen;
  WriteSettings(true);
  WriteSample();
  SetWorldTickHook(&SeeMinions, &seen);
  {
    TPCRenderDisplay display;
    StartSampleMap(display);
    if (!HasFatalFailure()) {
      EXPECT_TRUE(FramesUntil(display, [&] {
        std::lock_guard<std::mutex> guard(seen.lock);
        return seen.ticks > 3;
      }));
      CloseAndShutDown(display);
    }
  }
  SetWorldTickHook(nullptr, nullptr);
  std::lock_guard<std::mutex> guard(seen.lock);
  const std::map<int32_t, int32_t> expected = {{sample::kPlainBrownMinionId, sample::kBrownMinionType},
                                               {sample::kKnightBrownMinionId, sample::kBrownMinionType},
                                               {sample::kRedMinionId, sample::kRedMinionType}};
  EXPECT_EQ(seen.types, expected);
}

}  // namespace
#endif
