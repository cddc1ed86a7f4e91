// The live minion: level percent, command states, task holds and the task
// slot memory, the remount delay and the attach block from seconds, the
// mitigation mode a mount context takes, blinking, the view and image.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/tests/SystemPackLibrary.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Entity/Values/ItemActionServices.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Widens the access of PerformMount with a using-declaration, so the mounting tests can run that
// one step directly instead of driving the minion through a whole behaviour. It adds no state and
// overrides nothing, so what the tests see is the behaviour of TMinionE itself.
class Minion : public TMinionE {
 public:
  using TCharacterE::PerformMount;
};

// A player group that counts what its minions ask of it.
class CountingPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
  // The view test expects exactly this 2 to arrive in the view and then in the image, and -1 once
  // the group is gone.
  int32_t GetPlayerIndex() const override { return 2; }
  void SetMinionListRefresh() override { ++refreshes; }
  void SortFollowers() override { ++sorts; }
  // Keeps a bare pointer and no reference. The attacker therefore has to outlive the comparison
  // that a test makes with it.
  void RememberAttacker(TKZEntity* attacker) override { remembered = attacker; }
  int32_t refreshes = 0;
  int32_t sorts = 0;
  TKZEntity* remembered = nullptr;
};

// Table of item powers, keyed by the item's address. It is a function-local static because the
// power callback below captures nothing and can reach only static data. Reading through operator[]
// enters 0 for an item that was never registered. Since a later item may get the address of a
// freed one, TearDown empties the table so that no power passes on to the next test.
std::map<const TKZEntity*, int32_t>& PowerLevels() {
  static std::map<const TKZEntity*, int32_t> levels;
  return levels;
}

// Fixture with one red minion in a started world. Its resource has eleven appearances, one for
// each level from 0 to 10, and a test picks a level by picking an appearance. The minion is added
// after Start, so a test body begins with it active and in the follow state, but without a group.
class MinionInAWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityClasses();
    RegisterCharacterClasses();
    Start();
    // Appearance ids run from 100 to 110 and each carries the level id - 100. SetLevel and the
    // literal ids in later tests, such as 104 for level 4, depend on this numbering.
    for (int32_t level = 0; level <= 10; ++level) {
      TERef look;
      look.Adopt(new TCAppearance);
      look.As<TCAppearance>()->id = 100 + level;
      look.As<TCAppearance>()->minionLevel = static_cast<uint8_t>(level);
      kind.appearances.list.Add(look.Get());
    }
    kind.minionColour = TMinionE::kRed;
    TItemActionOperations operations;
    // Replaces the game's power lookup with the table above, so a test decides what an item is
    // worth without building a real one.
    operations.powerLevel = [](TKZEntity* item) { return PowerLevels()[item]; };
    SetItemActionOperations(operations);
    ASSERT_EQ(minion.BindResource(&kind), 0);
    // The life values belong to the resource, so the tracker is bound separately after
    // BindResource, and both are in place before the entity enters the running world.
    minion.lifeTracker.Bind(&kind.lifeValues);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(&minion), 0);
  }
  void TearDown() override {
    // The map stops first, while the items, the item callbacks and the resource still exist for
    // whatever the minion does as it leaves the world. The base fixture is torn down last.
    map.Deactivate();
    minion.items.ClearAll();
    // Item operations are set globally, not per fixture. Installing an empty set keeps this test's
    // callback from answering in the next one.
    SetItemActionOperations(TItemActionOperations{});
    PowerLevels().clear();
    WorldFixture::TearDown();
  }
  // Sets the appearance and nothing else: the minion looks its level up from the appearance id, as
  // the check with the unlisted id 7 shows.
  void SetLevel(int32_t level) { minion.appearanceId = 100 + level; }
  // Creates an item of the given power and puts it on. The item has to be in the list first,
  // because a slot refers to it by its list index. A failing ASSERT here leaves only this helper,
  // and the calling test goes on.
  void Equip(int32_t slot, int32_t power) {
    TERef item;
    item.Adopt(new TKZEntity);
    PowerLevels()[item.As<TKZEntity>()] = power;
    const int32_t index = minion.items.AddItem(item.As<TKZEntity>());
    ASSERT_GE(index, 0);
    ASSERT_EQ(minion.items.SetEquipSlot(slot, index, true), 0);
  }

  // Declared before the minion's reference, so it is destroyed after it: members go in reverse
  // order, and the minion points at this resource.
  TMinionR kind;
  TERef held{MakeMinion()};
  // Bound to the object that held owns, so held has to stay declared above it; initialisation
  // follows the order of declaration.
  Minion& minion = *held.As<Minion>();

 private:
  // Static because it runs from a default member initialiser, while the fixture object is still
  // being built.
  static TERef MakeMinion() {
    TERef made;
    made.Adopt(new Minion);
    return made;
  }
};

}  // namespace

// Checks three rules at once: level 0 has its own percentage per colour, level 10 without items
// gives 400 for red, and for brown minions the equipment raises the result between 100 and 400.
TEST_F(MinionInAWorld, LevelPercentByColourLevelAndEquipment) {
  struct Case {
    int32_t colour, level, weapon, helmet, percent;
  };
  // In the worked row the 6 is level 1 + weapon 3 + helmet 2, and 1500 / 29 is cut to 51. The same
  // formula reaches its top with level, weapon and helmet at 10 each: (30 x 300 - 300) / 29 = 300,
  // which gives 400. The blue row has level 5 and two items of 9, yet gets 233, since 100 + (5 x
  // 300 - 300) / 9 leaves the items out.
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
    // Rows share one minion, so the equipment of the row before has to go or it would count again.
    // A 0 in the table means that the slot stays empty, not that it holds an item of power 0.
    minion.items.ClearAll();
    if (c.weapon) Equip(TCItems::kSlotWeapon, c.weapon);
    if (c.helmet) Equip(TCItems::kSlotHelmet, c.helmet);
    EXPECT_EQ(minion.GetLevelPercent(), c.percent) << "colour " << c.colour << " level " << c.level;
  }
  minion.appearanceId = 7;  // not in the list
  // An appearance id that the resource does not know is no error; it reads as level 0.
  EXPECT_EQ(minion.GetMinionLevel(), 0);
}

// The type is a single bit and the index is that bit's position: 1, 2, 4 and 8 become 0, 1, 2 and
// 3. Anything else gives 5, and that includes 3, which has two bits set, and 16, which is one bit
// too high. Callers have to expect 5 as the answer for no colour.
TEST_F(MinionInAWorld, ColourIndexOfEachType) {
  const int32_t types[] = {1, 2, 4, 8, 0, 3, 16};
  const int32_t indexes[] = {0, 1, 2, 3, 5, 5, 5};
  for (int32_t i = 0; i < 7; ++i) {
    kind.minionColour = types[i];
    EXPECT_EQ(minion.GetColourIndex(), indexes[i]) << types[i];
  }
}

// Follows one minion through its command states in sequence, each step building on the state the
// last one left. The counters of the player are compared as running totals, so a step inserted in
// the middle shifts the numbers after it.
TEST_F(MinionInAWorld, CommandStatesActivationAndThePlayersQuestions) {
  TMinionE attacker;  // outlives the player's memories of it
  CountingPlayer player;
  // The world is already running, so it is stopped first. That gives both an inactive minion to
  // command and a fresh activation that happens with the player attached.
  map.Deactivate();
  ASSERT_FALSE(minion.IsActive());
  // The group now refers to an object on the stack. The reference is released by hand at the end
  // of the test, before the player is destroyed.
  minion.group = &player;
  minion.SetCommandState(TMinionE::kCommandSent);
  // The request is not stored for later either: after activation the minion follows, it is not
  // sent.
  EXPECT_EQ(minion.commandState, 0) << "inactive: every state is 0";
  map.Activate();
  ASSERT_TRUE(minion.IsActive());
  EXPECT_EQ(minion.commandState, TMinionE::kCommandFollow) << "activation follows";
  EXPECT_TRUE(minion.stateFlags & TMinionE::kStateOutOfPlayerList);
  EXPECT_EQ(player.sorts, 1) << "entering 1 sorts the followers";
  minion.SetCommandState(TMinionE::kCommandFollow);
  EXPECT_EQ(player.sorts, 1) << "the current state again does nothing";

  // Gives the minion something to forget. Both the destination and the value have to be reset by
  // the sweep, and they are checked one by one.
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
  // Holds are counted. Only the steps from 0 to 1 and from 1 to 0 ask the player for a refresh, so
  // this second hold leaves the count at 1, and the two releases below add one refresh together.
  minion.AddTaskHold();
  EXPECT_EQ(player.refreshes, 1);
  minion.ReleaseTaskHold();
  minion.ReleaseTaskHold();
  EXPECT_EQ(player.refreshes, 2);
  EXPECT_TRUE(minion.IsFree());
  // One release more than there were holds. The count stays at 0, so the next AddTaskHold is again
  // a first hold.
  minion.ReleaseTaskHold();
  EXPECT_EQ(minion.taskHolds, 0) << "never below 0";

  // Damage with a character sender reaches the player while following.
  minion.SetCommandState(TMinionE::kCommandFollow);
  TENotifyMessage hit;
  hit.code = TMinionE::kMessageDamaged;
  hit.sender = &attacker;
  minion.Notify(&hit);
  EXPECT_EQ(player.remembered, &attacker);

  // Leaving the world resets the state to 0 from following, just as a command given while inactive
  // leaves it at 0.
  map.Deactivate();
  EXPECT_EQ(minion.commandState, 0);
  // Drops the minion's reference to the stack object, and then the alerts, which may refer to the
  // attacker, are emptied while the attacker still exists.
  minion.group.ReleaseRef();
  player.alerts.clear();
}

// The remembered slot is tied to a task and to an end time. The end is the local time plus the
// delay, here 1000 + 500000 = 501000, and it is exclusive: the slot is still known at 500999 and
// gone at 501000.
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
  // Asked at a moment when the memory is still valid, so the -1 can come only from the different
  // task.
  EXPECT_EQ(minion.GetRememberedTaskSlot(otherTask.Get()), -1) << "only on the same task";
  minion.localTime = 1000 + 500000;
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), -1) << "expired";

  // Starts over at time 0 and never moves the clock on, so the loss that follows is caused by the
  // change of task and not by expiry.
  minion.localTime = 0;
  minion.RememberTaskSlot(TMinionE::kTaskSlotMemoryTime, 4, pushTask.Get());
  minion.SetPlayerTask(otherTask.Get());
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), -1) << "another task forgets the slot";
  // Going from one task straight to another keeps the single hold; it is not released and taken
  // again as a second one. Only a change to or from no task moves the count.
  EXPECT_EQ(minion.taskHolds, 1);
  minion.SetPlayerTask(nullptr);
  EXPECT_EQ(minion.taskHolds, 0) << "no task releases the hold";

  // The minion has no task at this point, and the slot is still found. The memory is compared with
  // the task it was stored for, not with the one the minion holds.
  minion.RememberTaskSlot(std::numeric_limits<int64_t>::max(), 1, pushTask.Get());
  minion.localTime = 10;
  EXPECT_EQ(minion.GetRememberedTaskSlot(pushTask.Get()), 1) << "a huge delay does not wrap into the past";
}

// Times are 64-bit microseconds while settings are float seconds. Converting a NaN or an
// out-of-range float to an integer is undefined in C++, so the value has to be checked before the
// cast. NaN and negative delays become 0, and 1e30 s is capped at the largest int64.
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
  // The second argument is the time passed: 1500 - 1000 leaves 500, and the next 1000 takes it to
  // 0 instead of -500.
  minion.Update(0, 1000);
  minion.Update(0, 1000);
  EXPECT_EQ(minion.remountDelay, 0);

  minion.localTime = 100;
  // Runs while the timer still holds kNever, to show that a NaN leaves an unset timer unset rather
  // than turning it into a block.
  minion.BlockAttachFor(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(minion.greenTimers[2], TMinionE::kNever) << "NaN changes nothing";
  minion.BlockAttachFor(1.0f);
  // The end is local time plus duration: 100 + 1000000 = 1000100.
  EXPECT_EQ(minion.greenTimers[2], 1000100);
  // Half a second would end at 500100, before the block that is already running. The timer only
  // moves forward, so a short block cannot cut a long one off.
  minion.BlockAttachFor(0.5f);
  EXPECT_EQ(minion.greenTimers[2], 1000100) << "a later block is kept";
  // The sum of local time and a capped duration could pass the int64 range, so the result stays at
  // the largest value.
  minion.BlockAttachFor(1e30f);
  EXPECT_EQ(minion.greenTimers[2], std::numeric_limits<int64_t>::max());
}

// Preparing a context is where the mitigation mode of the mounted resource is checked and copied.
// Modes 0 to 2 pass. A wrong mode, a context of another class and a missing resource each return
// -1.
TEST_F(MinionInAWorld, AMountContextTakesTheMitigationModeOrRefusesAForeignOne) {
  TERef context;
  ASSERT_EQ(minion.CreateMountContext(context), 0);
  ASSERT_TRUE(context->IsKindOf(TCMinionMountContext::kClassId));
  TMountedMinionR mounted;
  // One context is prepared three times over, so each call has to overwrite the mode that the call
  // before it left.
  for (int32_t mode : {0, 1, 2}) {
    mounted.extra.mitigationMode = mode;
    EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, &mounted), 0);
    EXPECT_EQ(context.As<TCMinionMountContext>()->mitigationMode, mode);
  }
  // The two values right next to the accepted range, one on each side.
  for (int32_t mode : {-1, 3}) {
    mounted.extra.mitigationMode = mode;
    EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, &mounted), -1) << mode;
  }
  TCMountContext plain;
  // The loop above left mode 3 behind. Setting a valid one makes sure that the refusal below comes
  // from the context's class and not from the mode.
  mounted.extra.mitigationMode = 0;
  EXPECT_EQ(minion.PrepareMountContext(&plain, &kind, &mounted), -1);
  EXPECT_EQ(minion.PrepareMountContext(context.Get(), &kind, nullptr), -1);
}

namespace {

// A mount in the world whose kind lets the minion on in one mitigation mode,
// the minion set to mount it and mounting.
class MinionAndAMount : public MinionInAWorld {
 protected:
  // Builds the mount, puts it into the world and runs one mounting attempt, whose success depends
  // on the mode. It returns the mount in both cases, and the calling test then looks at the minion
  // and the mount to see what happened. The mode is written before the attempt because the attempt
  // reads it.
  TMountableCharacterE* Mount(int32_t mode) {
    mounted.extra.mitigationMode = mode;
    mountKind.beingMounted.push_back({2, &mounted});
    mountHeld.Adopt(new TMountableCharacterE);
    auto* mount = mountHeld.As<TMountableCharacterE>();
    // EXPECT rather than ASSERT, because a fatal assertion in googletest needs a function that
    // returns void, and this one returns the mount.
    EXPECT_EQ(mount->BindResource(&mountKind), 0);
    mount->lifeTracker.Bind(&mountKind.lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(mount), 0);
    // A mount's mixer follows its rider's by their frames.
    minion.mixer.frameSet = &frames;
    mount->mixer.frameSet = &frames;
    // PerformMount takes no argument and mounts the stored target, so the target has to be set
    // first.
    EXPECT_EQ(minion.SetMountTarget(mount), 0);
    minion.PerformMount();
    // The target is given up after the attempt, whether it worked or not, so the minion keeps no
    // wish to mount.
    minion.mountTarget.ReleaseRef();
    return mount;
  }
  // Stops the map while the mount's entry is still in place, then removes the entry, which holds
  // the address of a fixture member. The base fixture deactivates the map once more, which finds
  // it already stopped.
  void TearDown() override {
    map.Deactivate();
    mountKind.beingMounted.clear();
    MinionInAWorld::TearDown();
  }

  TREModelFrameSet frames;
  TMountedMinionR mounted;
  TMountableCharacterR mountKind;
  TERef mountHeld;
};

}  // namespace

// Mode 7 lies outside 0 to 2. The refusal has to come before anything is changed: the minion keeps
// its own resource, neither side refers to the other, and the mount is not left frozen.
TEST_F(MinionAndAMount, ARefusedMitigationModeLeavesRiderAndMountAsTheyWere) {
  TMountableCharacterE* mount = Mount(7);
  EXPECT_EQ(minion.GetResource(), &kind);
  EXPECT_FALSE(minion.riddenCharacter);
  EXPECT_FALSE(mount->rider);
  EXPECT_EQ(mount->freezeCount, 0);
}

// While it rides, the minion runs on the mounted resource instead of its own, and in mode 1 its
// life tracker is linked to the mount's. Both changes have to be undone together on getting off.
TEST_F(MinionAndAMount, AMountInModeOneSharesLifeUntilTheMinionGetsOff) {
  TMountableCharacterE* mount = Mount(1);
  ASSERT_EQ(minion.GetResource(), &mounted);
  EXPECT_EQ(minion.riddenCharacter.Get(), mount);
  EXPECT_TRUE(minion.lifeTracker.IsLinked());
  // Any result that is not negative counts as success here, unlike the calls that are compared
  // with 0.
  EXPECT_GE(minion.ForceDismount(), 0);
  EXPECT_EQ(minion.GetResource(), &kind);
  EXPECT_FALSE(minion.lifeTracker.IsLinked()) << "getting off ends the link";
}

// A blinkTime of -1 means that no blink is running; any time from 0 up is what remains of one, in
// seconds. The minion is hidden from others as long as the blink lasts, and two things end it
// early: damage, and the wish for it being withdrawn.
TEST_F(MinionInAWorld, ABlueMinionBlinksWhileSentAndDamageEndsIt) {
  kind.minionColour = TMinionE::kBlue;
  kind.blinkWearOffTime = 0.5f;
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f);
  minion.blinkWanted = 1;
  minion.blinkTime = 0.2f;  // blinking while standing: the time runs out
  // The argument is in microseconds and blinkTime in seconds: 0.2 - 100000 / 1000000 = 0.1.
  minion.UpdateBlink(100000);
  EXPECT_NEAR(minion.blinkTime, 0.1f, 1e-6f);
  EXPECT_TRUE(minion.IsHiddenFromOthers());
  // The message has no sender, unlike the one in the command-state test, so ending the blink does
  // not depend on who did the damage.
  TENotifyMessage hit;
  hit.code = TMinionE::kMessageDamaged;
  minion.Notify(&hit);
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f) << "a hit ends the blink at once";
  EXPECT_FALSE(minion.IsHiddenFromOthers());
  minion.blinkTime = 0.3f;
  minion.blinkWanted = 0;
  // No time passes in this update. The blink still has 0.3 s left, so only the cleared wish can
  // end it.
  minion.UpdateBlink(0);
  EXPECT_FLOAT_EQ(minion.blinkTime, -1.0f) << "no longer wanted";
}

// Data moves in two copies: the entity fills the view, and the view fills the image. A value
// changed on the entity or its resource reaches the image only after CopyFromEntity and then
// ApplyToImage.
TEST_F(MinionInAWorld, TheViewCarriesThePlayerIndexAndTheImageFlashes) {
  CountingPlayer player;
  minion.group = &player;
  TERef view;
  minion.CreateView(view);
  ASSERT_TRUE(view && view->IsKindOf(TMinionV::kClassId));
  // Set after the view was created, so it can arrive only through the copy that follows.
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

  // The flash starts at strength 1, which makes the factor 2 x 1 + 1 = 3. A half-bright colour
  // then becomes 0.5 x 3 = 1.5, and it is not cut off at 1.
  minionImage->HandleCommand(TMinionE::kImageFlash, nullptr, 0);
  EXPECT_FLOAT_EQ(minionImage->flash, 1.0f);
  float rgb[3] = {0.5f, 0.5f, 0.5f};
  minionImage->ComputeTintColour(rgb);  // not a network game: no team tint
  EXPECT_FLOAT_EQ(rgb[0], 1.5f) << "x (2f + 1) while flashing";
  minionImage->viewFlags = TCharacterV::kViewDrawn;  // neither the white nor the red override
  TCharacterDrawOptions drawn;
  static_cast<TCharacterI*>(minionImage)->FillDrawOptions(&drawn);
  float plain[4];
  // The qualified call runs the base version and passes by any override in TMinionI. That gives
  // the colour without the flash, to compare the drawn one with.
  minionImage->TCharacterI::GetDrawColor(plain);
  EXPECT_FLOAT_EQ(drawn.colour[1], plain[1] * 3.0f) << "the renderer's colour carries the flash";
  // Only the colour parts are multiplied. Alpha stays as it was, so a flash does not change how
  // transparent the minion looks.
  EXPECT_FLOAT_EQ(drawn.colour[3], plain[3]);
  minion.group.ReleaseRef();
  // A second copy into the same view. The index has to be written even when there is no player, or
  // the old 2 would stay.
  view.As<TMinionV>()->CopyFromEntity(1, &minion);
  EXPECT_EQ(view.As<TMinionV>()->playerIndex, -1) << "no owning player";
}

// The key is built from a fixed prefix, the colour's name and the index. The colour is given as
// its type bit (1, 2, 4, 8) and not as the position that GetColourIndex returns, so the two
// numberings must not be mixed up.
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
  // The group and the minion know each other by id only: the group names 1202 as its leader and
  // the minion names 1201 as its group. Both are added before Start, so the first activation
  // already has to resolve these ids to objects.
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
    // A target to raise alerts about. It is never added to the map, so it neither joins the group
    // nor changes the member count.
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

// Each run first checks that it starts without alerts and then leaves a fresh one behind for the
// deactivation to remove. Without that alert, the check at the start of the next run would prove
// nothing.
TEST_F(GroupMapCycles, AMapActivatedThreeTimesKeepsNoStaleAlert) {
  auto* g = group.As<TGroupE>();
  auto* m = minion.As<TMinionE>();
  for (int32_t run = 0; run < 3; ++run) {
    // Start in SetUp has already made the first activation, so only the later runs need one of
    // their own.
    if (run > 0) {
      ASSERT_EQ(map.Activate(), 0);
    }
    ASSERT_TRUE(m->IsActive()) << run;
    EXPECT_TRUE(g->alerts.empty()) << "run " << run << ": nothing of the run before";
    // A minion that joined again without having left would make this 2 in the second run.
    EXPECT_EQ(g->GetMemberCount(), 1) << run;
    EXPECT_EQ(g->GetLeader(), m) << run;
    EXPECT_EQ(m->commandState, TMinionE::kCommandFollow) << run;
    g->RaiseAlert(seen.As<TKZEntity>(), 5000000);
    ASSERT_TRUE(g->IsAlertedTo(seen.As<TKZEntity>()));
    map.Deactivate();
    // Checked before the next activation, so it is the deactivation that empties the list.
    EXPECT_TRUE(g->alerts.empty()) << run;
    EXPECT_EQ(m->commandState, 0) << run;
  }
  // Shows that the map can be started again after the last stop, and leaves it running for
  // TearDown to deactivate.
  ASSERT_EQ(map.Activate(), 0);
}

// ---- Orders: send, call-back, remembered target, reach ------------------------------------

namespace {

// Stand in for the item family's classes by their ids.
class StandInWeapon : public TKZEntity {
  TE_CLASS_INFO(StandInWeapon, TKZEntity, 0x462026)
};
class StandInHelmet : public TKZEntity {
  TE_CLASS_INFO(StandInHelmet, TKZEntity, 0x46200a)
};
// The slot lookup in the item test gives -1 for this class, so armour is compared with the
// minion's level and not with a worn item.
class StandInArmour : public TKZEntity {
  TE_CLASS_INFO(StandInArmour, TKZEntity, 0x46200e)
};

// What the task calls saw; one task kind for every task.
struct TaskCallLog {
  // The answer for the task's kind. Tests change it while the minion keeps the same task object.
  int32_t kind = -1;
  // The answer to a release request: a negative value is a refusal, and 0 or more lets the minion
  // go.
  int32_t release = 0;
  int32_t stance = 0;
  bool guardLetsGo = false;
  int32_t removed = 0;
  int32_t released = 0;
};
// Static storage, because the task calls below capture nothing and need a fixed place to read
// answers from and count in.
TaskCallLog& TaskLog() {
  static TaskCallLog log;
  return log;
}
// Starts from an empty log, so counts from an earlier test do not carry over, and then installs
// the calls for every task.
void InstallTaskLog() {
  TaskLog() = TaskCallLog{};
  TMinionTaskCalls calls;
  calls.kind = [](TEObject*) { return TaskLog().kind; };
  // Only counts, and leaves the minion's task as it is. Where a test then finds the task gone, the
  // minion has cleared it itself.
  calls.removeMinion = [](TEObject*, TMinionE*) { ++TaskLog().removed; };
  // Here the task's side does clear the minion's task, but only when it agrees. A refusal leaves
  // the task set, which is what the call-back test looks for.
  calls.releaseMinion = [](TEObject*, TMinionE* m) {
    ++TaskLog().released;
    if (TaskLog().release >= 0) m->SetPlayerTask(nullptr);
    return TaskLog().release;
  };
  calls.guardRadius = [](TEObject*) { return 6.5f; };
  calls.brownStance = [](TEObject*) { return TaskLog().stance; };
  calls.guardLetsGo = [](TEObject*) { return TaskLog().guardLetsGo; };
  SetMinionTaskCalls(calls);
}

// Keeps the data it was made from, so a test can take the behaviour out of the queue and see that
// the order arrived unchanged.
class SendStandIn : public TCBehavior {
  TE_CLASS_INFO(SendStandIn, TCBehavior, 0x469012)

 public:
  TMinionSendData data;
};
int32_t g_sendsMade = 0;
int32_t g_sendsAborted = 0;

// A character that offers a player its attack (code 4) at a spawn radius.
class Offering : public TCharacterE {
 public:
  // Offers its interaction only to a request that carries a group, and only while code is
  // positive. Setting code to 0 or releasing the minion's group therefore gives two separate ways
  // to get no offer. The using-declaration after it brings back the overloads that an override of
  // the same name hides.
  int32_t QueryComponentInteraction(const TaskRequest& request, TaskDetail* out) override {
    if (!request.group || code <= 0) return -1;
    out->interaction = code;
    out->spawnRadius = radius;
    return 0;
  }
  using TCharacterE::QueryComponentInteraction;
  int32_t code = 4;
  float radius = 3.0f;
};

// Changes the position only; rotation and everything else in the transform are read first and
// written back.
void PlaceAt(TKZLocalEntity* entity, const TEVector3& position) {
  TKZTransform transform = entity->GetWorldTransform();
  transform.position = position;
  entity->SetWorldTransform(transform, true);
}

class BlueResurrectStandIn : public TCBehavior {
  TE_CLASS_INFO(BlueResurrectStandIn, TCBehavior, 0x4640da)
};

// Adds a player and recording task calls to the minion in its world. The send calls are left out
// on purpose: a test installs them itself, so that an order without them can be tried as well.
class MinionOrders : public MinionInAWorld {
 protected:
  void SetUp() override {
    MinionInAWorld::SetUp();
    InstallTaskLog();
    g_sendsMade = g_sendsAborted = 0;
    // Attached after the world has started, so the activation has not touched the player's
    // counters and they begin at 0.
    minion.group = &player;
  }
  // The task calls are removed before the task is dropped, so this cleanup no longer reaches the
  // log. The group is released before the base teardown, because the player is a member of this
  // fixture and goes before the minion does.
  void TearDown() override {
    SetMinionTaskCalls(TMinionTaskCalls{});
    SetMinionSendCalls(TMinionSendCalls{});
    minion.SetPlayerTask(nullptr);
    minion.ClearRememberedTarget();
    minion.group.ReleaseRef();
    MinionInAWorld::TearDown();
  }
  static void InstallSends() {
    TMinionSendCalls calls;
    // Makes the behaviour and hands it out through the reference; a result of 0 tells Send that
    // there is something to queue.
    calls.make = [](TMinionE*, const TMinionSendData& data, TERef& out) {
      ++g_sendsMade;
      out.Adopt(new SendStandIn);
      out.As<SendStandIn>()->data = data;
      return 0;
    };
    calls.abort = [](TCBehavior*) { ++g_sendsAborted; };
    SetMinionSendCalls(calls);
  }
  CountingPlayer player;
};

}  // namespace

// A send has several effects, and the test checks that they come together or not at all. Without a
// behaviour to queue, the order fails with -1 and the state stays as it was.
TEST_F(MinionOrders, ASendFreesTheMinionQueuesTheBehaviourAndPlaysItsSound) {
  TMinionSendData data;
  data.direction = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(minion.Send(data), -1) << "no send behaviour installed";
  EXPECT_EQ(minion.commandState, TMinionE::kCommandFollow) << "a refused send changes nothing";

  InstallSends();
  TERef held;
  held.Adopt(new TEObject);
  // Gives the minion a task to be freed from. The installed removeMinion only counts, so the empty
  // task afterwards is the work of Send.
  minion.SetPlayerTask(held.Get());
  ASSERT_EQ(minion.Send(data), 0);
  EXPECT_EQ(g_sendsMade, 1);
  EXPECT_EQ(TaskLog().removed, 1) << "the task lets the minion go first";
  EXPECT_FALSE(minion.task);
  EXPECT_EQ(minion.commandState, TMinionE::kCommandSent);
  EXPECT_TRUE(minion.multimedia.IsPlaying(&kind.sendMultimedia));
  ASSERT_EQ(minion.behaviorManager.GetQueueCount(), 1);
  auto* queued = minion.behaviorManager.GetQueueEntry(0).behavior.As<SendStandIn>();
  ASSERT_NE(queued, nullptr);
  EXPECT_FLOAT_EQ(queued->data.direction.x, 1.0f);

  minion.SetCommandState(TMinionE::kCommandFollow);
  EXPECT_FALSE(minion.multimedia.IsPlaying(&kind.sendMultimedia)) << "leaving 3 stops \"MM Send\"";
  map.Deactivate();
  // Send still succeeds while the minion is out of the world, although the command state cannot
  // leave 0 there.
  ASSERT_EQ(minion.Send(data), 0);
  EXPECT_EQ(minion.commandState, 0) << "an inactive minion is sent in state 0";
}

// A minion without a task can be called back only if it remembers a target or is being sent, and a
// detached clone or a disabled call-back overrules both. With a task, the kind decides, and
// fromTask changes the answer for some kinds: 29 refuses a plain call but not one from a task,
// while 39 refuses both.
TEST_F(MinionOrders, WhoMayBeCalledBack) {
  TERef held;
  held.Adopt(new TEObject);
  struct Case {
    int32_t kind;  // -2: no task
    bool fromTask, guardLetsGo, remembers, sent, clone, disabled, expected;
  };
  // Kind 2 is the involved one. It refuses a plain call even when the guard would let go. Called
  // from a task, a guard that lets go is enough; a guard that does not sends the question on to
  // the rule for free minions, so being sent turns the answer to true.
  const Case cases[] = {
      {-2, false, false, false, false, false, false, false},  // free, nothing remembered
      {-2, false, false, true, false, false, false, true},    // remembers a target
      {-2, false, false, false, true, false, false, true},    // on its way
      {-2, false, false, true, true, true, false, false},     // a detached clone never
      {-2, false, false, true, true, false, true, false},     // call-back disabled
      {5, false, false, false, false, false, false, true},    // an ordinary task
      {29, false, false, false, false, false, false, false},
      {39, false, false, false, false, false, false, false},
      {29, true, false, false, false, false, false, true},    // from a task only 39 refuses
      {39, true, false, false, false, false, false, false},
      {2, true, true, false, false, false, false, true},      // a guard that lets go
      {2, false, true, false, false, false, false, false},    // 2 refuses without the flag
      {2, true, false, false, false, false, false, false},    // a locked guard: held, nothing remembered
      {2, true, false, false, true, false, false, true},      // ... but being sent
  };
  for (const Case& c : cases) {
    TaskLog().kind = c.kind;
    TaskLog().guardLetsGo = c.guardLetsGo;
    minion.SetPlayerTask(c.kind == -2 ? nullptr : held.Get());
    // An infinite x is the mark for no remembered destination, so any finite value counts as a
    // remembered target.
    minion.rememberedDestination.x = c.remembers ? 1.0f : std::numeric_limits<float>::infinity();
    minion.beingSent = c.sent;
    minion.callbackDisabled = c.disabled;
    // Touches this one bit and leaves the others, since the minion is active and its further state
    // flags are in use.
    minion.stateFlags = c.clone ? (minion.stateFlags | TMinionE::kStateBehaviorsOff)
                                : (minion.stateFlags & ~TMinionE::kStateBehaviorsOff);
    EXPECT_EQ(minion.CanBeCalledBack(c.fromTask), c.expected)
        << "kind " << c.kind << " fromTask " << c.fromTask << " remembers " << c.remembers << " sent " << c.sent;
  }
  minion.stateFlags &= ~TMinionE::kStateBehaviorsOff;
}

// A call-back asks the task first and stops there if the task refuses. Only after that does it
// forget the target, reset the command state and abort a send, so a refused minion goes on exactly
// as before.
TEST_F(MinionOrders, ACallBackStopsAtARefusingTaskElseFreesAndAbortsTheSend) {
  InstallSends();
  TERef held;
  held.Adopt(new TEObject);
  minion.SetPlayerTask(held.Get());
  minion.rememberedDestination = {1.0f, 2.0f, 3.0f};
  minion.SetCommandState(TMinionE::kCommandSweep);
  // Set a second time because entering the sweep state just above has cleared it. Without this
  // line there would be no target to lose.
  minion.rememberedDestination = {1.0f, 2.0f, 3.0f};
  TaskLog().release = -1;
  minion.CallBack();
  EXPECT_EQ(TaskLog().released, 1);
  EXPECT_EQ(minion.task.Get(), held.Get()) << "a refusal ends the call-back";
  EXPECT_TRUE(minion.HasRememberedTarget());
  EXPECT_EQ(minion.commandState, TMinionE::kCommandSweep);

  TaskLog().release = 0;
  // The same minion and the same task, with only the answer changed, so every difference below
  // follows from the task letting go.
  minion.CallBack();
  EXPECT_FALSE(minion.task);
  EXPECT_FALSE(minion.HasRememberedTarget()) << "nothing holds it: the target goes";
  EXPECT_EQ(minion.commandState, 0);
  EXPECT_EQ(g_sendsAborted, 0) << "not being sent";

  // Being sent with the send running: aborted, "MM Callback" started.
  ASSERT_EQ(minion.Send(TMinionSendData{}), 0);
  minion.beingSent = 1;
  // Takes a reference of its own and then marks the queued behaviour as running by hand, because
  // the test runs no update that would start it. The call-back aborts a send that is running, not
  // one that merely waits.
  TERef running = minion.behaviorManager.GetQueueEntry(0).behavior;
  minion.behaviorManager.running = running.Get();
  minion.CallBack();
  EXPECT_EQ(g_sendsAborted, 1);
  EXPECT_TRUE(minion.multimedia.IsPlaying(&kind.callBackMultimedia));
  EXPECT_EQ(minion.commandState, 0);
  minion.behaviorManager.running.ReleaseRef();
  minion.beingSent = 0;

  minion.dead = 1;
  // The state of a dead minion can still be set directly. Only CallBack leaves it alone.
  minion.SetCommandState(TMinionE::kCommandSweep);
  minion.CallBack();
  EXPECT_EQ(minion.commandState, TMinionE::kCommandSweep) << "the dead are not called back";
  minion.dead = 0;
}

// Reach is the spawn radius of whatever the target offers to the minion's player. Infinity is the
// answer whenever there is nothing to measure: no target, no offer, or no player to ask for.
TEST_F(MinionOrders, ReachOfTheOfferedInteractionAndWhatIsInReach) {
  TERef targetHeld;
  targetHeld.Adopt(new Offering);
  auto* target = targetHeld.As<Offering>();
  TCharacterR targetKind;
  ASSERT_EQ(target->BindResource(&targetKind), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(target), 0);
  const float inf = std::numeric_limits<float>::infinity();

  EXPECT_EQ(minion.GetInteractionReach(nullptr), inf);
  EXPECT_FLOAT_EQ(minion.GetInteractionReach(target), 3.0f) << "the attack's spawn radius (no settings: no bonus)";
  target->code = 0;
  EXPECT_EQ(minion.GetInteractionReach(target), inf) << "no interaction";
  target->code = 4;
  minion.group.ReleaseRef();
  EXPECT_EQ(minion.GetInteractionReach(target), inf) << "no owning player to ask for";
  minion.group = &player;

  // In reach: distance <= reach + extra + touch range (scaled).
  kind.touchRange = 0.0f;
  PlaceAt(&minion, {0.0f, 0.0f, 0.0f});
  struct Case {
    float x, extra;
    bool inReach;
  };
  // The limit itself is in reach: 3.0 <= 3.0 holds, 3.5 <= 3.0 does not, and an extra of 0.5 makes
  // it 3.5 <= 3.5. These numbers are exact in binary floating point, so the edge can be tested
  // without a tolerance.
  for (const Case& c : {Case{3.0f, 0.0f, true}, Case{3.5f, 0.0f, false}, Case{3.5f, 0.5f, true}}) {
    PlaceAt(target, {c.x, 0.0f, 0.0f});
    EXPECT_EQ(minion.IsTargetInReach(target, c.extra), c.inReach) << c.x << " " << c.extra;
  }

  // Remembered: the target's place and interaction; another target is
  // refused while one is stored.
  PlaceAt(target, {3.0f, 0.0f, 4.0f});
  TCLocation location;
  location.entity = target;
  ASSERT_EQ(minion.RememberTarget(location), 0);
  EXPECT_TRUE(minion.HasRememberedTarget());
  EXPECT_FLOAT_EQ(minion.rememberedDestination.z, 4.0f);
  // The remembered value is the interaction code the target offered.
  EXPECT_EQ(minion.rememberedValue, 4);
  TCLocation other;
  other.entity = &minion;
  EXPECT_EQ(minion.RememberTarget(other), -1);
  EXPECT_EQ(minion.rememberedTarget.entity.Get(), target);
  // Cleared first, so that the refusal below is caused by the missing offer and not by a target
  // that is still stored.
  minion.ClearRememberedTarget();
  target->code = 0;
  EXPECT_EQ(minion.RememberTarget(location), -1) << "offers nothing";
  EXPECT_FALSE(minion.HasRememberedTarget());
  // Takes the target out of the running world while its resource, a local of this test, still
  // exists.
  map.Deactivate();
}

// ---- Abilities: speed boost, better items, resists, long jumps, clones -------------------

TEST_F(MinionOrders, TwoBoostSourcesDecayOnlyWhenBothEndAndStopAfterTheDecay) {
  TMountedMinionR mounted;
  mounted.speedBoost.decayDuration = 0.1f;  // below the least decay of 0.25 s
  mounted.speedBoost.chargeStrengthBonus = 2.0f;
  mounted.chargeStrengthScore = 3.0f;
  mounted.extra.boostSpecials.damageDealer.enabled = 1;
  // The boost settings belong to the resource of the riding minion, so the test swaps to it
  // without a mount. It swaps back at the end, before this local resource is destroyed.
  minion.SwapResource(&mounted);
  ASSERT_EQ(minion.GetResource(), &mounted);
  EXPECT_FLOAT_EQ(minion.GetChargeStrength(), 3.0f);

  minion.localTime = 1000;
  minion.SetSweepBoost(true);
  EXPECT_TRUE(minion.boosted);
  EXPECT_TRUE(minion.boostSpecialActive);
  EXPECT_EQ(minion.boostStartTime, 1000);
  EXPECT_TRUE(minion.multimedia.IsPlaying(&mounted.speedBoost.continuationMultimedia));
  EXPECT_FLOAT_EQ(minion.GetChargeStrength(), 5.0f) << "the bonus while boosted";
  // The sweep is an on/off source and counts once however often it is switched on. The send boost
  // is counted separately, which is how the total gets to 2.
  minion.SetSweepBoost(true);
  EXPECT_EQ(minion.sweepBoostCount, 1) << "a repeated request does nothing";
  minion.AddSendBoost();
  EXPECT_EQ(minion.boostSourceCount, 2);
  minion.SetSweepBoost(false);
  EXPECT_EQ(minion.boostEndTime, 0) << "the send keeps the boost running";
  minion.localTime = 2000;
  // The last of the two sources goes, and only now is an end time set. The configured 0.1 s is
  // raised to the least decay, so the boost lasts until 2000 + 250000 = 252000.
  minion.ReleaseSendBoost();
  EXPECT_EQ(minion.boostEndTime, 2000 + TMinionE::kBoostMinimumDecay);

  minion.localTime = 2000 + TMinionE::kBoostMinimumDecay;
  // Two clocks are at work. The local time decides whether the decay is over, and the argument
  // drives the animation. At exactly the end time the boost still runs; it stops one microsecond
  // later.
  minion.UpdateSpeedBoost(1500000);
  EXPECT_TRUE(minion.boosted) << "not after the end yet";
  const TCMultimediaE::Playing* cycle = minion.multimedia.FindPlaying(&mounted.speedBoost.continuationMultimedia);
  ASSERT_NE(cycle, nullptr);
  // Counted from the start time of 1000: 1499000 modulo 1000000 is 499000, about half way through
  // the second cycle.
  EXPECT_EQ(cycle->numerator, (1500000 - 1000) % 1000000) << "the continuation cycles once a second";
  EXPECT_EQ(cycle->denominator, TMinionE::kBoostCycle);
  EXPECT_EQ(cycle->condition, 0) << "no condition";
  minion.localTime += 1;
  minion.UpdateSpeedBoost(1500001);
  EXPECT_FALSE(minion.boosted);
  EXPECT_FALSE(minion.boostSpecialActive);
  EXPECT_FALSE(minion.multimedia.IsPlaying(&mounted.speedBoost.continuationMultimedia));
  EXPECT_FLOAT_EQ(minion.GetChargeStrength(), 3.0f);

  // A decay from a NaN or huge setting neither overflows nor stops early.
  for (float seconds : {std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    mounted.speedBoost.decayDuration = seconds;
    minion.localTime = 10;
    minion.BeginBoostDecay();
    // Both odd settings have to give at least the least decay: NaN must not become 0, and 1e30 s
    // must not wrap to a time in the past.
    EXPECT_GE(minion.boostEndTime, 10 + TMinionE::kBoostMinimumDecay) << seconds;
  }
  // Getting off ends the boost.
  minion.AddSendBoost();
  ASSERT_TRUE(minion.boosted);
  minion.OnBeforeDismount();
  EXPECT_FALSE(minion.boosted);
  // The dismount has already ended the boost. This gives back the send's own source, so that each
  // AddSendBoost has its release.
  minion.ReleaseSendBoost();
  minion.SwapResource(&kind);
}

// For brown minions, an item with a slot is compared with what is worn there, and an item without
// one is compared with the minion's level. Other colours cannot profit from a stronger item in a
// slot and go by level only. Anything that is not equipment counts as better.
TEST_F(MinionOrders, WhichItemIsBetter) {
  TItemActionOperations operations;
  operations.powerLevel = [](TKZEntity* item) { return PowerLevels()[item]; };
  operations.equipSlot = [](TKZEntity* item) {
    return item->IsKindOf(0x46200a) ? TCItems::kSlotHelmet : item->IsKindOf(0x462026) ? 1 : -1;
  };
  // Power 100 and above marks a champion item, so the table's power column also chooses this case.
  operations.isChampion = [](TKZEntity* item) { return PowerLevels()[item] >= 100; };
  SetItemActionOperations(operations);
  // Takes ownership of the new item and enters its power under its address. The returned reference
  // has to be kept for as long as the item is in use.
  auto make = [](TKZEntity* item, int32_t power) {
    TERef held;
    held.Adopt(item);
    PowerLevels()[item] = power;
    return held;
  };
  // Every comparison with the level in the table below is against this 3, and an equal power is
  // not enough.
  SetLevel(3);
  struct Case {
    int32_t colour;
    char kind;  // w weapon, h helmet, a armour, o other
    int32_t power, worn;  // worn: -1 none in the slot
    bool better;
  };
  // The last helmet row shows the difference between colours: a red minion takes power 4 over
  // level 3 although it wears a 9. For a brown one the worn champion item wins over the 5, and an
  // equal weapon (2 against 2) is not better.
  const Case cases[] = {
      {TMinionE::kBrown, 'w', 2, -1, true},   // an empty slot
      {TMinionE::kBrown, 'w', 2, 1, true},    // stronger than the worn one
      {TMinionE::kBrown, 'w', 2, 2, false},
      {TMinionE::kBrown, 'h', 5, 100, false}, // a worn champion item stays
      {TMinionE::kBrown, 'h', 100, 7, true},  // a champion candidate wins
      {TMinionE::kBrown, 'a', 4, -1, true},   // armour against the level (3)
      {TMinionE::kBrown, 'a', 3, -1, false},
      {TMinionE::kBrown, 'o', 0, -1, true},
      {TMinionE::kRed, 'w', 3, -1, false},    // other colours: the level only
      {TMinionE::kRed, 'h', 4, 9, true},
      {TMinionE::kBlue, 'o', 0, -1, true},
  };
  for (const Case& c : cases) {
    kind.minionColour = c.colour;
    minion.items.ClearAll();
    TERef candidate = c.kind == 'w'   ? make(new StandInWeapon, c.power)
                      : c.kind == 'h' ? make(new StandInHelmet, c.power)
                      : c.kind == 'a' ? make(new StandInArmour, c.power)
                                      : make(new TKZEntity, c.power);
    TERef worn;
    if (c.worn >= 0) {
      worn = c.kind == 'w' ? make(new StandInWeapon, c.worn) : make(new StandInHelmet, c.worn);
      const int32_t index = minion.items.AddItem(worn.As<TKZEntity>());
      ASSERT_EQ(minion.items.SetEquipSlot(c.kind == 'w' ? TCItems::kSlotWeapon : TCItems::kSlotHelmet, index, true), 0);
    }
    EXPECT_EQ(minion.IsBetterItem(candidate.As<TKZEntity>()), c.better)
        << "colour " << c.colour << " kind " << c.kind << " power " << c.power << " worn " << c.worn;
    minion.items.ClearAll();
  }
  // Without a slot lookup the helmet cannot be matched to a slot. The answer is then no, even for
  // a brown minion with nothing on.
  operations.equipSlot = nullptr;
  SetItemActionOperations(operations);
  kind.minionColour = TMinionE::kBrown;
  TERef helmet = make(new StandInHelmet, 9);
  EXPECT_FALSE(minion.IsBetterItem(helmet.As<TKZEntity>())) << "a helmet that names no slot";
  EXPECT_FALSE(minion.IsBetterItem(nullptr));
}

// A long jump needs a jump ability of 2 or the long-jump state bit, and a guard task that holds
// the minion forbids it. The radius is reported only while the holding task is a guard task.
TEST_F(MinionOrders, GuardTasksStopLongJumpsAndGiveTheirRadius) {
  TERef held;
  held.Adopt(new TEObject);
  kind.jumpAbility = 2;
  EXPECT_TRUE(minion.CanLongJump());
  EXPECT_FLOAT_EQ(minion.GetHoldingGuardRadius(), 0.0f);
  TaskLog().kind = TMinionE::kTaskGuard;
  minion.SetPlayerTask(held.Get());
  EXPECT_FALSE(minion.CanLongJump()) << "held by a guard task";
  EXPECT_FLOAT_EQ(minion.GetHoldingGuardRadius(), 6.5f);
  // The task object stays the same and only its reported kind changes. Both answers follow at
  // once, so the kind is asked for on each call and not stored when the task is set.
  TaskLog().kind = 5;
  EXPECT_TRUE(minion.CanLongJump());
  EXPECT_FLOAT_EQ(minion.GetHoldingGuardRadius(), 0.0f);
  kind.jumpAbility = 1;
  EXPECT_FALSE(minion.CanLongJump());
  minion.stateFlags |= TCharacterE::kStateLongJumps;
  EXPECT_TRUE(minion.CanLongJump()) << "the long-jump bit";
  minion.stateFlags &= ~TCharacterE::kStateLongJumps;
}

// Starting to mount is refused while the resurrection behaviour runs and while the minion is dead.
// The second half checks that a copy carries the tower slot along and has its behaviours switched
// off.
TEST_F(MinionOrders, MountingWaitsForTheBlueResurrectionAndClonesKeepTheTowerSlot) {
  EXPECT_TRUE(minion.CanStartMount());
  TERef resurrect;
  resurrect.Adopt(new BlueResurrectStandIn);
  minion.behaviorManager.running = resurrect.Get();
  EXPECT_FALSE(minion.CanStartMount());
  minion.behaviorManager.running.ReleaseRef();
  minion.dead = 1;
  EXPECT_FALSE(minion.CanStartMount());
  minion.dead = 0;

  minion.towerSlot = 4;
  map.Deactivate();  // only an inactive entity is copied
  TERef copy;
  ASSERT_GE(minion.CloneDetached(copy), 0);
  auto* clone = copy.As<TMinionE>();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->towerSlot, 4);
  EXPECT_TRUE(clone->stateFlags & TMinionE::kStateBehaviorsOff);
  // With call-back allowed and a send under way, a minion without a task could be called back. The
  // refusal can come only from the behaviours-off bit.
  clone->callbackDisabled = 0;
  clone->beingSent = 1;
  EXPECT_FALSE(clone->CanBeCalledBack(false)) << "a detached clone is never called back";
}

// On foot the description is simply the minion's resource, appearance id and level. While it
// rides, the resource is the mounted one, so the description is translated back to the minion that
// rides: its resource, and there the appearance whose name equals the mapping name.
TEST_F(MinionOrders, TheAppearanceDescribedForThePlayerSide) {
  TMinionAppearance out;
  EXPECT_EQ(minion.DescribeAppearance(nullptr), -1);
  kind.SetId(77);
  SetLevel(4);
  minion.outfitAppearance = 109;  // a worn outfit is not reported
  ASSERT_EQ(minion.DescribeAppearance(&out), 0);
  EXPECT_EQ(out.resourceId, 77);
  EXPECT_EQ(out.appearanceId, 104);
  EXPECT_EQ(out.level, 4);
  minion.outfitAppearance = -1;

  // Riding: the riding minion's resource and the look the mapping names.
  TMountedMinionR mounted;
  TERef look;
  look.Adopt(new TCAppearance);
  look.As<TCAppearance>()->id = 900;
  look.As<TCAppearance>()->mappingName = "Level4";
  look.As<TCAppearance>()->minionLevel = 4;
  mounted.appearances.list.Add(look.Get());
  minion.SwapResource(&mounted);
  minion.appearanceId = 900;
  // The mounted resource does not yet say which minion rides, so there is nothing to translate to.
  EXPECT_EQ(minion.DescribeAppearance(&out), -1) << "no riding minion resource";
  RegisterResourceManagerClasses();
  TERef manager;
  manager.Adopt(new TResourceManager);
  ASSERT_EQ(manager.As<TResourceManager>()->RegisterResource(&kind, "RidingKind", 77), S_OK);
  TMinionLinkR& riding = mounted.extra.ridingMinion;
  // The link is attached to its owner and the manager before a target is set, and at the end it is
  // undone in the reverse order while both still exist.
  ASSERT_EQ(riding.Attach(&mounted, manager.As<TResourceManager>(), nullptr), 0);
  riding.SetTarget(&kind);
  ASSERT_EQ(riding.GetResource(), &kind);
  TCAppearance* levelFour = kind.FindAppearance(104);
  ASSERT_NE(levelFour, nullptr);
  // Makes the two ends meet: appearance 900 of the mounted resource maps to "Level4", which is now
  // the name of appearance 104 in the minion's own.
  levelFour->name = "Level4";
  ASSERT_EQ(minion.DescribeAppearance(&out), 0);
  EXPECT_EQ(out.resourceId, kind.GetId());
  EXPECT_EQ(out.appearanceId, 104);
  EXPECT_EQ(out.level, 4);
  look.As<TCAppearance>()->mappingName = "None";
  // An unknown mapping name is no failure. The call still returns 0 and fills in the resource, and
  // only the appearance id is -1.
  ASSERT_EQ(minion.DescribeAppearance(&out), 0);
  EXPECT_EQ(out.appearanceId, -1) << "the mapping names nothing there";
  riding.SetTarget(nullptr);
  riding.Detach();
  minion.SwapResource(&kind);
}

namespace {
// Static because the room callback captures nothing. It outlives a test, so the test empties it
// before use.
std::vector<TKZEntity*>& RoomsGivenBack() {
  static std::vector<TKZEntity*> rooms;
  return rooms;
}
}  // namespace

// The first room gets no charge back when a second outfit is taken; the
// second gets one when the minion leaves the world.
TEST_F(MinionOrders, OnlyTheRoomOfTheWornOutfitGetsItsChargeBack) {
  RoomsGivenBack().clear();
  SetMinionOutfitRoomReturn([](TKZEntity* room) { RoomsGivenBack().push_back(room); });
  TERef first, second;
  first.Adopt(new TKZEntity);
  second.Adopt(new TKZEntity);
  minion.TakeOutfitFrom(first.As<TKZEntity>(), 2);
  // The minion remembers one room at a time. Taking the second outfit replaces the first room
  // without reporting it.
  minion.TakeOutfitFrom(second.As<TKZEntity>(), 3);
  EXPECT_TRUE(RoomsGivenBack().empty());
  map.Deactivate();
  ASSERT_EQ(RoomsGivenBack().size(), 1u);
  EXPECT_EQ(RoomsGivenBack()[0], second.As<TKZEntity>());
  EXPECT_FALSE(minion.outfitRoom);
  // Another round through the world with no room remembered. The list still holds one entry, so
  // the charge is not returned twice.
  map.Activate();
  map.Deactivate();
  EXPECT_EQ(RoomsGivenBack().size(), 1u) << "given back once";
  SetMinionOutfitRoomReturn(nullptr);
}

namespace {
class FollowStandIn : public TCBehavior {
  TE_CLASS_INFO(FollowStandIn, TCBehavior, 0x464904)
};
class DefendStandIn : public TCBehavior {
  TE_CLASS_INFO(DefendStandIn, TCBehavior, 0x46490d)
};
}  // namespace

// The extra life applies only to a minion in the controlled state: 30 + 10 = 40. The second half
// shows that following freely needs three things together: a follow or defend behaviour running,
// no task hold, and no control by the player.
TEST_F(MinionOrders, PossessedBonusAndWhoFollowsFreely) {
  kind.possessedHitPoints = 10.0f;
  TDefenseValues values;
  values.maximumLife = 30.0f;
  minion.GetMultiplayerDefenses(&values);
  EXPECT_FLOAT_EQ(values.maximumLife, 30.0f) << "not controlled";
  minion.stateFlags |= TCharacterE::kStateControlled;
  minion.GetMultiplayerDefenses(&values);
  EXPECT_FLOAT_EQ(values.maximumLife, 40.0f) << "the possessed bonus";
  // A null pointer has to be accepted; the call passes if it returns at all.
  minion.GetMultiplayerDefenses(nullptr);

  TERef follow, defend;
  follow.Adopt(new FollowStandIn);
  defend.Adopt(new DefendStandIn);
  minion.behaviorManager.running = follow.Get();
  EXPECT_FALSE(minion.IsFollowingFree()) << "the controlled minion";
  minion.stateFlags &= ~TCharacterE::kStateControlled;
  EXPECT_TRUE(minion.IsFollowingFree());
  minion.behaviorManager.running = defend.Get();
  EXPECT_TRUE(minion.IsFollowingFree());
  minion.AddTaskHold();
  EXPECT_FALSE(minion.IsFollowingFree()) << "held";
  minion.ReleaseTaskHold();
  minion.behaviorManager.running.ReleaseRef();
  EXPECT_FALSE(minion.IsFollowingFree()) << "neither following nor defending";
}

// ---- Following, the colour alert, a dealer switched off, no appearances ------------------

namespace {
// A player that places its followers and keeps the colour alerts it is given.
class PlacingPlayer : public CountingPlayer {
 public:
  bool GetFollowPoint(TCharacterE*, TEVector3* out) override {
    if (!hasPoint) return false;
    *out = point;
    return true;
  }
  // Gives the player's own node and position, where the search for a follow destination begins. A
  // layer of -1 in the node marks it as unset.
  bool GetPlayerNode(TKZNode* out, TEVector3* position) override {
    *out = node;
    *position = at;
    return true;
  }
  void RefreshColourAlert(int32_t colour, const TEVector3& position, int64_t time) override {
    alerts.push_back({colour, position.x, time});
  }
  struct Alert {
    int32_t colour;
    float x;
    int64_t time;
  };
  bool hasPoint = true;
  TEVector3 point = {4.0f, 0.0f, 0.0f};
  TKZNode node{3, 5, 0};
  TEVector3 at = {1.0f, 0.0f, 0.0f};
  std::vector<Alert> alerts;
};

int32_t g_walks = 0;
// Replaces the walk over the ground with a result that can be checked by hand: one node further in
// x, and the point half way between start and goal. It also counts its calls, so a test can tell
// whether a walk took place.
int32_t WalkHalfway(TCharacterE*, const TKZNode& from, const TEVector3& start, const TEVector3& to, bool,
                    TKZNode* outNode, TEVector3* outPoint) {
  ++g_walks;
  *outNode = TKZNode{from.x + 1, from.z, from.layer};
  *outPoint = {(start.x + to.x) * 0.5f, 0.0f, 0.0f};
  return 0;
}
}  // namespace

// The destination is found by walking from the player's node to the follow point. With the values
// above, node 3 becomes 4 and the point is (1 + 4) / 2 = 2.5.
TEST_F(MinionOrders, TheFollowDestinationWalksFromThePlayersNodeOnAnyLayerButNone) {
  PlacingPlayer placing;
  minion.group = &placing;
  TKZNode node;
  TEVector3 point;
  SetMinionGroundWalk(&WalkHalfway);
  g_walks = 0;
  ASSERT_EQ(minion.FindFollowDestination(&node, &point, false), 0) << "layer 0 is a layer";
  EXPECT_EQ(node, (TKZNode{4, 5, 0}));
  EXPECT_FLOAT_EQ(point.x, 2.5f);
  EXPECT_EQ(g_walks, 1);

  placing.node.layer = -1;
  EXPECT_EQ(minion.FindFollowDestination(&node, &point, false), -1) << "the player's node is unset";
  placing.node.layer = 2;
  // Start and goal are now the same place. The player's node is returned directly and the count of
  // walks stays at 1.
  placing.point = placing.at;
  ASSERT_EQ(minion.FindFollowDestination(&node, &point, false), 0);
  EXPECT_EQ(node, placing.node) << "a follow point on the player gives the player's own node";
  EXPECT_EQ(g_walks, 1);
  placing.hasPoint = false;
  EXPECT_EQ(minion.FindFollowDestination(&node, &point, false), -1) << "no follow point";
  SetMinionGroundWalk(nullptr);
  // The local player is about to be destroyed, so the group goes back to the fixture's player,
  // which TearDown expects to release.
  minion.group = &player;
}

TEST_F(MinionOrders, OnlyAnActiveLivingMinionOfAColourRefreshesItsPlayersAlert) {
  PlacingPlayer placing;
  minion.group = &placing;
  kind.minionColour = TMinionE::kGreen;
  PlaceAt(&minion, {7.0f, 0.0f, 0.0f});
  minion.RefreshOwnerAlert();
  ASSERT_EQ(placing.alerts.size(), 1u);
  // The alert carries the colour as an index, so green, type bit 4, arrives as 2.
  EXPECT_EQ(placing.alerts[0].colour, 2);
  EXPECT_FLOAT_EQ(placing.alerts[0].x, 7.0f);
  EXPECT_EQ(placing.alerts[0].time, minion.GetEntityWorldTime());

  minion.dead = 1;
  minion.RefreshOwnerAlert();
  minion.dead = 0;
  // Two bits together make no colour; GetColourIndex answers 5 for it.
  kind.minionColour = 3;  // no colour
  minion.RefreshOwnerAlert();
  kind.minionColour = TMinionE::kGreen;
  map.Deactivate();
  minion.RefreshOwnerAlert();
  // Counted once after all three attempts, each of which fails for a reason of its own; the other
  // conditions are put back before the next.
  EXPECT_EQ(placing.alerts.size(), 1u) << "dead, colourless or inactive: no alert";
  minion.group = &player;
}

namespace {
class SpikesR : public TKZEComponentR {
 public:
  HRESULT CreateComponent(TERef& out) override {
    out.Adopt(new TKZEComponentE);
    return 0;
  }
};
}  // namespace

// The boost turns the named components on and its end turns them off, but only if the mounted
// resource enables its damage dealer. With the setting at 0, the component has to stay off during
// the boost.
TEST_F(MinionOrders, ABoostSwitchesOnlyAnEnabledDealersComponents) {
  TERef partKind, part;
  partKind.Adopt(new SpikesR);
  partKind.As<SpikesR>()->SetName("Spikes");
  part.Adopt(new TKZEComponentE);
  part.As<TKZEComponentE>()->resource = partKind.As<SpikesR>();
  minion.AddComponent(part.As<TKZEComponentE>());
  // Components start out enabled or not by their own rules, so this one is switched off first.
  // Otherwise the run with the dealer disabled could not show that the boost left it alone.
  ASSERT_EQ(minion.DisableComponentsByName("Spikes"), 0);
  TMountedMinionR mounted;
  mounted.extra.boostSpecials.damageDealer.componentName = "Spikes";
  minion.SwapResource(&mounted);
  for (const uint8_t enabled : {uint8_t{0}, uint8_t{1}}) {
    mounted.extra.boostSpecials.damageDealer.enabled = enabled;
    minion.SetSweepBoost(true);
    EXPECT_EQ(part.As<TKZEComponentE>()->IsEnabled(), enabled != 0) << "dealer enabled " << int{enabled};
    minion.StopSpeedBoost();
    EXPECT_FALSE(part.As<TKZEComponentE>()->IsEnabled());
    // Withdraws the sweep request as well, because a request that still stands would make the next
    // SetSweepBoost(true) a repeat that does nothing.
    minion.SetSweepBoost(false);
  }
  minion.SwapResource(&kind);
}

TEST_F(MinionOrders, EdgesOfMountingDyingAndLevelsWithoutAppearances) {
  // A context carrying a mode outside 0..2 fails the mounting.
  TCMinionMountContext context;
  context.mitigationMode = 3;
  minion.remountDelay = 7;
  EXPECT_EQ(minion.OnMounted(&context), -1);
  // The remount delay keeps its 7, so the mode is checked before mounting changes anything.
  EXPECT_EQ(minion.remountDelay, 7);

  // A blue minion killed by nobody or by something that is no character.
  kind.minionColour = TMinionE::kBlue;
  TERef thing;
  thing.Adopt(new TKZEntity);
  // The killer may be missing, or may be an entity that is not a character. Both calls only have
  // to return, so the blue minion must not take the killer for a character unchecked.
  minion.DieFromDamage(nullptr, nullptr, nullptr);
  minion.DieFromDamage(thing.As<TKZEntity>(), nullptr, nullptr);

  SetLevel(4);
  // Leaves a gap at level 5. The choice is repeated so that the result does not depend on where a
  // search through the list begins, and the minion has to keep its level 4 look throughout.
  kind.appearances.list.Remove(kind.FindAppearance(105));
  for (int32_t tries = 0; tries < 8; ++tries)
    EXPECT_EQ(minion.ChooseLevelAppearance(5), -1) << "no appearance of level 5 from any start";
  EXPECT_EQ(minion.appearanceId, 104);
  // A resource with an empty appearance list, the other way for a level to have nothing to choose
  // from.
  TMinionR bare;
  minion.SwapResource(&bare);
  EXPECT_EQ(minion.SetAppearanceLevel(1), -1) << "no appearance to choose";
  minion.SwapResource(&kind);
}

// ---- Outfits, getting off, stealth's end, possession, resurrection -------------------

TEST_F(MinionOrders, OutfitsByKeyAreWornOnceAndTakenOff) {
  // Adds two outfits with the ids 202 and 203. They are found by outfitType, and the id is what
  // the minion then reports as its outfit appearance.
  for (const int32_t key : {2, 3}) {
    TERef look;
    look.Adopt(new TCAppearance);
    look.As<TCAppearance>()->id = 200 + key;
    look.As<TCAppearance>()->outfitType = key;
    kind.appearances.list.Add(look.Get());
  }
  SetLevel(4);
  TERef room;
  room.Adopt(new TKZEntity);
  struct Case {
    int32_t key, result, wornKey, wornLook;
  };
  // The rows run in order on one minion, each starting from what the one before left on. Key 0
  // means no outfit and succeeds even when none is worn, while an unknown key returns -1.
  const Case cases[] = {
      {7, -1, 0, -1},    // the kind has no such outfit: nothing changes
      {2, 0, 2, 202},    //
      {2, 0, 2, 202},    // already worn
      {3, 0, 3, 203},    // another one instead
      {0, 0, 0, -1},     // taken off
      {0, 0, 0, -1},     // nothing worn
      {1, -1, 0, -1},    // key 1 is a key like any other
  };
  for (const Case& c : cases) {
    // Set again for every row, because each call to SetOutfit forgets the room, including the
    // calls that fail or change nothing.
    minion.outfitRoom = room.Get();
    EXPECT_EQ(minion.SetOutfit(c.key), c.result) << c.key;
    EXPECT_EQ(minion.outfitKey, c.wornKey) << c.key;
    EXPECT_EQ(minion.outfitAppearance, c.wornLook) << c.key;
    EXPECT_FALSE(minion.outfitRoom) << "the room is forgotten without a charge back";
  }
  EXPECT_EQ(minion.appearanceId, 104) << "the level's look stays under the outfits";
  minion.SetOutfit(2);
  // The outfit hides the level's look, so the call succeeds without choosing one. Level 9 is asked
  // for, and the appearance below the outfit stays 104.
  EXPECT_EQ(minion.ChooseLevelAppearance(9), 0) << "an outfit worn: only its model again";
  EXPECT_EQ(minion.appearanceId, 104);
  minion.ClearOutfit();
  EXPECT_EQ(minion.outfitAppearance, -1);
  EXPECT_EQ(TMinionE().StartChangeOutfitAction(TCLocation{}, 2), -1) << "no change-outfit action";
}

// Covers the two halves of getting off: the step before it ends the shared life and the step after
// it deals with the task and the remount delay.
TEST_F(MinionOrders, GettingOffUnlinksTheMountRejoinsTheTaskAndPlaysItsSound) {
  TERef mountHeld;
  mountHeld.Adopt(new TCharacterE);
  auto* mount = mountHeld.As<TCharacterE>();
  TCharacterR mountKind;
  ASSERT_EQ(mount->BindResource(&mountKind), 0);
  mount->lifeTracker.Bind(&mountKind.lifeValues);
  ASSERT_EQ(minion.lifeTracker.LinkTracker(mount, 1), 0);
  minion.OnBeforeDismount();
  EXPECT_FALSE(minion.lifeTracker.IsLinked()) << "the mount's life no longer shares the minion's";

  TERef held;
  held.Adopt(new TEObject);
  minion.SetPlayerTask(held.Get());
  int32_t added = 0;
  // The callback captures nothing, so it reaches the local counter through this static pointer,
  // which is set anew on each run.
  static int32_t* addedCount;
  addedCount = &added;
  // Takes a copy of the installed calls and adds one to it, so the log goes on counting the
  // removal.
  TMinionTaskCalls calls = GetMinionTaskCalls();
  calls.addMinion = [](TEObject*, TMinionE*) { ++*addedCount; };
  SetMinionTaskCalls(calls);
  minion.remountDelay = 5;
  minion.OnDismounted();
  EXPECT_EQ(TaskLog().removed, 1);
  EXPECT_EQ(added, 1) << "out of its task and in again";
  EXPECT_EQ(minion.task.Get(), held.Get());
  EXPECT_EQ(minion.remountDelay, 0);
}

TEST_F(MinionOrders, TheStealthActionsEndAndTheMinionsOwnItems) {
  // Inside the loop this name hides the fixture's resource of the same name; after the loop it
  // means the resource again.
  for (const int32_t kind : {TCActionEvent::kEnded, TCActionEvent::kSucceeded}) {
    minion.stealthAction = 7;
    // An event for action 8 must not clear the remembered action 7. Only a matching number does,
    // and both ways of ending have the same effect.
    minion.OnActionEvent(TCActionEvent{kind, 8, nullptr});
    EXPECT_EQ(minion.stealthAction, 7) << "another action";
    minion.OnActionEvent(TCActionEvent{kind, 7, nullptr});
    EXPECT_EQ(minion.stealthAction, -1) << kind;
  }
  // Stops everything first, so that what plays afterwards was started by the next call.
  minion.StopMultimedia();
  minion.StartMultimedia();
  EXPECT_TRUE(minion.multimedia.IsPlaying(&kind.becomeDismountedMultimedia));
  EXPECT_TRUE(minion.multimedia.IsPlaying(&kind.speedBoost.endMultimedia));
  minion.StopMultimedia();
  EXPECT_FALSE(minion.multimedia.IsPlaying(&kind.becomeDismountedMultimedia));
}

// Possession adds the resource's hit points to the current life once: 10 + 6 = 16. Removing the
// source may delete the effect or just mark it as ended, and the test accepts both.
TEST_F(MinionOrders, PossessionHealsByTheResourceAndEnds) {
  kind.possessedHitPoints = 6.0f;
  minion.lifeTracker.life = 10.0f;
  minion.AddEvilPresenceSource();
  EXPECT_NE(minion.effects.FindKindOf(TCEvilPresenceSourceEffect::kClassId), nullptr);
  EXPECT_FLOAT_EQ(minion.lifeTracker.life, 16.0f) << "healed by \"PossessedHP (mod)\"";
  minion.RemoveEvilPresenceSource();
  const TCEffect* source = minion.effects.FindKindOf(TCEvilPresenceSourceEffect::kClassId);
  EXPECT_TRUE(!source || source->ended) << "the source ends";
}

namespace {
class ResurrectedStandIn : public TCBehavior {
  TE_CLASS_INFO(ResurrectedStandIn, TCBehavior, 0x4640dd)
};
int32_t g_taskBehaviours = 0;
TEObject* g_resurrectTask = nullptr;
}  // namespace

// The behaviour has to be in the minion's set to be queued, and it is queued only once. Starting a
// task at a location then depends on the installed call, and a failure there costs the minion its
// life.
TEST_F(MinionOrders, ResurrectionQueuesOnceAndAFailedTaskBehaviourKills) {
  EXPECT_EQ(minion.QueueResurrectedBehavior(), -1) << "none in its set";
  TERef made;
  made.Adopt(new ResurrectedStandIn);
  minion.behaviorManager.AddBehavior(made.As<TCBehavior>());
  EXPECT_GE(minion.QueueResurrectedBehavior(), 0);
  EXPECT_EQ(minion.behaviorManager.GetQueueCount(), 1);
  EXPECT_EQ(minion.QueueResurrectedBehavior(), -1) << "already queued";

  TERef held;
  held.Adopt(new TEObject);
  minion.SetPlayerTask(held.Get());
  // Extends the installed calls, so the task's kind still comes from the log.
  TMinionTaskCalls calls = GetMinionTaskCalls();
  calls.startTaskBehaviorAt = [](TMinionE*, const TCLocation&, TEObject* task) {
    ++g_taskBehaviours;
    g_resurrectTask = task;
    return 0;
  };
  SetMinionTaskCalls(calls);
  g_taskBehaviours = 0;
  for (const int32_t kind : {5, TMinionE::kTaskBlueResurrect}) {
    TaskLog().kind = kind;
    EXPECT_EQ(minion.StartTaskAtLocation(TCLocation{}), 0);
    // Only the blue resurrection task is handed on to the behaviour. For any other kind the call
    // gets a null task, although the minion holds the same one both times.
    EXPECT_EQ(g_resurrectTask, kind == 5 ? nullptr : held.Get()) << kind;
  }
  EXPECT_EQ(g_taskBehaviours, 2);
  EXPECT_FALSE(minion.IsDead());
  // With the call taken out, no task behaviour can start. The result is negative and the minion
  // dies, which is why this part comes last.
  calls.startTaskBehaviorAt = nullptr;
  SetMinionTaskCalls(calls);
  EXPECT_LT(minion.StartTaskAtLocation(TCLocation{}), 0);
  EXPECT_TRUE(minion.IsDead()) << "no task behaviour: the minion dies";
}

// A green minion its player controls goes into stealth after its level's
// delay once idle; one the player does not control, or one of a level
// without stealth attributes, never does.
TEST_F(MinionInAWorld, OnlyTheControlledGreenMinionOfALevelPlansItsStealth) {
  characterstest::SystemPackLibrary game;
  ASSERT_TRUE(game.ready);
  kind.SetLibrary(game.library);
  kind.minionColour = TMinionE::kGreen;
  // The list begins at level 1, so level 3 is found at index 2.
  TMinionStealthRS& levelThree = game.pack->GetMinionSettings().stealthLevels[2];
  // Equal bounds leave no room for a random choice, so the planned time is exact: 1000 + 2 s =
  // 2001000.
  levelThree.minDelay = levelThree.maxDelay = 2.0f;
  // Rules out other reasons for not planning: the minion is idle and may enter stealth, so the
  // rows differ only in level and control.
  ASSERT_TRUE(minion.IsIdle() && minion.CanEnterStealth());
  struct Case {
    int32_t level;
    bool controlled;
    int64_t planned;
  };
  for (const Case& c : {Case{3, false, TMinionE::kNever}, Case{0, true, TMinionE::kNever},
                        Case{11, true, TMinionE::kNever}, Case{3, true, 1000 + 2000000}}) {
    SetLevel(c.level);
    minion.stateFlags = c.controlled ? (minion.stateFlags | TCharacterE::kStateControlled)
                                     : (minion.stateFlags & ~TCharacterE::kStateControlled);
    // Each row starts without a plan, so a time that is found afterwards was set by this row's
    // update.
    minion.stealthTime = TMinionE::kNever;
    minion.UpdateStealth(1000);
    EXPECT_EQ(minion.stealthTime, c.planned) << "level " << c.level << " controlled " << c.controlled;
  }
  minion.stateFlags &= ~TCharacterE::kStateControlled;
  // The library is a local of this test and the resource belongs to the fixture, so the link is
  // cut before the library goes.
  kind.SetLibrary(nullptr);
}
