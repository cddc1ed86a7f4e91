// The live minion: level percent, command states, task holds and the task
// slot memory, the remount delay and the attach block from seconds, the
// mitigation mode a mount context takes, blinking, the view and image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Entity/ItemActionServices.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

class Minion : public TMinionE {
 public:
  using TCharacterE::PerformMount;
};

// A player group that counts what its minions ask of it.
class CountingPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
  int32_t GetPlayerIndex() const override { return 2; }
  void SetMinionListRefresh() override { ++refreshes; }
  void SortFollowers() override { ++sorts; }
  void RememberAttacker(TKZEntity* attacker) override { remembered = attacker; }
  int32_t refreshes = 0;
  int32_t sorts = 0;
  TKZEntity* remembered = nullptr;
};

std::map<const TKZEntity*, int32_t>& PowerLevels() {
  static std::map<const TKZEntity*, int32_t> levels;
  return levels;
}

class MinionInAWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityClasses();
    RegisterCharacterClasses();
    Start();
    for (int32_t level = 0; level <= 10; ++level) {
      TERef look;
      look.Adopt(new TCAppearance);
      look.As<TCAppearance>()->id = 100 + level;
      look.As<TCAppearance>()->minionLevel = static_cast<uint8_t>(level);
      kind.appearances.list.Add(look.Get());
    }
    kind.minionColour = TMinionE::kRed;
    TItemActionOperations operations;
    operations.powerLevel = [](TKZEntity* item) { return PowerLevels()[item]; };
    SetItemActionOperations(operations);
    ASSERT_EQ(minion.BindResource(&kind), 0);
    minion.lifeTracker.Bind(&kind.lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(&minion), 0);
  }
  void TearDown() override {
    map.Deactivate();
    minion.items.ClearAll();
    SetItemActionOperations(TItemActionOperations{});
    PowerLevels().clear();
    WorldFixture::TearDown();
  }
  void SetLevel(int32_t level) { minion.appearanceId = 100 + level; }
  void Equip(int32_t slot, int32_t power) {
    TERef item;
    item.Adopt(new TKZEntity);
    PowerLevels()[item.As<TKZEntity>()] = power;
    const int32_t index = minion.items.AddItem(item.As<TKZEntity>());
    ASSERT_GE(index, 0);
    ASSERT_EQ(minion.items.SetEquipSlot(slot, index, true), 0);
  }

  TMinionR kind;
  TERef held{MakeMinion()};
  Minion& minion = *held.As<Minion>();

 private:
  static TERef MakeMinion() {
    TERef made;
    made.Adopt(new Minion);
    return made;
  }
};

}  // namespace

TEST_F(MinionInAWorld, LevelPercentByColourLevelAndEquipment) {
  struct Case {
    int32_t colour, level, weapon, helmet, percent;
  };
  const Case cases[] = {
      {TMinionE::kRed, 0, 0, 0, 67},     {TMinionE::kGreen, 0, 0, 0, 67},  {TMinionE::kBlue, 0, 0, 0, 67},
      {TMinionE::kBrown, 0, 0, 0, 90},   {TMinionE::kRed, 1, 0, 0, 100},   {TMinionE::kBrown, 1, 0, 0, 100},
      {TMinionE::kRed, 10, 0, 0, 400},   {TMinionE::kBrown, 10, 10, 10, 400},
      {TMinionE::kBrown, 1, 3, 2, 151},  // 100 + (6 x 300 - 300) / 29
      {TMinionE::kBlue, 5, 9, 9, 233},   // only brown minions count their items
  };
  for (const Case& c : cases) {
    kind.minionColour = c.colour;
    SetLevel(c.level);
    minion.items.ClearAll();
    if (c.weapon) Equip(TCItems::kSlotWeapon, c.weapon);
    if (c.helmet) Equip(TCItems::kSlotHelmet, c.helmet);
    EXPECT_EQ(minion.GetLevelPercent(), c.percent) << "colour " << c.colour << " level " << c.level;
  }
  minion.appearanceId = 7;  // not in the list
  EXPECT_EQ(minion.GetMinionLevel(), 0);
}

TEST_F(MinionInAWorld, ColourIndexOfEachType) {
  const int32_t types[] = {1, 2, 4, 8, 0, 3, 16};
  const int32_t indexes[] = {0, 1, 2, 3, 5, 5, 5};
  for (int32_t i = 0; i < 7; ++i) {
    kind.minionColour = types[i];
    EXPECT_EQ(minion.GetColourIndex(), indexes[i]) << types[i];
  }
}

TEST_F(MinionInAWorld, CommandStatesActivationAndThePlayersQuestions) {
  TMinionE attacker;  // outlives the player's memories of it
  CountingPlayer player;
  map.Deactivate();
  ASSERT_FALSE(minion.IsActive());
  minion.group = &player;
  minion.SetCommandState(TMinionE::kCommandSent);
  EXPECT_EQ(minion.commandState, 0) << "inactive: every state is 0";
  map.Activate();
  ASSERT_TRUE(minion.IsActive());
  EXPECT_EQ(minion.commandState, TMinionE::kCommandFollow) << "activation follows";
  EXPECT_TRUE(minion.stateFlags & TMinionE::kStateOutOfPlayerList);
  EXPECT_EQ(player.sorts, 1) << "entering 1 sorts the followers";
  minion.SetCommandState(TMinionE::kCommandFollow);
  EXPECT_EQ(player.sorts, 1) << "the current state again does nothing";

  minion.rememberedValue = 5;
  minion.rememberedDestination = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(minion.HasRememberedTarget());
  minion.SetCommandState(TMinionE::kCommandSweep);
  EXPECT_FALSE(minion.HasRememberedTarget()) << "a sweep forgets the remembered target";
  EXPECT_EQ(minion.rememberedValue, 0);

  // The first hold ends the sweep and asks for a refresh; the last release
  // asks again and stores the time.
  minion.AddTaskHold();
  EXPECT_EQ(minion.commandState, 0);
  EXPECT_EQ(player.refreshes, 1);
  EXPECT_FALSE(minion.IsFree());
  minion.AddTaskHold();
  EXPECT_EQ(player.refreshes, 1);
  minion.ReleaseTaskHold();
  minion.ReleaseTaskHold();
  EXPECT_EQ(player.refreshes, 2);
  EXPECT_TRUE(minion.IsFree());
  minion.ReleaseTaskHold();
  EXPECT_EQ(minion.taskHolds, 0) << "never below 0";

  // Damage with a character sender reaches the player while following.
  minion.SetCommandState(TMinionE::kCommandFollow);
  TENotifyMessage hit;
  hit.code = TMinionE::kMessageDamaged;
  hit.sender = &attacker;
  minion.Notify(&hit);
  EXPECT_EQ(player.remembered, &attacker);

  map.Deactivate();
  EXPECT_EQ(minion.commandState, 0);
  minion.group.ReleaseRef();
  player.alerts.clear();
}

TEST_F(MinionInAWorld, TaskSlotMemoryWithinAndAfterHalfASecond) {
  TERef pushTask, otherTask;
  pushTask.Adopt(new TEObject);
  otherTask.Adopt(new TEObject);
  minion.SetPlayerTask(pushTask.Get());
  EXPECT_EQ(minion.taskHolds, 1) << "a task where there was none holds the minion";
  minion.localTime = 1000;
  minion.RememberTaskSlot(TMinionE::kTaskSlotMemoryTime, 3, pushTask.Get());
  minion.localTime = 1000 + 499999;
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), 3);
  EXPECT_EQ(minion.GetRememberedTaskSlot(otherTask.Get()), -1) << "only on the same task";
  minion.localTime = 1000 + 500000;
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), -1) << "expired";

  minion.localTime = 0;
  minion.RememberTaskSlot(TMinionE::kTaskSlotMemoryTime, 4, pushTask.Get());
  minion.SetPlayerTask(otherTask.Get());
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), -1) << "another task forgets the slot";
  EXPECT_EQ(minion.taskHolds, 1);
  minion.SetPlayerTask(nullptr);
  EXPECT_EQ(minion.taskHolds, 0) << "no task releases the hold";

  minion.RememberTaskSlot(std::numeric_limits<int64_t>::max(), 1, pushTask.Get());
  minion.localTime = 10;
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), 1) << "a huge delay does not wrap into the past";
}

TEST_F(MinionInAWorld, WaitsFromSecondsNeitherOverflowNorBlockForEver) {
  struct Case {
    float seconds;
    int64_t remount;
  };
  const Case cases[] = {
      {2.0f, 2000000},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-1.0f, 0},
      {1e30f, std::numeric_limits<int64_t>::max()},
  };
  for (const Case& c : cases) {
    minion.SetRemountDelaySeconds(c.seconds);
    EXPECT_EQ(minion.remountDelay, c.remount) << c.seconds;
  }
  // The countdown stops at 0 and never wraps from the largest value.
  minion.remountDelay = 1500;
  minion.Update(0, 1000);
  minion.Update(0, 1000);
  EXPECT_EQ(minion.remountDelay, 0);

  minion.localTime = 100;
  minion.BlockAttachFor(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(minion.greenTimers[2], TMinionE::kNever) << "NaN changes nothing";
  minion.BlockAttachFor(1.0f);
  EXPECT_EQ(minion.greenTimers[2], 1000100);
  minion.BlockAttachFor(0.5f);
  EXPECT_EQ(minion.greenTimers[2], 1000100) << "a later block is kept";
  minion.BlockAttachFor(1e30f);
  EXPECT_EQ(minion.greenTimers[2], std::numeric_limits<int64_t>::max());
}

TEST_F(MinionInAWorld, AMountContextTakesTheMitigationModeOrRefusesAForeignOne) {
  TERef context;
  ASSERT_EQ(minion.CreateMountContext(context), 0);
  ASSERT_TRUE(context->IsKindOf(TCMinionMountContext::kClassId));
  TMountedMinionR mounted;
  for (int32_t mode : {0, 1, 2}) {
    mounted.extra.mitigationMode = mode;
    EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, &mounted), 0);
    EXPECT_EQ(context.As<TCMinionMountContext>()->mitigationMode, mode);
  }
  for (int32_t mode : {-1, 3}) {
    mounted.extra.mitigationMode = mode;
    EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, &mounted), -1) << mode;
  }
  TCMountContext plain;
  mounted.extra.mitigationMode = 0;
  EXPECT_EQ(minion.PrepareMountContext(&plain, &kind, &mounted), -1);
  EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, nullptr), -1);
}

TEST_F(MinionInAWorld, ARefusedMitigationModeLeavesRiderAndMountAsTheyWere) {
  TMountedMinionR mounted;
  mounted.extra.mitigationMode = 7;
  TMountableCharacterR mountKind;
  mountKind.beingMounted.push_back({2, &mounted});
  TERef mountHeld;
  mountHeld.Adopt(new TMountableCharacterE);
  auto* mount = mountHeld.As<TMountableCharacterE>();
  ASSERT_EQ(mount->BindResource(&mountKind), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(mount), 0);
  ASSERT_EQ(minion.SetMountTarget(mount), 0);
  minion.PerformMount();
  minion.mountTarget.ReleaseRef();
  EXPECT_EQ(minion.GetResource(), &kind);
  EXPECT_FALSE(minion.riddenCharacter);
  EXPECT_FALSE(mount->rider);
  EXPECT_EQ(mount->freezeCount, 0);
  map.Deactivate();
  mountKind.beingMounted.clear();
}

TEST_F(MinionInAWorld, ABlueMinionBlinksWhileSentAndDamageEndsIt) {
  kind.minionColour = TMinionE::kBlue;
  kind.blinkWearOffTime = 0.5f;
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f);
  minion.blinkWanted = 1;
  minion.blinkTime = 0.2f;  // blinking while standing: the time runs out
  minion.UpdateBlink(100000);
  EXPECT_NEAR(minion.blinkTime, 0.1f, 1e-6f);
  EXPECT_TRUE(minion.IsHiddenFromOthers());
  TENotifyMessage hit;
  hit.code = TMinionE::kMessageDamaged;
  minion.Notify(&hit);
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f) << "a hit ends the blink at once";
  EXPECT_FALSE(minion.IsHiddenFromOthers());
  minion.blinkTime = 0.3f;
  minion.blinkWanted = 0;
  minion.UpdateBlink(0);
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f) << "no longer wanted";
}

TEST_F(MinionInAWorld, TheViewCarriesThePlayerIndexAndTheImageFlashes) {
  CountingPlayer player;
  minion.group = &player;
  TERef view;
  minion.CreateView(view);
  ASSERT_TRUE(view && view->IsKindOf(TMinionV::kClassId));
  kind.colourFactor = 0xFF8040FFu;
  view.As<TMinionV>()->CopyFromEntity(1, &minion);
  EXPECT_EQ(view.As<TMinionV>()->playerIndex, 2);
  TERef image;
  view.As<TMinionV>()->CreateImage(image);
  ASSERT_TRUE(image && image->IsKindOf(TMinionI::kClassId));
  auto* minionImage = image.As<TMinionI>();
  view.As<TMinionV>()->ApplyToImage(1, minionImage);
  EXPECT_EQ(minionImage->playerIndex, 2);
  EXPECT_EQ(minionImage->colourFactor, 0xFF8040FFu);

  minionImage->HandleCommand(TMinionE::kImageFlash, nullptr, 0);
  EXPECT_FLOAT_EQ(minionImage->flash, 1.0f);
  float rgb[3] = {0.5f, 0.5f, 0.5f};
  minionImage->ComputeTintColour(rgb);  // not a network game: no team tint
  EXPECT_FLOAT_EQ(rgb[0], 1.5f) << "x (2f + 1) while flashing";
  minion.group.ReleaseRef();
  view.As<TMinionV>()->CopyFromEntity(1, &minion);
  EXPECT_EQ(view.As<TMinionV>()->playerIndex, -1) << "no owning player";
}

TEST(MinionNames, KeyByTypeBitAndIndex) {
  const struct {
    int32_t type;
    const char* key;
  } cases[] = {{1, "MINION_NAMES@BROWN@3"}, {2, "MINION_NAMES@RED@3"}, {4, "MINION_NAMES@GREEN@3"},
               {8, "MINION_NAMES@BLUE@3"}};
  for (const auto& c : cases) {
    TELocalizedString name;
    TMinionE::GetMinionName(name, 3, c.type);
    EXPECT_STREQ(name.GetKey().CStr(), c.key);
  }
}

namespace {

// A map with a group led by its minion, activated three times: each time
// the minion joins once, leads the group, and no alert of a run before is
// left.
class GroupMapCycles : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityClasses();
    RegisterCharacterClasses();
    kind.minionColour = TMinionE::kBlue;
    group.Adopt(new TGroupE);
    group.As<TGroupE>()->id = 1201;
    group.As<TGroupE>()->leaderId = 1202;
    minion.Adopt(new TMinionE);
    auto* m = minion.As<TMinionE>();
    m->id = 1202;
    m->groupId = 1201;
    ASSERT_EQ(m->BindResource(&kind), 0);
    m->lifeTracker.Bind(&kind.lifeValues);
    seen.Adopt(new TKZEntity);
    seen.As<TKZEntity>()->id = 1300;
    AddToBase(group);
    AddToBase(minion);
    Start();
  }
  void TearDown() override {
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TMinionR kind;
  TERef group, minion, seen;
};

}  // namespace

TEST_F(GroupMapCycles, AMapActivatedThreeTimesKeepsNoStaleAlert) {
  auto* g = group.As<TGroupE>();
  auto* m = minion.As<TMinionE>();
  for (int32_t run = 0; run < 3; ++run) {
    if (run > 0) {
      ASSERT_EQ(map.Activate(), 0);
    }
    ASSERT_TRUE(m->IsActive()) << run;
    EXPECT_TRUE(g->alerts.empty()) << "run " << run << ": nothing of the run before";
    EXPECT_EQ(g->GetMemberCount(), 1) << run;
    EXPECT_EQ(g->GetLeader(), m) << run;
    EXPECT_EQ(m->commandState, TMinionE::kCommandFollow) << run;
    g->RaiseAlert(seen.As<TKZEntity>(), 5000000);
    ASSERT_TRUE(g->IsAlertedTo(seen.As<TKZEntity>()));
    map.Deactivate();
    EXPECT_TRUE(g->alerts.empty()) << run;
    EXPECT_EQ(m->commandState, 0) << run;
  }
  ASSERT_EQ(map.Activate(), 0);
}
