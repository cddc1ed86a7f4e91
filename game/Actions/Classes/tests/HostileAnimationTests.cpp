// Every action resource class of the table, each of its animation links
// given a speed or fade a pack can hold (0, far too small, not a number,
// far too large), runs on a character in a world: the resource's animation
// length is not negative, and the action is queued, started, ticked and
// ended without undefined behaviour (the sanitizers stop the test at any).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "testsupport/AnimationLinks.h"

namespace {

constexpr float kHostileNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHostileInfinity = std::numeric_limits<float>::infinity();

struct Hostile {
  const char* name;
  float speed;
  float fadeIn;
  float fadeOut;
  bool everyFloat = false;  // every other float of the resource takes `other`
  float other = 0.0f;
};

const Hostile kHostile[] = {
    {"SpeedZero", 0.0f, 0.2f, 0.2f},
    {"SpeedTiny", 1e-30f, 0.2f, 0.2f},
    {"SpeedTinyBackwards", -1e-30f, 0.2f, 0.2f},
    {"SpeedNaN", kHostileNaN, 0.2f, 0.2f},
    {"SpeedInfinite", kHostileInfinity, 0.2f, 0.2f},
    {"FadeOutHuge", 1.0f, 0.2f, 1e30f},
    {"FadeInHuge", 1.0f, 1e30f, 0.2f},
    {"FadesNaN", 1.0f, kHostileNaN, kHostileNaN},
    {"FadesHugeBelowZero", 1.0f, -1e30f, -1e30f},
    {"EveryFloatZero", 0.0f, 0.0f, 0.0f, true, 0.0f},
    {"EveryFloatTiny", 1e-30f, 1e-30f, 1e-30f, true, 1e-30f},
    {"EveryFloatNaN", kHostileNaN, kHostileNaN, kHostileNaN, true, kHostileNaN},
    {"EveryFloatHuge", 1e30f, 1e30f, 1e30f, true, 1e30f},
    {"EveryFloatHugeBelowZero", -1e30f, -1e30f, -1e30f, true, -1e30f},
    // The animations play as usual; moments, delays and the like do not.
    {"EveryOtherFloatNaN", 1.0f, 0.2f, 0.2f, true, kHostileNaN},
    {"EveryOtherFloatHuge", 1.0f, 0.2f, 0.2f, true, 1e30f},
    {"EveryOtherFloatHugeBelowZero", 1.0f, 0.2f, 0.2f, true, -1e30f},
};

// The class ids of the table that are action resources.
std::vector<uint32_t> ResourceClassIds() {
  RegisterActionClasses();
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < ActionClassCount(); ++i) {
    TERef made;
    if (CreateObjectByClassId(ActionClassIdAt(i), made) == S_OK && made.As<TCActionR>())
      ids.push_back(ActionClassIdAt(i));
  }
  return ids;
}

// The character stands at (100, 100): a 200 m map holds every move these
// short runs make, and builds its links far faster than the usual 512 m.
class HostileAnimation : public actiontest::ActionWorld,
                         public testing::WithParamInterface<std::tuple<uint32_t, int32_t>> {
 protected:
  HostileAnimation() { mapEdge = 200; }
};

TEST_P(HostileAnimation, TheActionRunsAndEndsCleanly) {
  const Hostile& hostile = kHostile[std::get<1>(GetParam())];
  auto* resource = AddAction<TCActionR>(std::get<0>(GetParam()));
  ASSERT_NE(resource, nullptr);
  resource->name = "Hostile";
  if (hostile.everyFloat) testsupport::SetEveryFloatField(*resource, hostile.other);
  for (TKZAnimationLink* link : testsupport::AnimationLinksOf(*resource)) {
    link->GetAnimationResourceLink()->SetTargetByName("[SYSTEM]SWING\\1");
    link->speed = hostile.speed;
    link->fadeIn = hostile.fadeIn;
    link->fadeOut = hostile.fadeOut;
  }
  TCharacterE* character = Character();
  EXPECT_GE(resource->GetAnimationDuration(), 0);
  TERef made;
  resource->CreateAction(made);
  auto* action = made.As<TCActionE>();
  if (!action) return;  // a kind that makes no running action of its own
  Queue(made);
  for (int32_t tick = 0; tick < 8 && character->GetEntityWorld(); ++tick) {
    ASSERT_EQ(Tick(), 0) << tick;
    if (tick == 2) character->QueueInterruptAction();  // asked to give way (the interrupt moments)
  }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<uint32_t, int32_t>>& info) {
  TERef made;
  CreateObjectByClassId(std::get<0>(info.param), made);
  return std::string(made->GetClassName()) + "_" + kHostile[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryResourceClass, HostileAnimation,
                         testing::Combine(testing::ValuesIn(ResourceClassIds()),
                                          testing::Range(0, static_cast<int32_t>(std::size(kHostile)))),
                         CaseName);

}  // namespace
