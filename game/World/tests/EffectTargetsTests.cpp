// Whom effect and beam items aim at, by target type, in a game world with
// its players.
#include <gtest/gtest.h>

#include <vector>

#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Player/Spells/PlayerSpell.h"
#include "game/World/EffectTargets.h"
#include "game/World/tests/GameWorldDoubles.h"

using namespace gameworldtest;

namespace effecttargetstest {

// A spell whose targets are given.
class ListedSpell : public TPlayerSpell {
 public:
  // Replaces what the caller's list held. The pointers are not counted, so the test must keep the
  // targets alive.
  void GetTargets(std::vector<TKZEntity*>* out) const override { *out = targets; }
  std::vector<TKZEntity*> targets;
};

class EffectTargetsTest : public GameWorldFixture {
 protected:
  // Sets the position before the entity enters the world. The reference kept in placed lets tests
  // use the bare pointer until TearDown.
  template <class T>
  T* Place(float x) {
    TERef ref = Make<T>();
    As<T>(ref)->worldTransform.position = {x, 0.0f, 0.0f};
    Add(ref);
    placed.push_back(ref);
    return As<T>(ref);
  }
  // Gives back the list and, through found, the function's own answer, so that a test can compare
  // both.
  std::vector<TKZEntity*> Targets(TKZEntity* owner, int32_t type, bool* found) {
    std::vector<TKZEntity*> out;
    *found = EffectTargetsOf(owner, type, &out);
    return out;
  }
  void TearDown() override {
    // Entities leave in the reverse of the order they came in. The list is then cleared, which
    // makes a second call do nothing; the first test needs this, as it calls TearDown itself
    // before the framework does.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) Remove(*it);
    placed.clear();
  }
  std::vector<TERef> placed;
};

TEST_F(EffectTargetsTest, EachTypeFindsItsTargetOrEndsTheUpdate) {
  Attach();
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, map.Activate());
  ASSERT_GE(world.GetPlayerCount(), 1) << "the map's players";
  TPlayerE* player = world.GetPlayer(0);
  auto* avatar = Place<TAvatarE>(0.0f);
  auto* minion = Place<TCharacterE>(1.0f);
  auto* a = Place<TCharacterE>(2.0f);
  auto* b = Place<TCharacterE>(3.0f);
  auto* loner = Place<TCharacterE>(4.0f);
  // Type 5 goes from a character over its group to the player and on to the leader, so both the
  // leader and the groups are set. The loner gets no group and therefore has no answer.
  player->SetLeader(avatar);
  avatar->group = player;
  minion->group = player;
  minion->currentTarget = a;
  // The avatar casts a spell at a and b.
  TERef spell;
  spell.Adopt(new ListedSpell);
  spell.As<ListedSpell>()->targets = {a, b};
  // The spell belongs to the player that avatar and minion share, yet only the avatar is answered
  // with its targets.
  player->control.spellManager.spell = spell;
  // The loner's attack behaviour goes for b.
  TERef attack;
  attack.Adopt(new TTargetB);
  // The loner has no currentTarget of its own, so type 2 has to take the target from the running
  // behaviour.
  attack.As<TTargetB>()->currentTarget.entity = b;
  loner->behaviorManager.running = attack;
  // The striker's attack behaviour strikes a.
  auto* striker = Place<TCharacterE>(5.0f);
  TERef strike;
  strike.Adopt(new TAttackB);
  // This behaviour keeps its target in the hostility link, so type 2 needs another way to it than
  // for the loner.
  strike.As<TAttackB>()->hostilityLink.target = a;
  striker->behaviorManager.running = strike;
  // The minion interacts with what b offers.
  TERef behavior, component;
  behavior.Adopt(new TInteractionB);
  component.Adopt(new TCharacterInteractionCE);
  component.As<TCharacterInteractionCE>()->entity = b;
  // Type 4 is found in steps: the running behaviour, its engaged component, then the entity that
  // component belongs to, which is b.
  behavior.As<TInteractionB>()->engagedComponent = component;
  minion->behaviorManager.running = behavior;

  struct Case {
    const char* what;
    TKZEntity* owner;
    int32_t type;
    // The order counts: the spell's targets must come as a, then b. An empty list also stands for
    // the answer false.
    std::vector<TKZEntity*> expected;
  } cases[] = {
      {"current target", minion, 2, {a}},
      {"the target behaviour's target", loner, 2, {b}},
      {"the attack behaviour's struck one", striker, 2, {a}},
      {"no current target", avatar, 2, {}},
      {"spell targets", avatar, 3, {a, b}},
      {"spells are the avatar's", minion, 3, {}},
      {"interaction partner", minion, 4, {b}},
      {"no interaction", avatar, 4, {}},
      {"own character", minion, 5, {avatar}},
      {"no player", loner, 5, {}},
      {"first player's main character", loner, 8, {avatar}},
      {"unknown type", minion, 6, {}},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(Targets(c.owner, c.type, &found), c.expected) << c.what;
    // The answer is true exactly when there are targets, so no case may return true with an empty
    // list.
    EXPECT_EQ(found, !c.expected.empty()) << c.what;
  }
  // A possession makes the possessed the first player's controlled one.
  player->control.possessedCharacter = a;
  bool found = false;
  EXPECT_EQ(Targets(loner, 8, &found), std::vector<TKZEntity*>{a});
  // The links set by hand are dropped before the entities are removed, among them the groups,
  // through which avatar and player refer to each other.
  player->control.possessedCharacter.ReleaseRef();
  player->control.spellManager.spell.ReleaseRef();
  minion->behaviorManager.running.ReleaseRef();
  loner->behaviorManager.running.ReleaseRef();
  striker->behaviorManager.running.ReleaseRef();
  minion->currentTarget.ReleaseRef();
  avatar->group.ReleaseRef();
  minion->group.ReleaseRef();
  // Called here because the entities must leave before the map is deactivated; the framework's
  // later call finds the list empty.
  TearDown();
  map.Deactivate();
}

// The program's start-up aims the items through these.
TEST_F(EffectTargetsTest, TheWorldsServicesFillTheItemsTargetHooks) {
  InstallWorldServices();
  // The hooks are static members, so the functions themselves are compared and no item has to be
  // made.
  EXPECT_EQ(TMultimediaFXItem::targetsOf, &EffectTargetsOf);
  EXPECT_EQ(TMultimediaBeamItem::targetPointOf, &EffectTargetPointOf);
  auto* character = Place<TCharacterE>(0.0f);
  TEVector3 point;
  EXPECT_FALSE(EffectTargetPointOf(character, &point)) << "no forced target";
  // A target still as it was made gives false. Once it is set, the call answers true and fills in
  // the point.
  character->forcedTarget.x = 1.0f;
  character->forcedTarget.y = 2.0f;
  character->forcedTarget.z = 3.0f;
  ASSERT_TRUE(EffectTargetPointOf(character, &point));
  EXPECT_EQ(point.y, 2.0f);
}

}  // namespace effecttargetstest
