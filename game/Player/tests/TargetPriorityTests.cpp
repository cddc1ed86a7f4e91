// Target priority sets scoring real characters, minions of a player's group,
// damage blocks and objects and plain entities: overrides first, then the
// mounted restriction, blinking, and the weakened, controlled and colour
// priorities folded by the selection mode.
#include <gtest/gtest.h>

#include <vector>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Player/Player.h"
#include "game/Settings/Records/TargetPriorities.h"

namespace {

constexpr uint32_t kMinionClassId = 0x464026;

class MinionE : public TCharacterE {
 public:
  bool IsKindOf(uint32_t id) const override { return id == kMinionClassId || TCharacterE::IsKindOf(id); }
};
template <uint32_t kId>
class KindE : public TLocalEntity {
 public:
  bool IsKindOf(uint32_t id) const override { return id == kId || TLocalEntity::IsKindOf(id); }
};
using DamageBlockE = KindE<0x465017>;
using DamageObjectE = KindE<0x463015>;

class TargetPriority : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCharacterClasses();
    for (int32_t i = 0; i < 4; ++i) colours[i].minionColour = 1 << i;
    set.colourPriorities[0] = 11;  // brown
    set.colourPriorities[1] = 2;   // red
    set.colourPriorities[2] = 7;   // green
    set.colourPriorities[3] = 13;  // blue
    set.weakenedPriority = 5;
    set.vorthanePriority = 3;
    set.blinkMinionPriority = 17;
    set.damageBlockPriority = 21;
    set.damageObjectPriority = 23;
  }
  void TearDown() override {
    for (TERef& ref : owned)
      if (auto* character = ref.As<TCharacterE>()) {
        character->UnbindResource();
        character->group.ReleaseRef();
        character->riddenCharacter.ReleaseRef();
      }
    player.control.focusTarget.ReleaseRef();
  }

  template <class T>
  T* Make() {
    TERef& ref = owned.emplace_back();
    ref.Adopt(new T);
    return static_cast<T*>(ref.Get());
  }
  MinionE* Minion(int32_t colour) {
    auto* minion = Make<MinionE>();
    for (TCharacterR& resource : colours)
      if (resource.minionColour == colour) minion->BindResource(&resource);
    return minion;
  }
  int32_t Score(TKZEntity* candidate, int32_t mode) {
    set.selectionMode = mode;
    return set.GetPriorityInt(candidate);
  }

  TCharacterR colours[4];
  TTargetPrioritySet set;
  TPlayerE player;
  std::vector<TERef> owned;
};

TEST_F(TargetPriority, AnEntityNoRuleCoversScoresOne) {
  TTargetPrioritySet zero;
  TKZEntity* brown = Minion(1);
  TKZEntity* prop = Make<TLocalEntity>();
  EXPECT_EQ(zero.GetPriority(brown), 0.0f);
  EXPECT_EQ(zero.GetPriority(prop), 1.0f);
  EXPECT_EQ(zero.GetPriorityInt(prop), 1);
  EXPECT_EQ(zero.GetPriorityInt(nullptr), 1);
  EXPECT_EQ(zero.GetPriority(Make<TCharacterE>()), 1.0f) << "a character that is no minion, nothing applies";

  EXPECT_EQ(set.GetPriorityInt(Make<DamageBlockE>()), 21);
  EXPECT_EQ(set.GetPriorityInt(Make<DamageObjectE>()), 23);
  EXPECT_EQ(set.GetPriority(Minion(8)), 13.0f);
}

TEST_F(TargetPriority, TheSelectionModeFoldsWeakenedControlledAndColour) {
  MinionE* red = Minion(2);
  red->knockedBack = 1;
  EXPECT_EQ(Score(red, TTargetPrioritySet::kKeepLowest), 2);
  EXPECT_EQ(Score(red, TTargetPrioritySet::kKeepHighest), 5);
  EXPECT_EQ(Score(red, 2), 5) << "other modes keep the first: weakened";
  red->knockedBack = 0;
  red->weakenedLock = 1;
  EXPECT_EQ(Score(red, TTargetPrioritySet::kKeepHighest), 5);
  red->weakenedLock = -1;
  EXPECT_EQ(Score(red, TTargetPrioritySet::kKeepHighest), 2) << "a lock count below one weakens nothing";

  // A possessed green minion: Vorthane 3 against green 7.
  MinionE* green = Minion(4);
  green->playerControlled = 1;
  EXPECT_EQ(Score(green, TTargetPrioritySet::kKeepHighest), 7);
  EXPECT_EQ(Score(green, TTargetPrioritySet::kKeepLowest), 3);
  EXPECT_EQ(Score(green, 2), 3);

  // The player's own character, weakened: the larger of weakened and Vorthane.
  auto* avatar = Make<TAvatarE>();
  avatar->playerControlled = 1;
  avatar->weakenedLock = 2;
  EXPECT_EQ(Score(avatar, TTargetPrioritySet::kKeepHighest), 5);
  set.vorthanePriority = 9;
  EXPECT_EQ(Score(avatar, TTargetPrioritySet::kKeepHighest), 9);
}

TEST_F(TargetPriority, ACharacterIsScoredByItsCurrentResourceAndState) {
  // The class's kind is kept after the first scoring; the colour and the
  // character's state are read anew every time.
  MinionE* minion = Minion(2);
  EXPECT_EQ(set.GetPriorityInt(minion), 2);
  minion->UnbindResource();
  EXPECT_EQ(set.GetPriorityInt(minion), 1) << "a minion without a resource has no colour";
  minion->BindResource(&colours[3]);
  EXPECT_EQ(set.GetPriorityInt(minion), 13);
  colours[3].minionColour = 4;
  EXPECT_EQ(set.GetPriorityInt(minion), 7);
  minion->blinkTime = 1.0f;
  EXPECT_EQ(set.GetPriorityInt(minion), 17);
  EXPECT_EQ(set.GetPriorityInt(Make<DamageBlockE>()), 21);
  EXPECT_EQ(set.GetPriorityInt(minion), 17);
}

TEST_F(TargetPriority, TheMountedSelectionScoresExcludedCharactersZero) {
  MinionE* riding = Minion(8);
  riding->riddenCharacter = Make<TCharacterE>();
  MinionE* walking = Minion(8);
  set.mountedMinionSelection = TTargetPrioritySet::kOnlyNotRiding;
  EXPECT_EQ(set.GetPriorityInt(riding), 0);
  EXPECT_EQ(set.GetPriorityInt(walking), 13);
  set.mountedMinionSelection = TTargetPrioritySet::kOnlyRiding;
  EXPECT_EQ(set.GetPriorityInt(riding), 13);
  EXPECT_EQ(set.GetPriorityInt(walking), 0);
  walking->blinkTime = 1.0f;
  EXPECT_EQ(set.GetPriorityInt(walking), 0) << "the restriction comes before blinking";
}

TEST_F(TargetPriority, ABlinkingMinionScoresItsPriorityUnlessItsPlayerIsLockedOnIt) {
  MinionE* blue = Minion(8);
  blue->blinkTime = 0.5f;
  blue->knockedBack = 1;
  blue->group = &player;
  EXPECT_EQ(set.GetPriorityInt(blue), 17);

  player.control.focusTarget = blue;
  EXPECT_EQ(set.GetPriorityInt(blue), 17) << "a focus without the lock flag";
  player.control.focusLocked = 1;
  EXPECT_EQ(Score(blue, TTargetPrioritySet::kKeepHighest), 13) << "the player's locked minion: normal rules";
  blue->group.ReleaseRef();
  EXPECT_EQ(set.GetPriorityInt(blue), 17) << "another group's lock does not count";

  blue->blinkTime = 0.0f;
  EXPECT_EQ(Score(blue, TTargetPrioritySet::kKeepHighest), 13);
  auto* blinkingVorthane = Make<TAvatarE>();
  blinkingVorthane->blinkTime = 1.0f;
  EXPECT_EQ(set.GetPriorityInt(blinkingVorthane), 1) << "only minions blink";
}

TEST_F(TargetPriority, OverridesAreTakenByTheResponsesBeforeEveryRule) {
  MinionE* red = Minion(2);
  red->customTargetPriorities.slots[2] = {1, 40};
  red->customTargetPriorities.slots[1] = {0, 30};
  int32_t (&responses)[8] = set.overrideResponses.responses;

  responses[0] = 0;
  responses[1] = 0;
  responses[2] = 1;
  EXPECT_EQ(set.GetPriorityInt(red), 40);
  responses[1] = 1;
  EXPECT_EQ(set.GetPriorityInt(red), 40) << "an unset override is passed over";
  responses[1] = 2;
  EXPECT_EQ(set.GetPriorityInt(red), 2) << "any other response ends the walk: the rules decide";
  responses[1] = 0;
  red->customTargetPriorities.slots[2].set = 0;
  EXPECT_EQ(set.GetPriorityInt(red), 2);

  red->customTargetPriorities.slots[2] = {1, -6};
  red->blinkTime = 1.0f;
  EXPECT_EQ(set.GetPriorityInt(red), -6) << "an override's priority is taken as it is";
  EXPECT_EQ(set.GetPriorityInt(Make<DamageBlockE>()), 21) << "entities without a table";
}

TEST(TargetPriorityFold, KeepsHighestLowestOrFirst) {
  const struct {
    int32_t mode;
    int32_t expected;
  } cases[] = {{0, 9}, {1, -2}, {2, 4}, {-1, 4}};
  for (const auto& c : cases) {
    TPriorityAccumulator accumulator;
    accumulator.mode = c.mode;
    for (int32_t v : {4, 9, -2, 3}) FoldPriority(&accumulator, v);
    EXPECT_TRUE(accumulator.hasValue);
    EXPECT_EQ(accumulator.value, c.expected) << c.mode;
  }
}

}  // namespace
